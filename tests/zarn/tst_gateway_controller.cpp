/*
 * Tests how a gateway controller finds and drives gateways, over UDP broadcast discovery followed
 * by TCP links, and over USB. Scripted network gateways and USB emulators stand in for the
 * hardware, and a UDP prober listening on the gateways' port catches the broadcasts the host
 * sends. Most controller tests build a Rig_t, whose controller scans with spies on DeviceAdded,
 * DeviceRemoved and the UDP scanner's validation ticks, and then wait on those signals. Other
 * tests build connectors or devices straight from a discovery reply, to check how the fields are
 * read and how commands go out.
 */
#include "devices/UdpConnector.h"
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/GatewayModeSwitcher.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/TcpGatewayDevice.h"
#include "devices/zarn/UsbGatewayDevice.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/net/ControllerRequests.h"
#include "tests/support/net/GatewayUdpProber.h"
#include "tests/support/net/ScriptedNetworkGateway.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"
#include "tests/zarn/GatewayTestKit.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using VRN::Test::GatewayUdpProber;
using VRN::Test::MessageCapture;
using VRN::Test::ScriptedNetworkGateway;
using VRN::Test::UsbGatewayEmulator;
using VRN::Zarn::GatewayController;
using VRN::Zarn::TcpGatewayDevice;
using Item = VRN::Zarn::GatewayDevice::Attributes::Item;
using SocketItem = VRN::Zarn::TcpSocketConnector::Attributes::Item;
using ConfigReply_t = ScriptedNetworkGateway::ConfigReply_t;
using ConfigSet_t = GatewayUdpProber::ConfigSet_t;
using BroadcastCommand_e = GatewayUdpProber::Command_e;
using Link_e = ScriptedNetworkGateway::Link_e;

namespace
{

// First argument of DeviceAdded and DeviceRemoved, checked by SameAs.
const QString s_sFamily = QStringLiteral("zarnGateway");
// The scripted network gateways answer from this address.
const QHostAddress s_gatewayAddress(QStringLiteral("192.168.0.2"));
// The prober listens here for the host's broadcasts.
const QHostAddress s_hostAddress(QStringLiteral("192.168.0.1"));
// Scan period for Rig_t unless another is given.
constexpr unsigned int s_dwPeriod = 200;
// Long enough for a gateway's probes that find nobody (3 modes × 3 attempts × 500 ms) and the next
// find after them, under the sanitizers too.
constexpr int s_nRetryWait = 30000;
// The application command the host sends as keep-alive to a gateway in application mode.
constexpr quint16 s_wMetricsQuery = 56;

// Gives the IPv4 address as the 32-bit value QHostAddress returns.
quint32 Ip(const char* szAddress)
{
    return QHostAddress(QString::fromLatin1(szAddress)).toIPv4Address();
}

// A gateway's answer to the discovery query: 192.168.0.2/24 behind 192.168.0.1, DNS 8.8.4.4,
// firmware 1.10 with revision 3.
ConfigReply_t Reply(quint32 dwSerialNumber, const char* szAddress = "192.168.0.2")
{
    // The firmware value 0x010A splits into major 1 and minor 10, as
    // TcpConnectorFromTheDiscoveryReply checks; the revision is set separately.
    ConfigReply_t reply(QStringLiteral("00:1a:2b:3c:4d:5e"), Ip(szAddress), Ip("255.255.255.0"), Ip("192.168.0.1"),
                        Ip("8.8.4.4"), 0, QStringLiteral("GW1"), 1, QStringLiteral("ZARN Gateway"), dwSerialNumber,
                        0x010A, 2);
    reply.byFirmwareRevision = 3;
    return reply;
}

// What the UDP scanner makes of a datagram from the address and port.
VRN::Connector::Ptr_t ScannerConnector(const QString& sAddress, quint16 wPort)
{
    using UdpItem = VRN::UdpConnector::Attributes::Item;
    const auto pConnector = QSharedPointer<VRN::UdpConnector>::create(sAddress + "::" + QString::number(wPort));
    pConnector->SetValues({{UdpItem::sDestinationIp, sAddress}, {UdpItem::sDestinationPort, wPort}});
    return pConnector;
}

VRN::ExternalDevicePayload::Ptr_t Payload(const QByteArray& bytes)
{
    return QSharedPointer<VRN::ExternalDevicePayload>::create(bytes);
}

QSharedPointer<VRN::Zarn::TcpSocketConnector> LinkTo(quint32 dwSerialNumber, quint16 wPort)
{
    // Builds a TCP connector the way the controller would, from a reply with this serial that
    // arrived from the gateway address and the given port. The result is null if the reply is
    // rejected.
    return TcpGatewayDevice::BuildTcpConnectorFromScanner(
               ScannerConnector(s_gatewayAddress.toString(), wPort),
               Payload(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(dwSerialNumber))))
        .dynamicCast<VRN::Zarn::TcpSocketConnector>();
}

QVariantMap SimulatedGateway(const QString& sId, int nPort = 3022, const QString& sMac = "aa:bb:cc:dd:ee:ff")
{
    return {{"deviceId", sId}, {"port", nPort}, {"macAddress", sMac}};
}

