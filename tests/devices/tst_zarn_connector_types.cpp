/*
 * Checks the attribute items that the ZARN TCP socket, TCP server and UDP connector types carry,
 * both when built from an id and when copied from a plain transport connector. ItemTypes turns a
 * connector's attributes into a map from item name to value type, leaving out the id. This lets
 * the data rows state each TCP type's items as the shared TCP items merged with its own extras,
 * while the UDP row takes its expectation from a plain UdpConnector. The copy tests check that a
 * copy carries exactly the source's items and values, and that copying an open TCP link warns once
 * per link while a UDP copy stays silent.
 */
#include "core/MapAttributeItem.h"
#include "devices/zarn/ZarnTcpServerConnector.h"
#include "devices/zarn/ZarnTcpSocketConnector.h"
#include "devices/zarn/ZarnUdpConnector.h"
#include "tests/support/MessageCapture.h"

#include <QTcpServer>
#include <QtTest>

using VRN::AttributeItem;
using VRN::Connector;

namespace
{

using Factory_t = std::function<Connector::Ptr_t(const QString&)>;
using Items_t = QMap<QString, int>;
using VRN::Test::MessageCapture;

// Items every TCP-based type is expected to carry besides the id.
const Items_t s_BaseTcpItems = {{"protocol", AttributeItem::String}, {"ip", AttributeItem::String},
                                {"port", AttributeItem::UnsignedInteger}};

// Value types are stored as int so two maps compare with QCOMPARE; the id item is dropped because
// the tests check it separately through GetId.
Items_t ItemTypes(const Connector& connector)
{
    Items_t types;
    const QVariantMap map = connector.GetAttributes()->GetMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
    {
        if (it.key() != VRN::MapAttributeItem::Item::sId)
        {
            types.insert(it.key(), static_cast<int>(connector.GetAttributes()->GetValueType(it.key())));
        }
    }
    return types;
}

// QMap::insert of a whole map overwrites keys present in both, so extra wins on a clash.
Items_t Merged(Items_t items, const Items_t& extra)
{
    items.insert(extra);
    return items;
}

// Wraps the id constructor of a type so a data row can hold it as a plain function.
template <typename Connector_t>
Factory_t FactoryOf()
{
    return [](const QString& sId) { return QSharedPointer<Connector_t>::create(sId); };
}

} // namespace

Q_DECLARE_METATYPE(Factory_t)

class ZarnConnectorTypesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void FromAnIdTheTypeAddsItsItemsToTheTransportsOnes_data()
    {
        QTest::addColumn<Factory_t>("make");
        QTest::addColumn<QString>("sProtocol");
        QTest::addColumn<Items_t>("items");
        // The ZARN UDP type must have exactly the items of a plain UdpConnector, whatever those
        // are.
        QTest::newRow("udp") << FactoryOf<VRN::Zarn::UdpConnector>() << "udp"
                             << ItemTypes(VRN::UdpConnector(QStringLiteral("plain")));
        QTest::newRow("tcp socket") << FactoryOf<VRN::Zarn::TcpSocketConnector>() << "tcp"
                                    << Merged(s_BaseTcpItems, {{"macAddress", AttributeItem::String},
                                                               {"subnetMask", AttributeItem::String},
                                                               {"gatewayAddress", AttributeItem::String},
                                                               {"firmwareVersionMajor", AttributeItem::UnsignedInteger},
                                                               {"firmwareVersionMinor", AttributeItem::UnsignedInteger},
                                                               {"firmwareVersionRevision",
                                                                AttributeItem::UnsignedInteger}});
        // The server row has maxConnections and no firmware version items, unlike the socket row.
        QTest::newRow("tcp server") << FactoryOf<VRN::Zarn::TcpServerConnector>() << "tcpServer"
                                    << Merged(s_BaseTcpItems, {{"maxConnections", AttributeItem::UnsignedInteger},
                                                               {"macAddress", AttributeItem::String},
                                                               {"subnetMask", AttributeItem::String},
                                                               {"gatewayAddress", AttributeItem::String}});
    }

    void FromAnIdTheTypeAddsItsItemsToTheTransportsOnes()
    {
        QFETCH(Factory_t, make);
        QFETCH(QString, sProtocol);
        QFETCH(Items_t, items);
        const Connector::Ptr_t pConnector = make(QStringLiteral("gw-1"));
        QCOMPARE(pConnector->GetId(), QStringLiteral("gw-1"));
        QCOMPARE(pConnector->GetProtocol(), sProtocol);
        QCOMPARE(ItemTypes(*pConnector), items);
        // Built from an id alone, every item other than the protocol must read back empty; the
        // failing item's name is printed when one does not.
        for (auto it = items.cbegin(); it != items.cend(); ++it)
        {
            if (it.key() != VRN::ConnectorAttributes::Item::sProtocol)
            {
                QVERIFY2(pConnector->GetValue(it.key()).toString().isEmpty(), qPrintable(it.key()));
            }
        }
    }

    void ACopyHasExactlyTheOthersItems()
    {
        // A copy from a plain socket connector must end up with the very same map as its source,
        // so it gains no ZARN-only items and keeps the ip set here.
        const auto pPlain = QSharedPointer<VRN::TcpSocketConnector>::create(QStringLiteral("10.0.0.5::2021"));
        pPlain->SetValues({{VRN::TcpSocketConnector::Attributes::Item::sIp, QStringLiteral("10.0.0.5")}});
        const VRN::Zarn::TcpSocketConnector copy(pPlain);
        QCOMPARE(copy.GetAttributes()->GetMap(), pPlain->GetAttributes()->GetMap());

        const auto pServer = QSharedPointer<VRN::Zarn::TcpServerConnector>::create(QStringLiteral("srv"));
        pServer->SetValues({{VRN::Zarn::TcpServerConnector::Attributes::Item::sMacAddress, QStringLiteral("AA:BB")}});
        const VRN::Zarn::TcpServerConnector serverCopy(pServer);
        QCOMPARE(serverCopy.GetAttributes()->GetMap(), pServer->GetAttributes()->GetMap());
    }

    void AUdpCopyKeepsTheFindsSettings()
    {
        using Item = VRN::UdpConnector::Attributes::Item;
        // The copy must keep the destination, port and sender interface set on the found
        // connector.
        const auto pFound = QSharedPointer<VRN::UdpConnector>::create(QStringLiteral("10.77.0.2::8524"));
        pFound->SetValues({{Item::sDestinationIp, QStringLiteral("10.77.0.2")},
                           {Item::sDestinationPort, 8524},
                           {Item::sSenderNetworkInterface, QStringLiteral("vrn1")}});
        const VRN::Zarn::UdpConnector copy(pFound);
        QCOMPARE(copy.GetAttributes()->GetMap(), pFound->GetAttributes()->GetMap());
    }

    void CopiesOfOpenTcpLinksWarnAndUdpCopiesDoNot()
    {
        using UdpItem = VRN::UdpConnector::Attributes::Item;
        using TcpItem = VRN::TcpSocketConnector::Attributes::Item;
        QTcpServer peer;
        // Port 0 lets the system pick a free port, which the socket connector then connects to.
        QVERIFY(peer.listen(QHostAddress::LocalHost, 0));
        const auto pSocket = QSharedPointer<VRN::TcpSocketConnector>::create(QStringLiteral("tcp-1"));
        pSocket->SetValues({{TcpItem::sIp, QStringLiteral("127.0.0.1")}, {TcpItem::sPort, peer.serverPort()}});
        const auto pServer = QSharedPointer<VRN::TcpServerConnector>::create(QStringLiteral("srv-1"));
        pServer->SetValues({{VRN::TcpServerConnector::Attributes::Item::sIp, QStringLiteral("127.0.0.1")}});
        const auto pUdp = QSharedPointer<VRN::UdpConnector>::create(QStringLiteral("udp-1"));
        pUdp->SetValues({{UdpItem::sHasListener, true}, {UdpItem::sListenIp, QStringLiteral("127.0.0.1")}});
        QVERIFY(pSocket->Open());
        QVERIFY(pServer->Open());
        QVERIFY(pUdp->Open());

        // Capture starts only after all three are open, so only messages from the copies are
        // counted.
        MessageCapture capture;
        const VRN::Zarn::TcpSocketConnector socketCopy(pSocket);
        const VRN::Zarn::TcpServerConnector serverCopy(pServer);
        const VRN::Zarn::UdpConnector udpCopy(pUdp);
        const QString sWarning = QStringLiteral("Creating a Device with a Connector that is already in use");
        QCOMPARE(capture.Logged(MessageCapture::Warning, {sWarning, "tcp-1"}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {sWarning, "srv-1"}), 1);
        // Two messages in total: one per TCP link and none for the UDP copy.
        QCOMPARE(capture.Messages().size(), 2);
        QVERIFY(!socketCopy.IsConnected());
        QVERIFY(!serverCopy.IsConnected());
        // Every copy stays closed, whether or not it warned.
        QVERIFY(!udpCopy.IsConnected());
    }
};

QTEST_GUILESS_MAIN(ZarnConnectorTypesTest)
#include "tst_zarn_connector_types.moc"
