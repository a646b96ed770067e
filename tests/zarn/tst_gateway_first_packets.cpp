/*
 * Checks byte for byte, on a private test network, the first packets that a gateway controller and
 * a gateway device put on the wire: the UDP configuration probe the controller's scanner
 * broadcasts, a gateway's UDP reboot command and the first TCP packets of an application-mode
 * connection. GatewayUdpProber records the datagrams sent to the gateway port.
 * ScriptedNetworkGateway accepts the TCP connection and records what arrives on it. Gateway()
 * builds each device the way the scanner does, from a found UDP connector and a configuration
 * reply datagram.
 */
#include "devices/UdpConnector.h"
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/GatewayModeSwitcher.h"
#include "devices/zarn/TcpGatewayDevice.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/GatewayUdpProber.h"
#include "tests/support/net/ScriptedNetworkGateway.h"

#include <QtTest>

using VRN::Test::GatewayUdpProber;
using VRN::Test::ScriptedNetworkGateway;
using VRN::Zarn::TcpGatewayDevice;
using BroadcastCommand_e = GatewayUdpProber::Command_e;

namespace
{

const QHostAddress s_gatewayAddress(QStringLiteral("192.168.0.2"));
const QHostAddress s_hostAddress(QStringLiteral("192.168.0.1"));
constexpr quint16 s_wPort = 3050;

// Keeps the raw bytes of every datagram that the prober marked valid and that carries the given
// command, in the order they arrived; invalid datagrams are left out even if their command
// matches.
QList<QByteArray> Sent(const GatewayUdpProber& listener, BroadcastCommand_e command)
{
    QList<QByteArray> sent;
    for (const GatewayUdpProber::Datagram_t& datagram : listener.Datagrams())
    {
        if (datagram.bValid && datagram.command == command)
        {
            sent.append(datagram.bytes);
        }
    }
    return sent;
}

// Builds a device as the scanner path does: the configuration reply datagram is wrapped as a
// payload, BuildTcpConnectorFromScanner turns it and the found UDP connector into a connector, and
// the device takes that connector cast to TcpSocketConnector.
QSharedPointer<TcpGatewayDevice> Gateway()
{
    using ConfigReply_t = ScriptedNetworkGateway::ConfigReply_t;
    const ConfigReply_t reply(QStringLiteral("00:1a:2b:3c:4d:5e"), s_gatewayAddress.toIPv4Address(), 0xFFFFFF00U,
                              s_hostAddress.toIPv4Address(), 0, 0, QStringLiteral("GW1"), 1, QString(), 4321, 0x010A, 2);
    const auto pFound = QSharedPointer<VRN::UdpConnector>::create(QStringLiteral("192.168.0.2::3050"));
    pFound->SetValues({{VRN::UdpConnector::Attributes::Item::sDestinationIp, s_gatewayAddress.toString()},
                       {VRN::UdpConnector::Attributes::Item::sDestinationPort, s_wPort}});
    const auto pConnector = TcpGatewayDevice::BuildTcpConnectorFromScanner(
        pFound, QSharedPointer<VRN::ExternalDevicePayload>::create(ScriptedNetworkGateway::ConfigReplyDatagram(reply)));
    return QSharedPointer<TcpGatewayDevice>::create(pConnector.dynamicCast<VRN::Zarn::TcpSocketConnector>());
}

} // namespace

// The sequence numbers of gateway packets count per controller (a gateway made without one counts
// its own): each case sees the numbers from 1, whatever ran before it in the process.
class GatewayFirstPacketsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    void TheProbeIsBuiltOnceWithTheFirstNumber()
    {
        GatewayUdpProber listener(s_hostAddress, GatewayUdpProber::s_wGatewayPort);
        VRN::Zarn::GatewayController controller(nullptr);
        controller.SetScannerPeriod(100);
        // Two ticks, out of both interfaces of the namespace.
        QTRY_VERIFY(Sent(listener, BroadcastCommand_e::ConfigQuery).size() >= 4);
        for (const QByteArray& probe : Sent(listener, BroadcastCommand_e::ConfigQuery))
        {
            // Every probe must have the same bytes as BuildBroadcastConfigQueryPacket(1) in the
            // packet tests: the number 1 appears on each tick and each interface, not a new number
            // per datagram.
            QCOMPARE(probe, QByteArray::fromHex("56 52 56 52 00 0D 00 01 00 43 51 E0 CB"));
        }
    }

    void TheFirstRebootCarriesTheFirstNumber()
    {
        GatewayUdpProber listener(s_hostAddress, GatewayUdpProber::s_wGatewayPort);
        const QSharedPointer<TcpGatewayDevice> pDevice = Gateway();
        pDevice->SendCommand({}, TcpGatewayDevice::Attributes::Item::sCmdReboot, QVariant());
        // Two datagrams are awaited for the one command, and both must carry sequence 1: the same
        // bytes as BuildBroadcastRebootPacket(1) in the packet tests.
        QTRY_COMPARE(Sent(listener, BroadcastCommand_e::Reboot).size(), 2);
        for (const QByteArray& reboot : Sent(listener, BroadcastCommand_e::Reboot))
        {
            QCOMPARE(reboot, QByteArray::fromHex("56 52 56 52 00 0D 00 01 00 52 43 E2 FA"));
        }
    }

    void TheKeepAliveInApplicationModeIsAMetricsQuery()
    {
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        QVERIFY(gateway.Listen(s_wPort));
        const QSharedPointer<TcpGatewayDevice> pDevice = Gateway();
        // The checks that follow expect the device to be in application mode and connected as soon
        // as Init returns, before any event loop has run.
        QVERIFY(pDevice->GetConnector()->Init());
        QVERIFY(pDevice->GetModeSwitcher().IsApplicationMode());
        QVERIFY(pDevice->IsConnected());
        QTRY_COMPARE(gateway.Packets().size(), 2);
        // The first packet equals BuildConfigQueryPacket(1) and the second, the keep-alive, equals
        // BuildMetricsQueryPacket(2) from the packet tests; numbering goes on from 1 across the
        // two.
        QCOMPARE(gateway.Packets().at(0), QByteArray::fromHex("02 00 0A 02 00 01 00 1E 89 E8"));
        QCOMPARE(gateway.Packets().at(1), QByteArray::fromHex("02 00 0A 02 00 02 00 38 94 1C"));
        pDevice->Close();
    }
};

QTEST_GUILESS_MAIN(GatewayFirstPacketsTest)
#include "tst_gateway_first_packets.moc"
