/*
 * Each test first has to get past VRN_REQUIRE_PRIVATE_NETWORK in initTestCase. The tests then
 * check that the network helpers in VRN::Utils report exactly the two sandbox interfaces and the
 * vrn0 address. They also check that a datagram broadcast from that address arrives at a socket
 * bound to every IPv4 address.
 */
#include "core/Utils.h"
#include "tests/support/NetworkSandbox.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

// Shows that the sandbox every network test runs in works: its own interfaces, and a UDP
// broadcast sent on them comes back to a listener.
class PrivateNetworkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    void TestAddressesAreTheOnlyInterfaces()
    {
        const auto interfaces = VRN::Utils::GetNetworkInterfaces();
        QStringList names;
        for (const QNetworkInterface& networkInterface : interfaces)
        {
            names << networkInterface.name();
        }
        names.sort();
        // Sorting first makes the check independent of the order GetNetworkInterfaces returns the
        // names in; any other interface it reports fails the comparison.
        QCOMPARE(names, QStringList({"vrn0", "vrn1"}));
        QCOMPARE(VRN::Utils::GetLocalIpAddress(QStringLiteral("vrn0")), QHostAddress("10.77.0.1"));
    }

    void BroadcastReachesAListener()
    {
        QUdpSocket listener;
        // Port 0 lets the system choose a free port, and the sender then aims at
        // listener.localPort(), so no fixed port can clash.
        QVERIFY(listener.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress));
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress("10.77.0.1"), 0));
        const QByteArray payload("probe");
        QCOMPARE(sender.writeDatagram(payload, QHostAddress::Broadcast, listener.localPort()), qint64(payload.size()));
        QTRY_VERIFY(listener.hasPendingDatagrams());
        const QNetworkDatagram datagram = listener.receiveDatagram();
        QCOMPARE(datagram.data(), payload);
        // The source address proves the datagram left through the vrn0 address the sender was
        // bound to.
        QCOMPARE(datagram.senderAddress(), QHostAddress("10.77.0.1"));
    }
};

QTEST_GUILESS_MAIN(PrivateNetworkTest)
#include "tst_private_network.moc"
