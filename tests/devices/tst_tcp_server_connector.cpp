#include "core/Utils.h"
#include "devices/TcpServerConnector.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using VRN::TcpServerConnector;
using Item = VRN::TcpServerConnector::Attributes::Item;
using VRN::Test::MessageCapture;

namespace
{

QSharedPointer<TcpServerConnector> MakeServer(uint dwMaxConnections)
{
    auto pConnector = QSharedPointer<TcpServerConnector>::create(QStringLiteral("srv"));
    pConnector->SetValues({{Item::sIp, QStringLiteral("127.0.0.1")}, {Item::sMaxConnections, dwMaxConnections}});
    return pConnector;
}

quint16 ServerPort(const TcpServerConnector& connector)
{
    // Relies on the listening server being a QObject child of the connector, and yields 0 when no
    // such child exists.
    const auto* pServer = connector.findChild<QTcpServer*>();
    return pServer == nullptr ? 0 : pServer->serverPort();
}

QString SocketId(const QTcpSocket& client)
{
    return QStringLiteral("srv::127.0.0.1::") + QString::number(client.localPort());
}

} // namespace

class TcpServerConnectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void KeepsConnectionsUpToTheLimitAndClosesTheRest_data()
    {
        QTest::addColumn<uint>("dwLimit");
        // A limit of 0 keeps no client, so even the first connection is closed.
        QTest::newRow("unset") << 0u;
        QTest::newRow("one") << 1u;
        QTest::newRow("two") << 2u;
        // 258 is 0x102, so only 2 survives the mask and two clients are kept.
        QTest::newRow("low eight bits of 258") << 258u;
    }

    void KeepsConnectionsUpToTheLimitAndClosesTheRest()
    {
        QFETCH(uint, dwLimit);
        // Mirrors the connector's limit: 258 & 0xFF = 2 clients kept, 0 keeps none.
        const int nKept = static_cast<int>(dwLimit & 0xFF);
        const auto pConnector = MakeServer(dwLimit);
        QVERIFY(pConnector->Init());
        QVERIFY(pConnector->IsConnected());

        std::vector<std::unique_ptr<QTcpSocket>> clients;
        QStringList expectedIds;
        for (int i = 0; i < nKept; ++i)
        {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, ServerPort(*pConnector));
            QVERIFY(clients.back()->waitForConnected());
            expectedIds << SocketId(*clients.back());
            // Waits until the connector has registered the accept; the list grows in connection
            // order.
            QTRY_COMPARE(pConnector->GetSocketIdList(), expectedIds);
        }

        QTcpSocket extra;
        QSignalSpy extraDisconnected(&extra, &QTcpSocket::disconnected);
        extra.connectToHost(QHostAddress::LocalHost, ServerPort(*pConnector));
        QVERIFY(extra.waitForConnected());
        // The TCP handshake completes before the connector rejects the client, so connecting
        // succeeds and the disconnect follows.
        QVERIFY(extraDisconnected.wait());
        QCOMPARE(pConnector->GetSocketIdList(), expectedIds);
        // A rejected client leaves no id behind, so transfers addressed to it fail.
        QVERIFY(!pConnector->Write(SocketId(extra), "x"));
        QByteArray bytes;
        QVERIFY(!pConnector->Read(SocketId(extra), bytes));
    }

    void TransfersPerSocketId()
    {
        const auto pConnector = MakeServer(2);
        QVERIFY(pConnector->Open());
        QTcpSocket first;
        QTcpSocket second;
        for (QTcpSocket* pClient : {&first, &second})
        {
            pClient->connectToHost(QHostAddress::LocalHost, ServerPort(*pConnector));
            QVERIFY(pClient->waitForConnected());
        }
        QTRY_COMPARE(pConnector->GetSocketIdList(), QStringList({SocketId(first), SocketId(second)}));
        QVERIFY(SocketId(first) != SocketId(second));

        QStringList order;
        // Records the order of the two signals: IncomingData first, then IncomingTcpData carrying
        // the sender's id.
        connect(pConnector.data(), &VRN::Connector::IncomingData, this, [&]() { order << "IncomingData"; });
        connect(pConnector.data(), &TcpServerConnector::IncomingTcpData, this,
                [&](const QString& sId) { order << sId; });
        second.write("from second");
        QTRY_COMPARE(order, QStringList({"IncomingData", SocketId(second)}));
        QByteArray bytes;
        QVERIFY(pConnector->Read(SocketId(first), bytes));
        // A known socket with nothing pending reads successfully into an empty buffer.
        QVERIFY(bytes.isEmpty());
        QVERIFY(pConnector->Read(SocketId(second), bytes));
        QCOMPARE(bytes, QByteArray("from second"));

        QVERIFY(pConnector->Write(SocketId(first), "to first"));
        // "to first" is 8 bytes.
        QTRY_COMPARE(first.bytesAvailable(), qint64(8));
        QCOMPARE(first.readAll(), QByteArray("to first"));
        // Data written to one id reaches only that client.
        QCOMPARE(second.bytesAvailable(), qint64(0));
    }

    void ADisconnectedClientLeavesRoomForANewOne()
    {
        const auto pConnector = MakeServer(1);
        QVERIFY(pConnector->Open());
        QTcpSocket first;
        first.connectToHost(QHostAddress::LocalHost, ServerPort(*pConnector));
        QVERIFY(first.waitForConnected());
        QTRY_COMPARE(pConnector->GetSocketIdList(), QStringList({SocketId(first)}));
        first.disconnectFromHost();
        // The disconnect must free the single slot before a second client can be admitted.
        QTRY_VERIFY(pConnector->GetSocketIdList().isEmpty());

        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, ServerPort(*pConnector));
        QVERIFY(second.waitForConnected());
        QTRY_COMPARE(pConnector->GetSocketIdList(), QStringList({SocketId(second)}));
    }

    void UnknownIdsFailQuietlyAndIdlessTransfersFailWithAWarning()
    {
        const auto pConnector = MakeServer(1);
        QVERIFY(pConnector->Open());
        MessageCapture capture;
        QByteArray bytes;
        QVERIFY(!pConnector->Write(QString(), "x"));
        // Port 1 belongs to no accepted client; like an empty id, it fails without any log
        // message.
        QVERIFY(!pConnector->Write(QStringLiteral("srv::127.0.0.1::1"), "x"));
        QVERIFY(!pConnector->Read(QString(), bytes));
        QVERIFY(!pConnector->Read(QStringLiteral("srv::127.0.0.1::1"), bytes));
        QCOMPARE(capture.Messages().size(), 0);

        // The overloads without an id always fail and warn, naming the connector.
        QVERIFY(!pConnector->Write(QByteArray("x")));
        QVERIFY(!pConnector->Read(bytes));
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to write to TCP Server connector", "No TCP Socket id provided", "srv"}),
                 1);
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to read from TCP Server connector", "No TCP Socket id provided", "srv"}),
                 1);
    }

    void AListenFailureIsLoggedWithTheServerError()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        const auto pConnector = MakeServer(1);
        // The port is already held by holder, so Init's listen must fail.
        pConnector->SetValues({{Item::sPort, holder.serverPort()}});
        MessageCapture capture;
        QVERIFY(!pConnector->Init());
        QVERIFY(!pConnector->IsConnected());
        QTcpServer second;
        // A second listen on the same port reproduces the error text the connector is expected to
        // have logged.
        QVERIFY(!second.listen(QHostAddress::LocalHost, holder.serverPort()));
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {second.errorString(), "127.0.0.1", QString::number(holder.serverPort()), "srv"}),
                 1);
    }

    void CloseDropsEveryClientAndStopsListening()
    {
        const auto pConnector = MakeServer(2);
        QVERIFY(pConnector->Open());
        QTcpSocket client;
        QSignalSpy clientDisconnected(&client, &QTcpSocket::disconnected);
        client.connectToHost(QHostAddress::LocalHost, ServerPort(*pConnector));
        QVERIFY(client.waitForConnected());
        QTRY_COMPARE(pConnector->GetSocketIdList().size(), 1);

        // Close takes effect on the connector's side at once, so the checks below need no waiting;
        // only the client's own view of the disconnect does.
        pConnector->Close();
        QVERIFY(!pConnector->IsConnected());
        QVERIFY(pConnector->GetSocketIdList().isEmpty());
        QVERIFY(clientDisconnected.wait());
    }

    void CopyingWarnsOnlyWhenTheSourceListens()
    {
        const auto pSource = MakeServer(1);
        {
            MessageCapture capture;
            // A copy of a connector that is not listening is made silently.
            TcpServerConnector copy(pSource);
            QCOMPARE(capture.Messages().size(), 0);
        }
        QVERIFY(pSource->Open());
        MessageCapture capture;
        TcpServerConnector copy(pSource);
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Creating a Device with a Connector that is already in use", "srv"}),
                 1);
        // The copy takes over the source's attributes but never its listener.
        QVERIFY(!copy.IsConnected());
        QCOMPARE(copy.GetAttributes()->GetMap(), pSource->GetAttributes()->GetMap());
    }
};

QTEST_GUILESS_MAIN(TcpServerConnectorTest)
#include "tst_tcp_server_connector.moc"
