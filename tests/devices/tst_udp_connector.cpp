#include "core/Utils.h"
#include "devices/UdpConnector.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/GroupMembershipLimit.h"
#include "tests/support/net/VethPair.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

using VRN::UdpConnector;
using Item = VRN::UdpConnector::Attributes::Item;
using VRN::Test::MessageCapture;
using VRN::Test::VethPair;

namespace
{

const QString s_sVrn0Ip = QStringLiteral("10.77.0.1");
const QString s_sVrn1Ip = QStringLiteral("10.77.0.2");
const QString s_sGroup = QStringLiteral("239.255.254.253");

// A connector whose listener is bound to an ephemeral port of the any-address.
QSharedPointer<UdpConnector> MakeListening(const QString& sDestinationIp, quint16 wDestinationPort)
{
    auto pConnector = QSharedPointer<UdpConnector>::create(QStringLiteral("udp-1"));
    pConnector->SetValues({{Item::sHasListener, true},
                           {Item::sDestinationIp, sDestinationIp},
                           {Item::sDestinationPort, wDestinationPort}});
    return pConnector;
}

quint16 ListenPort(const UdpConnector& connector)
{
    const auto* pSocket = connector.findChild<QUdpSocket*>();
    // The listener is the connector's QUdpSocket child; 0 when no listener exists.
    return pSocket == nullptr ? 0 : pSocket->localPort();
}

// A peer socket that collects what reaches its port.
struct Peer_t
{
    QUdpSocket socket;
    QList<QNetworkDatagram> datagrams;

    Peer_t()
    {
        // Bound to the any-address, it receives the broadcasts sent through either interface.
        socket.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this]() {
            // Drains every pending datagram, since one readyRead can stand for several.
            while (socket.hasPendingDatagrams())
            {
                datagrams.append(socket.receiveDatagram());
            }
        });
    }

    QStringList Senders() const
    {
        QStringList senders;
        for (const QNetworkDatagram& datagram : datagrams)
        {
            senders << datagram.senderAddress().toString();
        }
        // Sorting keeps comparisons independent of arrival order.
        senders.sort();
        return senders;
    }
};

// A connector listening in the group on a socket of its own, whose membership follows the
// interfaces every 50 ms; it collects what it reads and counts the refreshes.
struct GroupListener_t
{
    QSharedPointer<UdpConnector> pConnector;
    QList<QByteArray> read;
    std::unique_ptr<QSignalSpy> pRefreshes;

    explicit GroupListener_t(quint16 wPort) : pConnector(QSharedPointer<UdpConnector>::create(QStringLiteral("udp-1")))
    {
        pConnector->SetValues(
            {{Item::sHasListener, true}, {Item::sListenPort, wPort}, {Item::sMulticastGroup, s_sGroup}});
        pConnector->SetMembershipRefreshPeriod(50);
        // The refresh timer is the connector's direct child QTimer, so counting its timeouts
        // counts refreshes.
        pRefreshes = std::make_unique<QSignalSpy>(
            pConnector->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly), &QTimer::timeout);
        QObject::connect(pConnector.data(), &VRN::Connector::IncomingData, pConnector.data(), [this] {
            QByteArray bytes;
            // Keeps only non-empty reads, so an IncomingData that yields nothing leaves no entry.
            if (pConnector->Read(bytes) && !bytes.isEmpty())
            {
                read.append(bytes);
            }
        });
    }

    // Returns once the membership has been refreshed that many times more.
    bool WaitForRefreshes(int nCount) const
    {
        // Counted from the current total, so refreshes already seen do not count.
        const qsizetype nTarget = pRefreshes->count() + nCount;
        while (pRefreshes->count() < nTarget)
        {
            // QSignalSpy::wait gives up after its default five seconds, and the wait then fails.
            if (!pRefreshes->wait())
            {
                return false;
            }
        }
        return true;
    }

    // Sends from behind the pair until the datagram has been read.
    bool Hears(const VethPair& pair, const QByteArray& data, quint16 wPort)
    {
        // Sends again at each poll, since datagrams sent before the membership is in place are
        // lost; qWaitFor gives up after its default five seconds.
        return QTest::qWaitFor(
            [&] { return pair.SendFromFarEnd(data, QHostAddress(s_sGroup), wPort) && read.contains(data); });
    }
};

} // namespace

class UdpConnectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Skips every test unless the private network is present.
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    void WithoutListenerNothingCanBeSent()
    {
        UdpConnector connector(QStringLiteral("udp-1"));
        QCOMPARE(connector.GetProtocol(), QStringLiteral("udp"));
        QVERIFY(connector.Init());
        QVERIFY(connector.Open());
        // Without a listener, Init and Open succeed, yet the connector is not connected and
        // transfers fail, leaving the buffer alone.
        QVERIFY(!connector.IsConnected());
        QVERIFY(!connector.Write("x"));
        QByteArray bytes("untouched");
        QVERIFY(!connector.Read(bytes));
        QCOMPARE(bytes, QByteArray("untouched"));
    }

    void WriteSendsOneDatagramPerInterface_data()
    {
        QTest::addColumn<QString>("sInterface");
        QTest::addColumn<QString>("sSenderIp");
        QTest::addColumn<QStringList>("senders");
        // An empty interface name sends one datagram through each interface, from that interface's
        // address.
        QTest::newRow("every interface") << QString() << QString() << QStringList({s_sVrn0Ip, s_sVrn1Ip});
        QTest::newRow("one interface") << QStringLiteral("vrn1") << QString() << QStringList({s_sVrn1Ip});
        // Interface names match case-sensitively, so "VRN1" matches none, nothing is sent, and
        // Write returns false.
        QTest::newRow("no such interface") << QStringLiteral("VRN1") << QString() << QStringList();
        QTest::newRow("fixed sender address") << QStringLiteral("vrn1") << s_sVrn1Ip << QStringList({s_sVrn1Ip});
        // The other interface does not own the address: its datagram still leaves from it.
        QTest::newRow("fixed sender address, every interface")
            << QString() << s_sVrn1Ip << QStringList({s_sVrn1Ip, s_sVrn1Ip});
    }

    void WriteSendsOneDatagramPerInterface()
    {
        QFETCH(QString, sInterface);
        QFETCH(QString, sSenderIp);
        QFETCH(QStringList, senders);
        Peer_t peer;
        // Broadcasting to the peer's port lets one socket see the datagrams of every interface.
        const auto pConnector = MakeListening(QStringLiteral("255.255.255.255"), peer.socket.localPort());
        pConnector->SetValues({{Item::sSenderNetworkInterface, sInterface}, {Item::sSenderIp, sSenderIp}});
        QVERIFY(pConnector->Open());

        // Write returns true exactly when at least one datagram went out.
        QCOMPARE(pConnector->Write("probe"), !senders.isEmpty());
        // A marker sent after the connector's datagrams tells when all of them have arrived.
        QUdpSocket marker;
        // The marker goes over loopback and is removed before the senders are compared.
        marker.writeDatagram("end", QHostAddress::LocalHost, peer.socket.localPort());
        QTRY_VERIFY(!peer.datagrams.isEmpty() && peer.datagrams.last().data() == "end");
        peer.datagrams.removeLast();
        QCOMPARE(peer.Senders(), senders);
        for (const QNetworkDatagram& datagram : qAsConst(peer.datagrams))
        {
            QCOMPARE(datagram.data(), QByteArray("probe"));
        }
    }

    void TheSenderPortIsTheConfiguredOne()
    {
        Peer_t peer;
        const auto pConnector = MakeListening(QStringLiteral("255.255.255.255"), peer.socket.localPort());
        quint16 wSenderPort = 0;
        {
            // Binding port 0 on vrn1 finds a free port, which is released at scope end so the
            // connector's sender can take it.
            QUdpSocket free;
            QVERIFY(free.bind(QHostAddress(s_sVrn1Ip), 0));
            wSenderPort = free.localPort();
        }
        pConnector->SetValues(
            {{Item::sSenderNetworkInterface, QStringLiteral("vrn1")}, {Item::sSenderPort, wSenderPort}});
        QVERIFY(pConnector->Open());
        QVERIFY(pConnector->Write("probe"));
        QTRY_COMPARE(peer.datagrams.size(), 1);
        // senderPort returns int, hence the cast.
        QCOMPARE(peer.datagrams.first().senderPort(), int(wSenderPort));
    }

    void SenderBindFailureIsLoggedAndOtherInterfacesStillSend()
    {
        Peer_t peer;
        const auto pConnector = MakeListening(QStringLiteral("255.255.255.255"), peer.socket.localPort());
        // The sender port of the first interface's socket is taken exclusively.
        QUdpSocket blocker;
        // DontShareAddress keeps the connector's sender on vrn0 from binding that port, while
        // vrn1's address leaves the port free.
        QVERIFY(blocker.bind(QHostAddress(s_sVrn0Ip), 0, QUdpSocket::DontShareAddress));
        pConnector->SetValues({{Item::sSenderPort, blocker.localPort()}});
        QVERIFY(pConnector->Open());
        MessageCapture capture;
        // Write still succeeds because vrn1 sent.
        QVERIFY(pConnector->Write("probe"));
        QTRY_COMPARE(peer.Senders(), QStringList({s_sVrn1Ip}));
        const auto messages = capture.Messages();
        QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const auto& message) {
            // The captured text carries the quotes and level tag of the log line, hence the
            // escaped quotes.
            return message.sText.startsWith("\"[WRN] Failed to bound sender socket of UDP connector - ") &&
                   message.sText.endsWith("udp-1\"");
        }));
    }

    void ReadAcceptsOnlyTheConfiguredSender_data()
    {
        QTest::addColumn<QString>("sDestinationIp");
        QTest::addColumn<bool>("fAccepted");
        // An empty, broadcast or multicast destination accepts any sender; a unicast destination
        // accepts only datagrams from that address.
        QTest::newRow("any sender") << QString() << true;
        QTest::newRow("broadcast") << QStringLiteral("255.255.255.255") << true;
        QTest::newRow("multicast group") << QStringLiteral("239.255.254.253") << true;
        QTest::newRow("this sender") << s_sVrn1Ip << true;
        QTest::newRow("another sender") << QStringLiteral("10.77.0.9") << false;
    }

    void ReadAcceptsOnlyTheConfiguredSender()
    {
        QFETCH(QString, sDestinationIp);
        QFETCH(bool, fAccepted);
        const auto pConnector = MakeListening(sDestinationIp, 9);
        QVERIFY(pConnector->Open());
        QSignalSpy incoming(pConnector.data(), &VRN::Connector::IncomingData);

        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(s_sVrn1Ip), 0));
        // Sent from vrn1's address to vrn0's, so the sender seen is 10.77.0.2.
        sender.writeDatagram("hello", QHostAddress(s_sVrn0Ip), ListenPort(*pConnector));
        // IncomingData fires even for a rejected sender, and Read then succeeds without touching
        // the buffer.
        QVERIFY(incoming.wait());

        QByteArray bytes("untouched");
        QVERIFY(pConnector->Read(bytes));
        QCOMPARE(bytes, fAccepted ? QByteArray("hello") : QByteArray("untouched"));
    }

    void EachDatagramOfABurstIsHandedOutByItsOwnRead()
    {
        const auto pConnector = MakeListening(QString(), 9);
        QVERIFY(pConnector->Open());
        QList<QByteArray> received;
        connect(pConnector.data(), &VRN::Connector::IncomingData, this, [&]() {
            QByteArray bytes;
            // Each Read hands out one datagram, so three sends give three entries in sending
            // order.
            QVERIFY(pConnector->Read(bytes));
            if (!bytes.isEmpty())
            {
                received << bytes;
            }
        });
        QUdpSocket sender;
        for (const char* pData : {"one", "two", "three"})
        {
            sender.writeDatagram(pData, QHostAddress::LocalHost, ListenPort(*pConnector));
        }
        QTRY_COMPARE(received, QList<QByteArray>({"one", "two", "three"}));
    }

    void MulticastReachesAJoinedListener()
    {
        const QString sGroup = QStringLiteral("239.255.254.253");
        Peer_t probe; // only to find a free port
        const quint16 wPort = probe.socket.localPort();
        auto pConnector = QSharedPointer<UdpConnector>::create(QStringLiteral("udp-1"));
        pConnector->SetValues(
            {{Item::sHasListener, true}, {Item::sListenPort, wPort}, {Item::sMulticastGroup, sGroup}});
        MessageCapture capture;
        QVERIFY(pConnector->Init());
        for (const QString& sInterface : {QStringLiteral("vrn0"), QStringLiteral("vrn1")})
        {
            // Logs one debug line per interface joined, naming the interface and the group.
            QCOMPARE(capture.Logged(MessageCapture::Debug,
                                    {"Successfully joined UDP connector into multicast group", sInterface, sGroup}),
                     1);
        }
        QSignalSpy incoming(pConnector.data(), &VRN::Connector::IncomingData);

        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(s_sVrn1Ip), 0));
        sender.writeDatagram("heartbeat", QHostAddress(sGroup), wPort);
        QVERIFY(incoming.wait());
        QByteArray bytes;
        QVERIFY(pConnector->Read(bytes));
        QCOMPARE(bytes, QByteArray("heartbeat"));

        pConnector->Close();
        QVERIFY(!pConnector->IsConnected());
        // After Close the listener is gone and Read fails.
        QVERIFY(!pConnector->Read(bytes));
    }

    // The listener hears the group again through an interface deleted and created again under
    // the same index, whether a refresh saw it gone or not.
    void AnInterfaceCreatedAgainHearsTheGroupAgain_data()
    {
        QTest::addColumn<int>("refreshesWhileGone");
        QTest::newRow("within one tick") << 0;
        QTest::newRow("after several ticks") << 3;
    }

    void AnInterfaceCreatedAgainHearsTheGroupAgain()
    {
        QFETCH(int, refreshesWhileGone);
        VethPair pair;
        QVERIFY(pair.Add());
        Peer_t probe; // only to find a free port
        const quint16 wPort = probe.socket.localPort();
        MessageCapture capture;
        GroupListener_t listener(wPort);
        QVERIFY(listener.pConnector->Init());
        QVERIFY(listener.Hears(pair, "before", wPort));

        // Row 0 recreates the far end between two refreshes; otherwise it stays gone for that many
        // refreshes before returning.
        if (refreshesWhileGone == 0)
        {
            QVERIFY(pair.Recreate());
        }
        else
        {
            QVERIFY(pair.Remove());
            QVERIFY(listener.WaitForRefreshes(refreshesWhileGone));
            QVERIFY(pair.Add());
        }
        QVERIFY(listener.Hears(pair, "after", wPort));
        // The return must produce a second join logged for the far end, with no failure logged
        // along the way.
        QCOMPARE(capture.CountContaining(UdpConnector::s_sFailedToJoinMulticastGroup), 0);
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {UdpConnector::s_sSuccessfullyJoinedMulticastGroup, pair.FarEnd().sName, s_sGroup}),
                 2);
    }

    // A join that the system refuses is tried again at every refresh but logged once per
    // interface, until the interface changes: one that came back is logged anew.
    void AFailedJoinIsLoggedOncePerInterfaceState()
    {
        VethPair pair;
        QVERIFY(pair.Add());
        // A limit of zero group memberships makes every join fail while this object lives.
        auto pNoGroups = std::make_unique<VRN::Test::GroupMembershipLimit>(0);
        QVERIFY(pNoGroups->IsSet());
        Peer_t probe; // only to find a free port
        const quint16 wPort = probe.socket.localPort();
        MessageCapture capture;
        GroupListener_t listener(wPort);
        QVERIFY(listener.pConnector->Init());
        const auto failures = [&](const QString& sInterface) {
            return capture.LoggedStartingWith(MessageCapture::Debug,
                                              {UdpConnector::s_sFailedToJoinMulticastGroup, sInterface, s_sGroup});
        };
        // Three refreshes retry the join, yet each interface has logged only one failure.
        QVERIFY(listener.WaitForRefreshes(3));
        QCOMPARE(failures(QStringLiteral("vrn0")), 1);
        QCOMPARE(failures(pair.FarEnd().sName), 1);

        QVERIFY(pair.Remove());
        QVERIFY(listener.WaitForRefreshes(1));
        QVERIFY(pair.Add());
        QVERIFY(listener.WaitForRefreshes(2));
        QCOMPARE(failures(QStringLiteral("vrn0")), 1);
        // The far end came back, so its next failure is logged anew, while vrn0 stays at one.
        QCOMPARE(failures(pair.FarEnd().sName), 2);

        // Lifting the limit lets a later refresh join, so the group is heard.
        pNoGroups.reset();
        QVERIFY(listener.Hears(pair, "joined", wPort));
    }

    void InvalidGroupFailsButLeavesTheListenerBound()
    {
        auto pConnector = QSharedPointer<UdpConnector>::create(QStringLiteral("udp-1"));
        pConnector->SetValues({{Item::sHasListener, true}, {Item::sMulticastGroup, QStringLiteral("not-a-group")}});
        MessageCapture capture;
        // A group that is not an address fails SetListener, but the socket stays bound and no join
        // is tried.
        QVERIFY(!pConnector->SetListener());
        QVERIFY(pConnector->IsConnected());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Invalid multicast group", "not-a-group"}), 1);
        QCOMPARE(capture.CountContaining("join"), 0);
    }

    void ListenerBindFailureIsLogged()
    {
        auto pConnector = QSharedPointer<UdpConnector>::create(QStringLiteral("udp-1"));
        pConnector->SetValues(
            {{Item::sHasListener, true}, {Item::sListenIp, QStringLiteral("10.77.9.9")}, {Item::sListenPort, 4000}});
        MessageCapture capture;
        QVERIFY(!pConnector->Open());
        QVERIFY(!pConnector->IsConnected());
        const auto messages = capture.Messages();
        QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const auto& message) {
            return message.sText.startsWith("\"[WRN] Failed to bound listener socket of UDP connector - ") &&
                   message.sText.endsWith(" - 10.77.9.9 - 4000 - udp-1\"");
        }));
    }

    void ACopyHasTheSettingsButNoBoundListener()
    {
        const auto pSource = MakeListening(s_sVrn1Ip, 2200);
        QVERIFY(pSource->Open());
        MessageCapture capture;
        // Copying a connected UdpConnector logs nothing, unlike the TCP connectors.
        UdpConnector copy(pSource);
        QCOMPARE(capture.Messages().size(), 0);
        QCOMPARE(copy.GetId(), QStringLiteral("udp-1"));
        QCOMPARE(copy.GetAttributes()->GetMap(), pSource->GetAttributes()->GetMap());
        QVERIFY(!copy.IsConnected());
        // The copy's attributes are its own: changing them leaves the source at 2200.
        copy.SetValues({{Item::sDestinationPort, 1}});
        QCOMPARE(pSource->GetValue(Item::sDestinationPort).toUInt(), 2200u);
    }
};

QTEST_GUILESS_MAIN(UdpConnectorTest)
#include "tst_udp_connector.moc"