// Finds a scanner among the controller's children by class name; returns the first match, or null
// if there is none.
VRN::Scanner* ScannerOf(const GatewayController& controller, const char* szClass)
{
    const QList<VRN::Scanner*> scanners = controller.findChildren<VRN::Scanner*>();
    for (VRN::Scanner* pScanner : scanners)
    {
        if (pScanner->inherits(szClass))
        {
            return pScanner;
        }
    }
    return nullptr;
}

// The datagrams of one broadcast command that reached the gateways' port.
QList<GatewayUdpProber::Datagram_t> Sent(const GatewayUdpProber& listener, BroadcastCommand_e command)
{
    QList<GatewayUdpProber::Datagram_t> sent;
    for (const GatewayUdpProber::Datagram_t& datagram : listener.Datagrams())
    {
        // Datagrams the prober could not parse are left out.
        if (datagram.bValid && datagram.command == command)
        {
            sent.append(datagram);
        }
    }
    return sent;
}

// A probe of our own, sent after what is under test: once it is in, everything sent before it is
// in too.
bool Flush(GatewayUdpProber& listener, quint16 wMarker)
{
    // Returns false if the marker query cannot be sent, or if it is not seen within qWaitFor's
    // default 5 s.
    if (!listener.SendConfigQuery(wMarker))
    {
        return false;
    }
    return QTest::qWaitFor([&] {
        const auto queries = Sent(listener, BroadcastCommand_e::ConfigQuery);
        return std::any_of(queries.cbegin(), queries.cend(),
                           [&](const auto& datagram) { return datagram.wSequence == wMarker; });
    });
}

// A controller scanning every s_dwPeriod, with the signals a store would see.
struct Rig_t
{
    // Declared first, so the controller exists before the spies that watch it and its scanner.
    GatewayController controller{nullptr};
    QSignalSpy added{&controller, &VRN::DeviceController::DeviceAdded};
    QSignalSpy removed{&controller, &VRN::DeviceController::DeviceRemoved};
    // Counts validation passes of the UDP scanner; tests use them as a clock.
    QSignalSpy ticks{ScannerOf(controller, "VRN::UdpScanner"), &VRN::Scanner::ValidateConnectors};

    // The period is set only after the spies exist.
    explicit Rig_t(unsigned int dwPeriod = s_dwPeriod) { controller.SetScannerPeriod(dwPeriod); }

    bool WaitTicks(int nTicks)
    {
        // Counts from the ticks already seen, so it waits for nTicks more, up to s_nRetryWait.
        const qsizetype nUntil = ticks.count() + nTicks;
        return QTest::qWaitFor([&] { return ticks.count() >= nUntil; }, s_nRetryWait);
    }

    QSharedPointer<TcpGatewayDevice> Network(const QString& sId) const
    {
        // Null when there is no such device or when it is not a network gateway.
        return controller.GetDevice(sId).dynamicCast<TcpGatewayDevice>();
    }
};

// How often the host has looked for the terminal mode of a USB gateway: three times an attempt.
qsizetype TerminalProbes(const UsbGatewayEmulator& emulator)
{
    // Counts this probe in the raw bytes the host wrote to the emulator.
    return emulator.RawFromHost().count(QByteArrayLiteral("$RR 13\r"));
}

bool SameAs(const QList<QVariant>& arguments, const QString& sId)
{
    // DeviceAdded and DeviceRemoved carry the family and then the id.
    return arguments == QVariantList{s_sFamily, sId};
}

} // namespace

class GatewayControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        VRN::DeviceController::RegisterMetaTypes();
    }

    void TcpConnectorFromTheDiscoveryReply_data()
    {
        QTest::addColumn<VRN::Connector::Ptr_t>("found");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("port");

        // A valid reply for serial 12345, reused by the first rows.
        const QByteArray reply = ScriptedNetworkGateway::ConfigReplyDatagram(Reply(12345));
        const QString sGateway = s_gatewayAddress.toString();
        // An answer from the discovery port 20789 yields port 2021; an answer from any other port
        // keeps that port.
        QTest::newRow("answer from the discovery port")
            << ScannerConnector(sGateway, 20789) << reply << "12345" << 2021;
        QTest::newRow("answer from another port") << ScannerConnector(sGateway, 3022) << reply << "12345" << 3022;
        // 70000 needs more than 16 bits, and the id keeps it whole.
        QTest::newRow("32-bit serial number")
            << ScannerConnector(sGateway, 3022) << ScriptedNetworkGateway::ConfigReplyDatagram(Reply(70000))
            << "70000" << 3022;
        // Rows with an empty id expect no connector; their port is not read.
        QTest::newRow("a query, no answer")
            << ScannerConnector(sGateway, 3022) << VRN::Zarn::GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(1)
            << QString() << 0;
        QTest::newRow("bad CRC") << ScannerConnector(sGateway, 3022) << ScriptedNetworkGateway::WithBadCrc(reply)
                                 << QString() << 0;
        QTest::newRow("cut short") << ScannerConnector(sGateway, 3022) << reply.left(reply.size() - 1) << QString()
                                   << 0;
        // A connector that did not come from the UDP scanner is refused even with a valid reply.
        QTest::newRow("not found by UDP")
            << VRN::Connector::Ptr_t(QSharedPointer<VRN::Zarn::TcpSocketConnector>::create("12345")) << reply
            << QString() << 0;
    }

    void TcpConnectorFromTheDiscoveryReply()
    {
        QFETCH(VRN::Connector::Ptr_t, found);
        QFETCH(QByteArray, datagram);
        QFETCH(QString, id);
        QFETCH(int, port);
        const VRN::Connector::Ptr_t pConnector = TcpGatewayDevice::BuildTcpConnectorFromScanner(found, Payload(datagram));
        if (id.isEmpty())
        {
            QVERIFY(pConnector.isNull());
            return;
        }
        QVERIFY(pConnector.dynamicCast<VRN::Zarn::TcpSocketConnector>());
        QCOMPARE(pConnector->GetId(), id);
        QCOMPARE(pConnector->GetProtocol(), QStringLiteral("tcp"));
        QCOMPARE(pConnector->GetValue(SocketItem::sIp).toString(), s_gatewayAddress.toString());
        QCOMPARE(pConnector->GetValue(SocketItem::sPort).toInt(), port);
        QCOMPARE(pConnector->GetValue(SocketItem::sMacAddress).toString(), QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(pConnector->GetValue(SocketItem::sSubnetMask).toString(), QStringLiteral("255.255.255.0"));
        QCOMPARE(pConnector->GetValue(SocketItem::sGatewayAddress).toString(), QStringLiteral("192.168.0.1"));
        QCOMPARE(pConnector->GetValue(SocketItem::sFirmwareVersionMajor).toUInt(), 1U);
        QCOMPARE(pConnector->GetValue(SocketItem::sFirmwareVersionMinor).toUInt(), 10U);
        QCOMPARE(pConnector->GetValue(SocketItem::sFirmwareVersionRevision).toUInt(), 3U);
        QCOMPARE(pConnector->GetValue(TcpGatewayDevice::ConnectorItem::sDnsServer).toString(),
                 QStringLiteral("8.8.4.4"));
    }

    // Connecting where the record points would let any host send us anywhere.
    void TheLinkGoesWhereTheAnswerCameFrom()
    {
        MessageCapture capture;
        const VRN::Connector::Ptr_t pConnector = TcpGatewayDevice::BuildTcpConnectorFromScanner(
            ScannerConnector(s_gatewayAddress.toString(), 3022),
            Payload(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(12345, "127.0.0.1"))));
        // The IP is the sender's, not the one in the record. A debug line names the reported
        // address, the sender and the serial.
        QCOMPARE(pConnector->GetValue(SocketItem::sIp).toString(), s_gatewayAddress.toString());
        QCOMPARE(capture.Count(MessageCapture::Line(MessageCapture::Debug, {TcpGatewayDevice::s_sOtherAddressReported, "127.0.0.1",
                                                     s_gatewayAddress.toString(), "12345"})),
                 1);

        // End to end: the gateway answers from 192.168.0.2 naming 127.0.0.1, where a listener waits.
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        // The same port, 3031, on the gateway address and on localhost, so a connection to either
        // would be seen.
        QVERIFY(gateway.Listen(3031));
        QTcpServer named;
        QVERIFY(named.listen(QHostAddress::LocalHost, 3031));
        QVERIFY(gateway.SetDiscoveryReply(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(4321, "127.0.0.1")), 3031));
        Rig_t rig;
        QTRY_COMPARE(rig.added.count(), 1);
        QVERIFY(SameAs(rig.added.at(0), "4321"));
        QCOMPARE(rig.Network("4321")->GetValue(Item::sEthIpAddress).toString(), s_gatewayAddress.toString());
        // Three more ticks give any second connection time to happen; there is still exactly one,
        // and none to the named listener.
        QVERIFY(rig.WaitTicks(3));
        QCOMPARE(gateway.Connections(), 1);
        QVERIFY(!named.hasPendingConnections());
    }

    // Reboot and new network settings leave as broadcasts from the gateways' port, once out of
    // every interface that is not a loopback (two in the namespace).
    void CommandsAreBroadcastOncePerInterface_data()
    {
        QTest::addColumn<VRN::AttributeItem::NestedItems_t>("path");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("reboots");
        QTest::addColumn<QString>("ipAddress");
        QTest::addColumn<QString>("subnetMask");
        QTest::addColumn<QString>("message");

        const VRN::AttributeItem::NestedItems_t root;
        // A reboot gives two datagrams, one per interface, and no ConfigSet.
        QTest::newRow("reboot") << root << Item::sCmdReboot << QVariant() << 2 << QString() << QString() << QString();
        QTest::newRow("address only")
            << root << Item::sCmdNetworkSettings << QVariant(QVariantMap{{"ipAddress", "192.168.0.50"}}) << 0
            << "192.168.0.50"
            << "255.255.255.0" << QString();
        QTest::newRow("address and mask")
            << root << Item::sCmdNetworkSettings
            << QVariant(QVariantMap{{"ipAddress", "10.1.2.3"}, {"subnetMask", "255.0.0.0"}, {"gatewayIp", "10.0.0.1"}})
            << 0 << "10.1.2.3"
            << "255.0.0.0" << QString();
        // An address that does not parse sends nothing.
        QTest::newRow("no such address")
            << root << Item::sCmdNetworkSettings << QVariant(QVariantMap{{"ipAddress", "10.0.0.300"}}) << 0
            << QString() << QString() << QString();
        // A command on a nested path is refused with a warning naming the gateway, 4321.
        QTest::newRow("nested")
            << VRN::AttributeItem::NestedItems_t{{"bays", "1"}} << Item::sCmdReboot << QVariant() << 0 << QString()
            << QString()
            << MessageCapture::Line(MessageCapture::Warning, {"Cannot send ZARN TCP Gateway nested command attributes", "4321"});
        // rfPower is a configuration item, not a command, so it is logged as unknown.
        QTest::newRow("a configuration item")
            << root << Item::sRfPower << QVariant(4) << 0 << QString() << QString()
            << MessageCapture::Line(MessageCapture::Debug, {"Unknown ZARN TCP Gateway command", "rfPower"});
        QTest::newRow("unknown item") << root << "cmdSelfDestruct" << QVariant() << 0 << QString() << QString()
                                      << MessageCapture::Line(MessageCapture::Debug, {"Unknown ZARN TCP Gateway command", "cmdSelfDestruct"});
    }

    void CommandsAreBroadcastOncePerInterface()
    {
        QFETCH(VRN::AttributeItem::NestedItems_t, path);
        QFETCH(QString, item);
        QFETCH(QVariant, value);
        QFETCH(int, reboots);
        QFETCH(QString, ipAddress);
        QFETCH(QString, subnetMask);
        QFETCH(QString, message);
        // Listens on the host address at the gateways' port, where the broadcasts arrive.
        GatewayUdpProber listener(s_hostAddress, GatewayUdpProber::s_wGatewayPort);
        QVERIFY(listener.IsListening());
        // The device for serial 4321 takes its MAC, mask, gateway IP and DNS from the reply. Its
        // name is set so that the ConfigSet can be checked for it.
        const auto pDevice = QSharedPointer<TcpGatewayDevice>::create(LinkTo(4321, 3022));
        pDevice->LoadAttributesFromConnector();
        pDevice->GetAttributes()->SetValue(Item::sName, QStringLiteral("Stage left"));

        MessageCapture capture;
        pDevice->SendCommand(path, item, value);
        QVERIFY(Flush(listener, 0xBEEF));

        QCOMPARE(Sent(listener, BroadcastCommand_e::Reboot).size(), reboots);
        const auto settings = Sent(listener, BroadcastCommand_e::ConfigSet);
        // Two ConfigSet copies when an address is expected, none otherwise.
        QCOMPARE(settings.size(), ipAddress.isEmpty() ? 0 : 2);
        for (const GatewayUdpProber::Datagram_t& datagram : settings)
        {
            // The copies on both interfaces are byte for byte the same.
            QCOMPARE(datagram.bytes, settings.at(0).bytes);
            const ConfigSet_t set(datagram.payload);
            QCOMPARE(set.sMacAddress, QStringLiteral("00:1a:2b:3c:4d:5e"));
            QCOMPARE(QHostAddress(set.dwIpAddress).toString(), ipAddress);
            QCOMPARE(QHostAddress(set.dwSubnetMask).toString(), subnetMask);
            // The gateway IP comes from the request when given, otherwise from the reply's
            // 192.168.0.1.
            QCOMPARE(QHostAddress(set.dwGatewayIp).toString(),
                     value.toMap().value("gatewayIp", QStringLiteral("192.168.0.1")).toString());
            // The DNS server the gateway reported; static settings, so no DHCP.
            QCOMPARE(QHostAddress(set.dwDnsServer).toString(), QStringLiteral("8.8.4.4"));
            QCOMPARE(set.byDhcp, quint8(0));
            QCOMPARE(set.sName, QStringLiteral("Stage left"));
        }
        // Only rows with a message check the log.
        if (!message.isEmpty())
        {
            QCOMPARE(capture.Count(message), 1);
        }
    }

    // The controller's validation pass calls IsConnected: a connected gateway gets the keep-alive
    // of the mode it is in.
    void TheKeepAliveFollowsTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("keepAlive");
        QTest::newRow("none") << QString() << QByteArray();
        // The application row's keep-alive is checked as a metrics query, not as raw bytes.
        QTest::newRow("application") << "application" << QByteArray();
        QTest::newRow("terminal") << "terminal" << QByteArray("$RR 13\r");
        QTest::newRow("bootloader") << "bootloader" << QByteArray::fromHex("02 53 30 30 33 30 30 30 30 46 43 0A");
    }

    void TheKeepAliveFollowsTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, keepAlive);
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        QVERIFY(gateway.Listen(3032));
        const auto pDevice = QSharedPointer<TcpGatewayDevice>::create(LinkTo(4321, 3032));
        // Init opens the link; the test waits until the gateway sees it open.
        QVERIFY(pDevice->GetConnector()->Init());
        QTRY_COMPARE(gateway.OpenConnections(), 1);
        VRN::Zarn::GatewayModeSwitcher& switcher = pDevice->GetModeSwitcher();
        // The row's mode must be the switcher's current mode; the empty row accepts any.
        const bool bFound = mode.isEmpty() || (mode == "application" && switcher.IsApplicationMode()) ||
                            (mode == "terminal" && switcher.IsTerminalMode()) ||
                            (mode == "bootloader" && switcher.IsBootloaderMode());
        QVERIFY(bFound);
        // Packets seen before the keep-alive, so exactly one more can be counted.
        const qsizetype nBefore = gateway.Packets().size();

        MessageCapture capture;
        // IsConnected sends the keep-alive for the current mode.
        QVERIFY(pDevice->IsConnected());
        if (mode.isEmpty())
        {
            // With no mode known, the keep-alive fails and the log names mode 0 and the device id.
            QCOMPARE(capture.Count(MessageCapture::Line(MessageCapture::Debug, 
                         {"Failed to send keep alive packet to device in mode", "0", pDevice->GetId()})),
                     1);
            // The link is ordered: the probe's answer shows that nothing went before the probe.
            QVERIFY(pDevice->GetModeSwitcher().IsApplicationMode());
            // Only command 30 reached the gateway, as its single packet.
            QCOMPARE(gateway.ApplicationCommands(), QList<quint16>{30});
            QCOMPARE(gateway.Packets().size(), 1);
            return;
        }
        else
        {
            // Exactly one keep-alive packet follows.
            QTRY_COMPARE(gateway.Packets().size(), nBefore + 1);
        }
        if (mode == "application")
        {
            QCOMPARE(gateway.ApplicationCommands().last(), s_wMetricsQuery);
        }
        else if (!keepAlive.isEmpty())
        {
            QCOMPARE(gateway.Packets().last(), keepAlive);
        }
        // After Close, IsConnected reports false.
        pDevice->Close();
        QVERIFY(!pDevice->IsConnected());
    }

    void ASimulatedGatewayIsFoundKeptAndCommanded()
    {
        VRN::Zarn::SimulatedGatewayController simulation;
        VRN::Test::ControllerRequests requests(simulation);
        // Simulated gateway 12345 is added before the rig starts scanning.
        QCOMPARE(requests.Add(SimulatedGateway("12345")).first, VRN::SimulatedDeviceController::Success);

        // The first probe goes out after one period; the gateway is there before the next.
        Rig_t rig(VRN::Scanner::s_nDefaultPeriod);
        QTRY_COMPARE_WITH_TIMEOUT(rig.added.count(), 1, 2 * VRN::Scanner::s_nDefaultPeriod);
        // Added before the second tick, so a single tick found it.
        QCOMPARE(rig.ticks.count(), 1);
        QVERIFY(SameAs(rig.added.at(0), "12345"));
        const QSharedPointer<TcpGatewayDevice> pDevice = rig.Network("12345");
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetConnectorId(), QStringLiteral("12345"));
        // Attributes as the simulation reports them.
        const QList<std::pair<QString, QVariant>> expected{
            {Item::sConnectorProtocol, "tcp"},          {Item::sEthIpAddress, "192.168.0.2"},
            {Item::sEthSubnetMask, "255.255.255.0"},    {Item::sEthGatewayIp, "192.168.0.1"},
            {Item::sEthMacAddress, "aa:bb:cc:dd:ee:ff"}, {Item::sName, "YR-SIM"},
            {Item::sRfChannel, 14U},                     {Item::sSerialNumber, "12345"},
            {Item::sFirmwareVersion, "99.0.0.0"},        {Item::sHasTerminalMode, false},
        };
        for (const auto& [sItem, value] : expected)
        {
            QCOMPARE(pDevice->GetValue(sItem), value);
        }

        // A configuration request is applied by the gateway and settled by its answer.
        rig.controller.SetScannerPeriod(s_dwPeriod);
        rig.controller.RequestSetConfig("12345", {}, Item::sRfPower, 4U);
        QTRY_COMPARE(pDevice->GetValue(Item::sRfPower), QVariant(4U));
        // Once settled, the requested sub-item is cleared.
        QVERIFY(pDevice->GetAttributes()->GetSubItemValue(Item::sRfPower, "requestedValue").isNull());

        // No package controller: no update.
        {
            MessageCapture capture;
            QVERIFY(!pDevice->RequestFirmwareUpdate(QStringLiteral("any package")));
            QCOMPARE(capture.Logged(MessageCapture::Warning, {"Firmware packet not set", "12345"}), 1);
        }

        // New settings through the controller leave as broadcasts for the gateway's MAC address.
        GatewayUdpProber listener(s_hostAddress, GatewayUdpProber::s_wGatewayPort);
        QVERIFY(listener.IsListening());
        rig.controller.RequestSendCommand("12345", {}, Item::sCmdNetworkSettings,
                                          QVariantMap{{"ipAddress", "192.168.0.60"}});
        // One ConfigSet per interface, two in all.
        QTRY_COMPARE(Sent(listener, BroadcastCommand_e::ConfigSet).size(), 2);
        const ConfigSet_t set(Sent(listener, BroadcastCommand_e::ConfigSet).at(0).payload);
        QCOMPARE(set.sMacAddress, QStringLiteral("aa:bb:cc:dd:ee:ff"));
        QCOMPARE(QHostAddress(set.dwIpAddress).toString(), QStringLiteral("192.168.0.60"));
        QCOMPARE(QHostAddress(set.dwSubnetMask).toString(), QStringLiteral("255.255.255.0"));
        QCOMPARE(QHostAddress(set.dwGatewayIp).toString(), QStringLiteral("192.168.0.1"));
        // The name comes from the simulated gateway.
        QCOMPARE(set.sName, QStringLiteral("YR-SIM"));

        // Found again at every tick, it stays one device; a second gateway is a second device.
        QVERIFY(rig.WaitTicks(3));
        QCOMPARE(rig.added.count(), 1);
        // A second gateway on its own port, 3023, with its own MAC.
        QCOMPARE(requests.Add(SimulatedGateway("2", 3023, "aa:bb:cc:dd:ee:02")).first,
                 VRN::SimulatedDeviceController::Success);
        QTRY_COMPARE(rig.added.count(), 2);
        QVERIFY(SameAs(rig.added.at(1), "2"));
        QCOMPARE(rig.controller.GetDeviceIds(), (QStringList{"12345", "2"}));
        QVERIFY(rig.WaitTicks(3));
        QCOMPARE(rig.added.count(), 2);
        // Nothing was removed across the repeated finds.
        QVERIFY(rig.removed.isEmpty());
    }

    void AGatewayThatGoesIsRemovedAndComesBack()
    {
        VRN::Zarn::SimulatedGatewayController simulation;
        VRN::Test::ControllerRequests requests(simulation);
        QCOMPARE(requests.Add(SimulatedGateway("12345")).first, VRN::SimulatedDeviceController::Success);
        Rig_t rig;
        QTRY_COMPARE(rig.added.count(), 1);

        // Removing the simulated gateway emits DeviceRemoved and empties the ids. Adding it again
        // emits a second DeviceAdded.
        QCOMPARE(requests.Remove("12345").first, VRN::SimulatedDeviceController::Success);
        QTRY_COMPARE(rig.removed.count(), 1);
        QVERIFY(SameAs(rig.removed.at(0), "12345"));
        QVERIFY(rig.controller.GetDeviceIds().isEmpty());

        QCOMPARE(requests.Add(SimulatedGateway("12345")).first, VRN::SimulatedDeviceController::Success);
        QTRY_COMPARE(rig.added.count(), 2);
        QVERIFY(rig.Network("12345"));
    }

    void AConnectionClosedByTheGatewayRemovesIt()
    {
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        QVERIFY(gateway.Listen(3033));
        // The discovery reply points the controller at port 3033.
        QVERIFY(gateway.SetDiscoveryReply(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(4321)), 3033));
        Rig_t rig;
        QTRY_COMPARE(rig.added.count(), 1);
        QVERIFY(rig.Network("4321"));

        // The gateway closes its side of the link.
        gateway.CloseConnections();
        QTRY_COMPARE(rig.removed.count(), 1);
        QVERIFY(SameAs(rig.removed.at(0), "4321"));
    }

    // Nothing usable behind the answer: no device, and the next answer is tried again.
    void AGatewayThatDoesNotAnswerIsTriedAgain_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("silent") << int(Link_e::Silent);
        QTest::newRow("bad CRCs") << int(Link_e::BadCrc);
        QTest::newRow("closes at once") << int(Link_e::Close);
    }

    void AGatewayThatDoesNotAnswerIsTriedAgain()
    {
        QFETCH(int, link);
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        // The link behaviour is set before listening, so the first connection already gets it.
        gateway.SetLink(Link_e(link));
        QVERIFY(gateway.Listen(3034));
        QVERIFY(gateway.SetDiscoveryReply(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(4321)), 3034));
        Rig_t rig;
        // Two connections show a retry after the first failed; up to 30 s is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(gateway.Connections() >= 2, s_nRetryWait);
        QVERIFY(rig.added.isEmpty());
        QVERIFY(rig.controller.GetDeviceIds().isEmpty());
        if (Link_e(link) != Link_e::Close)
        {
            // Every probe of the three modes before giving up: configuration queries among them.
            QVERIFY(gateway.ApplicationCommands().count(30) >= 3);
        }
    }

    void AnAnswerThatIsNoConfigurationReplyIsDropped_data()
    {
        QTest::addColumn<QByteArray>("answer");
        const QByteArray reply = ScriptedNetworkGateway::ConfigReplyDatagram(Reply(4321));
        QTest::newRow("bad CRC") << ScriptedNetworkGateway::WithBadCrc(reply);
        QTest::newRow("a query") << VRN::Zarn::GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(7);
        QTest::newRow("garbage") << QByteArray("VRVR but nothing more");
    }

    void AnAnswerThatIsNoConfigurationReplyIsDropped()
    {
        QFETCH(QByteArray, answer);
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        QVERIFY(gateway.Listen(3035));
        QVERIFY(gateway.SetDiscoveryReply(answer, 3035));
        Rig_t rig;
        // At least six discovery queries were answered with something that is not a configuration
        // reply, then one more tick passes.
        QTRY_VERIFY(gateway.DiscoveryQueries() >= 6);
        QVERIFY(rig.WaitTicks(1));
        // No TCP connection was tried.
        QCOMPARE(gateway.Connections(), 0);
        QVERIFY(rig.added.isEmpty());
    }

    // The serial number of the answer is 32 bits, that of the metrics 16: 70000 reads 4464 there.
    // The gateway is filed under 4464 and its link under 70000; later answers find the link known.
    void AGatewayWhoseIdsDifferIsOneDevice()
    {
        ScriptedNetworkGateway::Identity_t identity;
        // The metrics report 4464, the reply 70000: 70000 minus 65536 is 4464.
        identity.metrics.wSerialNumber = 4464;
        ScriptedNetworkGateway gateway(s_gatewayAddress, identity);
        QVERIFY(gateway.Listen(3036));
        QVERIFY(gateway.SetDiscoveryReply(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(70000)), 3036));
        Rig_t rig;
        QTRY_COMPARE(rig.added.count(), 1);
        QVERIFY(SameAs(rig.added.at(0), "4464"));
        // The device is filed under 4464, and its connector under 70000.
        QCOMPARE(rig.controller.GetDevice("4464")->GetConnectorId(), QStringLiteral("70000"));
        // Five more ticks bring no new device and no new connection.
        QVERIFY(rig.WaitTicks(5));
        QCOMPARE(rig.added.count(), 1);
        QCOMPARE(gateway.Connections(), 1);
        QCOMPARE(rig.controller.GetDeviceIds(), QStringList{"4464"});
    }

    // The same gateway on USB and on the network: the USB gateway, which can be updated, keeps
    // the id; the network one is not built again while it is there, and takes over once it goes.
    void AGatewayOnUsbIsNotReplacedByItsNetworkSide()
    {
        VRN::Test::VirtualUsbRoot root;
        QVERIFY(root.IsValid());
        UsbGatewayEmulator::Identity_t usbIdentity;
        // The USB emulator and the network reply share serial 4321.
        usbIdentity.wSerialNumber = 4321;
        UsbGatewayEmulator emulator(root, usbIdentity);
        ScriptedNetworkGateway gateway(s_gatewayAddress);
        QVERIFY(gateway.Listen(3037));
        Rig_t rig;
        // The USB side is found first, before any discovery reply exists.
        QTRY_COMPARE(rig.added.count(), 1);
        QVERIFY(rig.controller.GetDevice("4321").dynamicCast<VRN::Zarn::UsbGatewayDevice>());

        MessageCapture capture;
        QVERIFY(gateway.SetDiscoveryReply(ScriptedNetworkGateway::ConfigReplyDatagram(Reply(4321)), 3037));
        QTRY_COMPARE(gateway.Connections(), 1);
        // One connection is opened and then closed.
        QTRY_COMPARE(gateway.OpenConnections(), 0);
        QVERIFY(rig.WaitTicks(5));
        QCOMPARE(gateway.Connections(), 1);
        QCOMPARE(rig.added.count(), 1);
        QVERIFY(rig.controller.GetDevice("4321").dynamicCast<VRN::Zarn::UsbGatewayDevice>());
        // The debug line names the id in use twice and the protocol "usb".
        QCOMPARE(capture.Count(MessageCapture::Line(MessageCapture::Debug, {GatewayController::s_sGatewayIdInUse, "4321", "4321", "usb"})), 1);

        // Unplugging removes the USB device; the network gateway is then added under the same id.
        emulator.Unplug();
        QTRY_COMPARE(rig.removed.count(), 1);
        QTRY_COMPARE(rig.added.count(), 2);
        QVERIFY(rig.Network("4321"));
        QCOMPARE(rig.controller.GetDeviceIds(), QStringList{"4321"});
    }

    void UsbDevicesAreFoundByDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("gateway") << "Gateway" << false << "gateway";
        QTest::newRow("silent gateway") << "Gateway" << true << "retried";
        QTest::newRow("silent device named after gateways") << "ZARN Gateway X" << true << "placeholder";
        // A lowercase description is not matched.
        QTest::newRow("lower case") << "gateway" << false << "not found";
    }

    void UsbDevicesAreFoundByDescription()
    {
        QFETCH(QString, description);
        QFETCH(bool, silent);
        QFETCH(QString, outcome);
        VRN::Test::VirtualUsbRoot root;
        QVERIFY(root.IsValid());
        UsbGatewayEmulator::Identity_t identity;
        identity.sDescription = description;
        UsbGatewayEmulator emulator(root, identity);
        emulator.SetSilent(silent);
        MessageCapture capture;
        Rig_t rig;
        // The controller's own update timings, given to the gateways it makes.
        rig.controller.SetUpdateTimings({1234, 56, 78, 9012});
        // Spy on the USB scanner's ConnectorFound; the not-found row expects it empty.
        QSignalSpy found(ScannerOf(rig.controller, "VRN::UsbScanner"), &VRN::Scanner::ConnectorFound);

        if (outcome == "gateway")
        {
            QTRY_COMPARE(rig.added.count(), 1);
            QVERIFY(SameAs(rig.added.at(0), "12345"));
            const auto pDevice = rig.controller.GetDevice("12345").dynamicCast<VRN::Zarn::UsbGatewayDevice>();
            QVERIFY(pDevice);
            QCOMPARE(pDevice->GetConnectorId(), emulator.ConnectorId());
            const VRN::Zarn::GatewayDevice::UpdateTimings_t timings = pDevice->GetUpdateTimings();
            // Each timing is distinct, so a swapped field would show.
            QCOMPARE(timings.dwAckTimeout, 1234u);
            QCOMPARE(timings.dwRebootPause, 56u);
            QCOMPARE(timings.dwRecoveryPoll, 78u);
            QCOMPARE(timings.dwRecoveryTimeout, 9012u);
        }
        else if (outcome == "retried")
        {
            // More than three terminal probes means more than one attempt, at three probes an
            // attempt.
            QTRY_VERIFY_WITH_TIMEOUT(TerminalProbes(emulator) > 3, s_nRetryWait);
            QVERIFY(rig.controller.GetDeviceIds().isEmpty());
        }
        else if (outcome == "placeholder")
        {
            // The placeholder is filed under the connector id.
            QTRY_VERIFY_WITH_TIMEOUT(rig.controller.GetDevice(emulator.ConnectorId()), s_nRetryWait);
            QCOMPARE(rig.controller.GetDevice(emulator.ConnectorId())->GetFamily(), QStringLiteral("genericDevice"));
            QCOMPARE(capture.Count(MessageCapture::Line(MessageCapture::Debug, {"Generic USB device initialized", emulator.ConnectorId()})),
                     1);
            // Three probes mean one attempt, and five ticks later there are still three: no retry.
            QCOMPARE(TerminalProbes(emulator), 3);
            QVERIFY(rig.WaitTicks(5));
            QCOMPARE(TerminalProbes(emulator), 3);
            QCOMPARE(rig.controller.GetDeviceIds(), QStringList{emulator.ConnectorId()});
        }
        else
        {
            QVERIFY(rig.WaitTicks(5));
            QVERIFY(found.isEmpty());
            // The host sent nothing to the emulator.
            QVERIFY(emulator.RawFromHost().isEmpty());
        }
        // Only the gateway row adds a device.
        QCOMPARE(rig.added.count(), outcome == "gateway" ? 1 : 0);
    }

    void BothScannersFollowTheController()
    {
        Rig_t rig;
        VRN::Scanner* pUdp = ScannerOf(rig.controller, "VRN::UdpScanner");
        VRN::Scanner* pUsb = ScannerOf(rig.controller, "VRN::UsbScanner");
        QVERIFY(pUdp && pUsb);
        // The new period reaches the timer of each scanner.
        rig.controller.SetScannerPeriod(2000);
        for (VRN::Scanner* pScanner : {pUdp, pUsb})
        {
            QCOMPARE(pScanner->findChild<QTimer*>()->interval(), 2000);
        }

        // Stopping deactivates both timers.
        rig.controller.StopScanner();
        for (VRN::Scanner* pScanner : {pUdp, pUsb})
        {
            QVERIFY(!pScanner->findChild<QTimer*>()->isActive());
        }
        // Started with one period for both, the network scan comes first.
        rig.controller.SetScannerPeriod(s_dwPeriod);
        QStringList order;
        connect(pUdp, &VRN::Scanner::ValidateConnectors, this, [&] { order.append("udp"); });
        connect(pUsb, &VRN::Scanner::ValidateConnectors, this, [&] { order.append("usb"); });
        rig.controller.StartScanner();
        QTRY_VERIFY(order.size() >= 2);
        // The first two validation passes come from the UDP scanner, then the USB scanner.
        QCOMPARE(order.mid(0, 2), (QStringList{"udp", "usb"}));
    }

    // Transmitter frames heard by any gateway leave through the controller for the transmitters.
    void RelayedFramesOfEveryGatewayLeaveThroughTheController()
    {
        VRN::Zarn::SimulatedGatewayController simulation;
        VRN::Test::ControllerRequests requests(simulation);
        QCOMPARE(requests.Add(SimulatedGateway("12345")).first, VRN::SimulatedDeviceController::Success);
        VRN::Test::VirtualUsbRoot root;
        UsbGatewayEmulator::Identity_t usbIdentity;
        usbIdentity.wSerialNumber = 777;
        UsbGatewayEmulator emulator(root, usbIdentity);
        Rig_t rig;
        // Both are found: simulated 12345 and USB 777.
        QTRY_COMPARE(rig.controller.GetDeviceIds(), (QStringList{"12345", "777"}));
        QSignalSpy relayed(&rig.controller, &VRN::DeviceController::DevicePayloadAvailable);

        // A secured identify-me frame from transmitter 42.
        const QByteArray frame = QByteArray::fromHex("03 00 0E 02 00 01 00 2A 00 00 2C 01 FF FF");
        // The frame is injected on the USB side, with -20 as the second argument.
        emulator.SendTransmitterReply(frame, -20);
        auto pToSimulated = QSharedPointer<VRN::Zarn::DevicePayload>::create();
        pToSimulated->type = VRN::Zarn::DevicePayload::TransmitterFrame;
        pToSimulated->targetDeviceIds = {"12345"};
        pToSimulated->data = frame;
        // The same frame goes out as a transmitter frame targeted at simulated gateway 12345.
        simulation.RequestSendDevicePayload(pToSimulated);

        // Two relayed payloads, one from each gateway.
        QTRY_COMPARE(relayed.count(), 2);
        QStringList sources;
        for (const QList<QVariant>& arguments : relayed)
        {
            const auto pPayload = arguments.at(0).value<VRN::DevicePayload::Ptr_t>();
            QCOMPARE(pPayload->type, int(VRN::Zarn::DevicePayload::RelayedTransmitterFrame));
            QCOMPARE(pPayload->targetId, QStringLiteral("42"));
            // Two bytes precede the frame in the relayed data.
            QCOMPARE(pPayload->data.mid(2, frame.size()), frame);
            sources.append(pPayload->sourceDeviceId);
        }
        // Sorted because the order of arrival is not fixed.
        sources.sort();
        QCOMPARE(sources, (QStringList{"12345", "777"}));
    }
};

QTEST_GUILESS_MAIN(GatewayControllerTest)
#include "tst_gateway_controller.moc"
