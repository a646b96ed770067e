#include "core/Utils.h"
#include "devices/UdpConnector.h"
#include "devices/UdpScanner.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/GroupMembershipLimit.h"
#include "tests/support/net/VethPair.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <optional>

using VRN::UdpScanner;
using Item = VRN::UdpConnector::Attributes::Item;
using VRN::Test::MessageCapture;
using VRN::Test::VethPair;

namespace
{

// Multicast group used by the multicast tests; logged join and failure messages are matched
// against this same text.
const QString s_sGroup = QStringLiteral("239.255.254.253");

// A free UDP port: bound once and released.
quint16 FreePort()
{
    QUdpSocket socket;
    // Port 0 lets the system choose a port, and the socket closes when it leaves scope, so the
    // returned number can be bound again by the scanner or a peer.
    socket.bind(QHostAddress::AnyIPv4, 0);
    return socket.localPort();
}

// One ConnectorFound emission: the connector built for the sender and the payload taken from its
// datagram.
struct Find_t
{
    VRN::Connector::Ptr_t pConnector;
    VRN::ExternalDevicePayload::Ptr_t pPayload;
};

// Reads the spy's emissions in order, taking argument 0 as the connector and argument 1 as the
// payload; the types registered in initTestCase let the spy store them as QVariants.
QList<Find_t> Finds(const QSignalSpy& spy)
{
    QList<Find_t> finds;
    for (const QList<QVariant>& arguments : spy)
    {
        finds.append({arguments.at(0).value<VRN::Connector::Ptr_t>(),
                      arguments.at(1).value<VRN::ExternalDevicePayload::Ptr_t>()});
    }
    return finds;
}

// The first find of a datagram with this data; none when there is none yet.
std::optional<Find_t> FindOf(const QSignalSpy& spy, const QByteArray& data)
{
    const QList<Find_t> finds = Finds(spy);
    // Compares only the payload bytes, so a datagram carrying a tagged settings block is matched
    // on what follows the closing tag, not on the bytes as sent.
    const auto it = std::find_if(finds.cbegin(), finds.cend(),
                                 [&](const Find_t& find) { return find.pPayload->GetPayload() == data; });
    // Returns a copy of the find, so later emissions that grow the spy leave it unchanged.
    return it == finds.cend() ? std::nullopt : std::optional<Find_t>(*it);
}

// A peer that broadcasts out of vrn1 from its own port, as a device on that link would.
struct Peer_t
{
    QUdpSocket socket;

    // Binding to the sandbox address fixes the sender address that becomes part of the connector
    // id; port 0 lets the system pick the source port, which tests read back from
    // socket.localPort().
    Peer_t() { socket.bind(QHostAddress(QStringLiteral("10.77.0.2")), 0); }

    void Send(const QByteArray& data, const QString& sDestination, quint16 wPort)
    {
        QNetworkDatagram datagram(data, QHostAddress(sDestination), wPort);
        datagram.setInterfaceIndex(static_cast<uint>(QNetworkInterface::interfaceIndexFromName("vrn1")));
        socket.writeDatagram(datagram);
    }
};

} // namespace

class UdpScannerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        // Registering both pointer types lets QSignalSpy store the ConnectorFound arguments.
        qRegisterMetaType<VRN::Connector::Ptr_t>("Connector::Ptr_t");
        qRegisterMetaType<VRN::ExternalDevicePayload::Ptr_t>("ExternalDevicePayload::Ptr_t");
    }

    void AProbeGoesOutOfEveryInterfaceOnEachScan()
    {
        QUdpSocket peer;
        // Bound to AnyIPv4 so probes arriving from either sandbox address reach this one socket.
        QVERIFY(peer.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress));
        UdpScanner scanner(nullptr);
        // After Stop, ticks come only from the explicit Scan calls below, so the test decides when
        // probes go out.
        scanner.Stop();
        scanner.SetListener(FreePort());
        // Probes are broadcast to the peer's port with the payload "query", which the loop below
        // uses to pick them out from other traffic.
        scanner.SetProbePacket(QStringLiteral("255.255.255.255"), peer.localPort(), "query");

        scanner.Scan();
        QStringList senders;
        // Drains the queue on each retry and keeps only "query" datagrams; two are needed because
        // one probe is expected per interface.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&]() {
                while (peer.hasPendingDatagrams())
                {
                    const QNetworkDatagram datagram = peer.receiveDatagram();
                    if (datagram.data() == "query")
                    {
                        senders << datagram.senderAddress().toString();
                    }
                }
                return senders.size() >= 2;
            }(),
            5000);
        senders.sort();
        // Sorting makes the check independent of send order; a third probe would add a third entry
        // and fail the equality.
        QCOMPARE(senders, QStringList({"10.77.0.1", "10.77.0.2"}));
    }

    void ADatagramBecomesOneFindAddressedToItsSender()
    {
        UdpScanner scanner(nullptr);
        scanner.Stop();
        const quint16 wPort = FreePort();
        scanner.SetListener(wPort);
        // The spy is created before the send, so it records the one emission that the datagram
        // causes.
        QSignalSpy found(&scanner, &UdpScanner::ConnectorFound);
        Peer_t peer;
        // The JSON between the tags becomes the payload's settings, and the bytes after the
        // closing tag become its payload, which the last two checks trace as a=1 and "XYZ".
        const QByteArray data = "<VRN>{\"a\":1}</VRN>XYZ";
        peer.Send(data, QStringLiteral("255.255.255.255"), wPort);
        QTRY_COMPARE(found.size(), 1);

        const Find_t find = Finds(found).first();
        const QString sPeerPort = QString::number(peer.socket.localPort());
        QVERIFY(find.pConnector.dynamicCast<VRN::UdpConnector>());
        QCOMPARE(find.pConnector->GetId(), "10.77.0.2::" + sPeerPort);
        QCOMPARE(find.pConnector->GetProtocol(), QStringLiteral("udp"));
        // The destination attributes hold the sender's own address and port, not the broadcast
        // address the datagram was sent to.
        QCOMPARE(find.pConnector->GetValue(Item::sDestinationIp).toString(), QStringLiteral("10.77.0.2"));
        QCOMPARE(find.pConnector->GetValue(Item::sDestinationPort).toUInt(), uint(peer.socket.localPort()));
        QCOMPARE(find.pConnector->GetValue(Item::sSenderNetworkInterface).toString(), QStringLiteral("vrn1"));
        QVERIFY(!find.pConnector->IsConnected());
        QCOMPARE(find.pPayload->GetPayload(), QByteArray("XYZ"));
        QCOMPARE(find.pPayload->GetSettings().value("a").toInt(), 1);
    }

    void TwoDatagramsFromOneSenderAreTwoFinds()
    {
        UdpScanner scanner(nullptr);
        scanner.Stop();
        const quint16 wPort = FreePort();
        scanner.SetListener(wPort);
        QSignalSpy found(&scanner, &UdpScanner::ConnectorFound);
        Peer_t peer;
        peer.Send("one", QStringLiteral("255.255.255.255"), wPort);
        peer.Send("two", QStringLiteral("255.255.255.255"), wPort);
        QTRY_COMPARE(found.size(), 2);
        const QList<Find_t> finds = Finds(found);
        QCOMPARE(finds.at(0).pConnector->GetId(), finds.at(1).pConnector->GetId());
        // Same id but separate objects: each datagram yields a fresh connector rather than reusing
        // the first one.
        QVERIFY(finds.at(0).pConnector != finds.at(1).pConnector);
    }

    void ThePrefixFilterDropsOtherDatagrams()
    {
        UdpScanner scanner(nullptr);
        scanner.Stop();
        const quint16 wPort = FreePort();
        scanner.SetListener(wPort, QByteArray("ZARN"));
        QSignalSpy found(&scanner, &UdpScanner::ConnectorFound);
        Peer_t peer;
        // Only "ZARN-2" starts with the prefix: "ZA" is shorter than it, "XZARN-1" holds it but
        // not at the start, and the empty datagram holds nothing.
        for (const char* pData : {"ZA", "XZARN-1", "", "ZARN-2"})
        {
            peer.Send(pData, QStringLiteral("255.255.255.255"), wPort);
        }
        QTRY_COMPARE(found.size(), 1);
        QCOMPARE(Finds(found).first().pPayload->GetPayload(), QByteArray("ZARN-2"));
        // Anything a dropped datagram had produced would have come before the accepted one.
        QCOMPARE(found.size(), 1);
    }

    void MulticastReachesAJoinedListener()
    {
        UdpScanner scanner(nullptr);
        scanner.Stop();
        const quint16 wPort = FreePort();
        MessageCapture capture;
        // The group overload also joins s_sGroup; no message containing "Failed" may come from it.
        scanner.SetListener(wPort, s_sGroup);
        QCOMPARE(capture.CountContaining("Failed"), 0);
        QSignalSpy found(&scanner, &UdpScanner::ConnectorFound);
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(QStringLiteral("10.77.0.2")), 0));
        // No interface index is set here, so the datagram follows the system's route for the
        // group, and the listener must hear it through its membership.
        sender.writeDatagram("dock", QHostAddress(s_sGroup), wPort);
        QTRY_COMPARE(found.size(), 1);
        QCOMPARE(Finds(found).first().pConnector->GetId(), "10.77.0.2::" + QString::number(sender.localPort()));

        // Every interface is already a member: the next tick joins nothing new and says nothing.
        scanner.Scan();
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"New network interface has joined multicast group", "vrn0", s_sGroup}),
                 0);
    }

    // The listener hears the group again through an interface deleted and created again under
    // the same index, whether a tick saw it gone or not, and through one whose address changed:
    // the membership of its former life or address is left before the join, which the system
    // would refuse otherwise.
    void AnInterfaceCreatedAgainOrReaddressedHearsTheGroupAgain_data()
    {
        QTest::addColumn<int>("ticksWhileGone");
        QTest::addColumn<bool>("addressChanged");
        // Recreate removes and adds the interface between two ticks, so the scanner never sees it
        // gone.
        QTest::newRow("within one tick") << 0 << false;
        QTest::newRow("after several ticks") << 3 << false;
        QTest::newRow("address changed") << 0 << true;
    }

    void AnInterfaceCreatedAgainOrReaddressedHearsTheGroupAgain()
    {
        QFETCH(int, ticksWhileGone);
        QFETCH(bool, addressChanged);
        VethPair pair;
        QVERIFY(pair.Add());
        UdpScanner scanner(nullptr);
        scanner.Stop();
        const quint16 wPort = FreePort();
        MessageCapture capture;
        scanner.SetListener(wPort, s_sGroup);
        QSignalSpy found(&scanner, &UdpScanner::ConnectorFound);
        const QHostAddress group(s_sGroup);
        // Retries the send until a find with this payload appears, proving the membership works
        // before the interface changes.
        QTRY_VERIFY(pair.SendFromFarEnd("before", group, wPort) && FindOf(found, "before"));

        if (addressChanged)
        {
            // Readdresses the far end in place: the interface stays, but its address differs.
            QVERIFY(pair.ChangeFarAddress(QHostAddress(QStringLiteral("10.79.0.3"))));
        }
        else if (ticksWhileGone == 0)
        {
            QVERIFY(pair.Recreate());
        }
        else
        {
            QVERIFY(pair.Remove());
            // Each Scan here runs while the interface is absent, so the scanner sees it gone
            // before it returns.
            for (int i = 0; i < ticksWhileGone; ++i)
            {
                scanner.Scan();
            }
            QVERIFY(pair.Add());
        }
        // This tick must notice the new or changed interface and rejoin before the send below.
        scanner.Scan();
        QTRY_VERIFY(pair.SendFromFarEnd("after", group, wPort) && FindOf(found, "after"));
        QCOMPARE(FindOf(found, "after")->pConnector->GetValue(Item::sSenderNetworkInterface).toString(),
                 pair.FarEnd().sName);
        QCOMPARE(capture.LoggedStartingWith(MessageCapture::Debug, {UdpScanner::s_sFailedToJoinMulticastGroup}), 0);
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {UdpScanner::s_sJoinedMulticastGroup, pair.FarEnd().sName, s_sGroup}),
                 1);
    }

    // A join that the system refuses is tried again at every tick but logged once per interface,
    // until the interface changes: one that came back is logged anew. Once the system takes
    // joins again, the next tick joins.
    void AFailedJoinIsLoggedOncePerInterfaceState()
    {
        VethPair pair;
        QVERIFY(pair.Add());
        // A membership limit of zero makes the system refuse every join until Restore lifts it.
        VRN::Test::GroupMembershipLimit noGroups(0);
        QVERIFY(noGroups.IsSet());
        UdpScanner scanner(nullptr);
        scanner.Stop();
        const quint16 wPort = FreePort();
        MessageCapture capture;
        scanner.SetListener(wPort, s_sGroup);
        // Counts failure messages that begin with the failure text and name this interface and the
        // group.
        const auto failures = [&](const QString& sInterface) {
            return capture.LoggedStartingWith(MessageCapture::Debug,
                                              {UdpScanner::s_sFailedToJoinMulticastGroup, sInterface, s_sGroup});
        };
        // Three ticks each retry the joins, yet each interface must have logged its failure only
        // once.
        for (int i = 0; i < 3; ++i)
        {
            scanner.Scan();
        }
        QCOMPARE(failures(QStringLiteral("vrn0")), 1);
        QCOMPARE(failures(pair.FarEnd().sName), 1);

        QVERIFY(pair.Remove());
        // This tick sees the far end gone, so its return counts as a new interface state and earns
        // a fresh log.
        scanner.Scan();
        QVERIFY(pair.Add());
        scanner.Scan();
        scanner.Scan();
        QCOMPARE(failures(QStringLiteral("vrn0")), 1);
        // vrn0 never changed, so its count stays at 1 while the far end's rises to 2.
        QCOMPARE(failures(pair.FarEnd().sName), 2);

        noGroups.Restore();
        // One tick after the limit is lifted must join; the group datagram must then reach the
        // listener through the far end.
        scanner.Scan();
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {UdpScanner::s_sJoinedMulticastGroup, pair.FarEnd().sName, s_sGroup}),
                 1);
        QSignalSpy found(&scanner, &UdpScanner::ConnectorFound);
        QTRY_VERIFY(pair.SendFromFarEnd("joined", QHostAddress(s_sGroup), wPort) && FindOf(found, "joined"));
    }

    void AFailedListenerBindIsLoggedAndProbesStillGoOut()
    {
        const quint16 wPort = FreePort();
        QUdpSocket holder;
        // DontShareAddress holds the port exclusively, so the scanner's bind on the same port
        // fails.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, wPort, QUdpSocket::DontShareAddress));
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress));

        UdpScanner scanner(nullptr);
        scanner.Stop();
        MessageCapture capture;
        scanner.SetListener(wPort);
        const auto messages = capture.Messages();
        QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [&](const auto& message) {
            // The captured text carries surrounding quotes, hence the quote at both ends of the
            // match; the error text in the middle is not checked.
            return message.sText.startsWith("\"[WRN] Failed to bind listener socket of UDP scanner - ") &&
                   message.sText.endsWith(" - " + QString::number(wPort) + "\"");
        }));

        // A failed listener must not keep the probe from going out on the next Scan.
        scanner.SetProbePacket(QStringLiteral("255.255.255.255"), peer.localPort(), "query");
        scanner.Scan();
        QTRY_VERIFY(peer.hasPendingDatagrams());
        QCOMPARE(peer.receiveDatagram().data(), QByteArray("query"));
    }
};

QTEST_GUILESS_MAIN(UdpScannerTest)
#include "tst_udp_scanner.moc"
