#include "devices/SharedUdpListener.h"
#include "devices/UdpConnector.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/GroupMembershipLimit.h"
#include "tests/support/net/VethPair.h"

#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <map>

using VRN::SharedUdpListener;
using VRN::UdpConnector;
using Item = VRN::UdpConnector::Attributes::Item;
using VRN::Test::MessageCapture;
using VRN::Test::VethPair;

namespace
{

// Any free port: the listener binds it with address sharing, like the dock heartbeat port.
constexpr quint16 s_wPort = 48525;
const QString s_sGroup = QStringLiteral("239.255.254.253");
// The key of a peer found behind 127.0.0.2 that has no connector yet.
constexpr quint32 s_dwFoundKey = 5;

// The route key of a test datagram: its first four bytes, when it has them.
bool FirstWord(const QByteArray& datagram, quint32& dwKey)
{
    if (datagram.size() < 4)
    {
        return false;
    }
    dwKey = qFromLittleEndian<quint32>(datagram.constData());
    return true;
}

QByteArray Keyed(quint32 dwKey, const char* szText)
{
    QByteArray datagram(4, '\0');
    qToLittleEndian(dwKey, datagram.data());
    return datagram + szText;
}

// A connector of the shared listener that collects what it reads.
struct Reader_t
{
    QSharedPointer<UdpConnector> pConnector;
    QList<QByteArray> read;

    Reader_t(const SharedUdpListener& listener, const QString& sPeer, quint32 dwKey)
        : pConnector(QSharedPointer<UdpConnector>::create(QStringLiteral("udp-%1").arg(dwKey)))
    {
        pConnector->SetValues({{Item::sHasListener, true},
                               {Item::sDestinationIp, sPeer},
                               {Item::sListenPort, s_wPort},
                               {Item::sMulticastGroup, s_sGroup}});
        pConnector->UseSharedListener(listener.GetRoutes(), dwKey);
        QObject::connect(pConnector.data(), &VRN::Connector::IncomingData, pConnector.data(), [this] {
            QByteArray bytes;
            if (pConnector->Read(bytes) && !bytes.isEmpty())
            {
                read.append(bytes);
            }
        });
    }
};

} // namespace

class SharedUdpListenerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    // Each datagram reaches those that take any sender and, among the connectors of its sender's
    // address, the one its route key names. A key that names another peer found behind the
    // address (not routed yet) reaches none of them; any other key reaches the connector of its
    // address when it is the only one there. A datagram without a key reaches all of its address.
    void EachDatagramReachesItsConnectors_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QStringList>("readers");
        QTest::newRow("shared address, first key") << "127.0.0.1" << Keyed(1, "a") << QStringList{"A1", "any"};
        QTest::newRow("shared address, second key") << "127.0.0.1" << Keyed(2, "b") << QStringList{"A2", "any"};
        QTest::newRow("shared address, unknown key") << "127.0.0.1" << Keyed(9, "c") << QStringList{"any"};
        QTest::newRow("shared address, no key") << "127.0.0.1" << QByteArray("d") << QStringList{"A1", "A2", "any"};
        QTest::newRow("own address, other key") << "127.0.0.2" << Keyed(1, "e") << QStringList{"B3", "any"};
        QTest::newRow("own address, key of a peer found there")
            << "127.0.0.2" << Keyed(s_dwFoundKey, "i") << QStringList{"any"};
        QTest::newRow("own address, own key") << "127.0.0.2" << Keyed(3, "g") << QStringList{"B3", "any"};
        QTest::newRow("own address, no key") << "127.0.0.2" << QByteArray("h") << QStringList{"B3", "any"};
        QTest::newRow("unknown address") << "127.0.0.3" << Keyed(3, "f") << QStringList{"any"};
    }

    void EachDatagramReachesItsConnectors()
    {
        QFETCH(QString, sender);
        QFETCH(QByteArray, datagram);
        QFETCH(QStringList, readers);
        SharedUdpListener listener(s_wPort, s_sGroup, &FirstWord);
        QVERIFY(listener.Open());
        std::map<QString, std::unique_ptr<Reader_t>> connectors;
        connectors["A1"] = std::make_unique<Reader_t>(listener, "127.0.0.1", 1);
        connectors["A2"] = std::make_unique<Reader_t>(listener, "127.0.0.1", 2);
        connectors["B3"] = std::make_unique<Reader_t>(listener, "127.0.0.2", 3);
        connectors["any"] = std::make_unique<Reader_t>(listener, QString(), 4);
        listener.GetRoutes()->Expect(QHostAddress(QStringLiteral("127.0.0.2")), s_dwFoundKey);
        for (const auto& [sName, pReader] : connectors)
        {
            QVERIFY2(pReader->pConnector->Init(), qPrintable(sName));
            QVERIFY(pReader->pConnector->IsConnected());
        }
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(sender), 0));
        QCOMPARE(peer.writeDatagram(datagram, QHostAddress::LocalHost, s_wPort), datagram.size());
        // A last datagram every reader takes shows that the one before it has been handed out.
        QUdpSocket marker;
        QVERIFY(marker.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QTRY_VERIFY(!connectors.at("any")->read.isEmpty());
        marker.writeDatagram(QByteArray("end"), QHostAddress::LocalHost, s_wPort);
        QTRY_VERIFY(connectors.at("any")->read.contains("end"));
        QTRY_VERIFY(connectors.at("A1")->read.contains("end") && connectors.at("A2")->read.contains("end"));
        for (const auto& [sName, pReader] : connectors)
        {
            QCOMPARE(pReader->read.contains(datagram), readers.contains(sName));
        }
    }

    // A closed connector takes nothing more, and opening it again attaches it anew.
    void AClosedConnectorTakesNothingUntilOpenedAgain()
    {
        SharedUdpListener listener(s_wPort, s_sGroup, &FirstWord);
        QVERIFY(listener.Open());
        Reader_t reader(listener, "127.0.0.1", 1);
        QVERIFY(reader.pConnector->Open());
        // Takes every datagram: it shows when the listener has handed one out.
        Reader_t witness(listener, QString(), 2);
        QVERIFY(witness.pConnector->Open());
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        peer.writeDatagram(Keyed(1, "first"), QHostAddress::LocalHost, s_wPort);
        QTRY_COMPARE(reader.read.size(), 1);
        reader.pConnector->Close();
        QVERIFY(!reader.pConnector->IsConnected());
        QVERIFY(!reader.pConnector->Write("nothing"));
        peer.writeDatagram(Keyed(1, "second"), QHostAddress::LocalHost, s_wPort);
        QTRY_VERIFY(witness.read.contains(Keyed(1, "second")));
        QVERIFY(reader.pConnector->Open());
        peer.writeDatagram(Keyed(1, "third"), QHostAddress::LocalHost, s_wPort);
        QTRY_COMPARE(reader.read.size(), 2);
        QCOMPARE(reader.read.at(1), Keyed(1, "third"));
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
        SharedUdpListener listener(s_wPort, s_sGroup, &FirstWord);
        MessageCapture capture;
        QVERIFY(listener.Open());
        Reader_t reader(listener, QString(), 1);
        QVERIFY(reader.pConnector->Init());
        const QHostAddress group(s_sGroup);
        QTRY_VERIFY(pair.SendFromFarEnd("before", group, s_wPort) && reader.read.contains("before"));

        if (refreshesWhileGone == 0)
        {
            QVERIFY(pair.Recreate());
        }
        else
        {
            QVERIFY(pair.Remove());
            for (int i = 0; i < refreshesWhileGone; ++i)
            {
                listener.RefreshGroup();
            }
            QVERIFY(pair.Add());
        }
        listener.RefreshGroup();
        QTRY_VERIFY(pair.SendFromFarEnd("after", group, s_wPort) && reader.read.contains("after"));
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
        VRN::Test::GroupMembershipLimit noGroups(0);
        QVERIFY(noGroups.IsSet());
        SharedUdpListener listener(s_wPort, s_sGroup, &FirstWord);
        MessageCapture capture;
        QVERIFY(listener.Open());
        const auto failures = [&](const QString& sInterface) {
            return capture.LoggedStartingWith(MessageCapture::Debug,
                                              {UdpConnector::s_sFailedToJoinMulticastGroup, sInterface, s_sGroup});
        };
        for (int i = 0; i < 3; ++i)
        {
            listener.RefreshGroup();
        }
        QCOMPARE(failures(QStringLiteral("vrn0")), 1);
        QCOMPARE(failures(pair.FarEnd().sName), 1);

        QVERIFY(pair.Remove());
        listener.RefreshGroup();
        QVERIFY(pair.Add());
        listener.RefreshGroup();
        listener.RefreshGroup();
        QCOMPARE(failures(QStringLiteral("vrn0")), 1);
        QCOMPARE(failures(pair.FarEnd().sName), 2);

        noGroups.Restore();
        listener.RefreshGroup();
        Reader_t reader(listener, QString(), 1);
        QVERIFY(reader.pConnector->Init());
        QTRY_VERIFY(pair.SendFromFarEnd("joined", QHostAddress(s_sGroup), s_wPort) && reader.read.contains("joined"));
    }

    // A connector cannot attach to a listener that is not open; closing the listener leaves
    // its group.
    void NothingAttachesToAClosedListener()
    {
        SharedUdpListener listener(s_wPort, s_sGroup, &FirstWord);
        Reader_t reader(listener, "127.0.0.1", 1);
        QVERIFY(!reader.pConnector->Init());
        QVERIFY(!reader.pConnector->IsConnected());
        QVERIFY(listener.Open());
        QVERIFY(reader.pConnector->Init());
        listener.Close();
        QVERIFY(!listener.IsOpen());
        Reader_t late(listener, "127.0.0.1", 2);
        QVERIFY(!late.pConnector->Init());
    }
};

QTEST_GUILESS_MAIN(SharedUdpListenerTest)
#include "tst_shared_udp_listener.moc"
