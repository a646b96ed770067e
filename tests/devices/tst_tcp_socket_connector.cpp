/*
 * Runs TcpSocketConnector against a QTcpServer on an ephemeral localhost port, set up afresh by
 * init before each test. The cases check several behaviours: Init connects with SO_KEEPALIVE set,
 * bytes flow both ways, and a peer's close raises Disconnected. Open leaves a live link alone, a
 * refused connection and a foreign protocol fail with logged messages, and Close silences the
 * signals until reopening. Copying warns only when the source is connected.
 */
#include "devices/TcpSocketConnector.h"
#include "devices/UdpConnector.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <sys/socket.h>

using VRN::TcpSocketConnector;
using Item = VRN::TcpSocketConnector::Attributes::Item;
using VRN::Test::MessageCapture;

namespace
{

QSharedPointer<TcpSocketConnector> MakeConnector(quint16 wPort)
{
    auto pConnector = QSharedPointer<TcpSocketConnector>::create(QStringLiteral("tcp-1"));
    pConnector->SetValues({{Item::sIp, QStringLiteral("127.0.0.1")}, {Item::sPort, wPort}});
    return pConnector;
}

// Reads SO_KEEPALIVE straight from the native descriptor with getsockopt; a failed call counts as
// not set.
bool HasKeepAlive(const QTcpSocket& socket)
{
    int nValue = 0;
    socklen_t nLength = sizeof(nValue);
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_KEEPALIVE, &nValue, &nLength) == 0 &&
           nValue != 0;
}

} // namespace

class TcpSocketConnectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new server per test keeps connections from one test out of the next.
        m_pServer.reset(new QTcpServer);
        QVERIFY(m_pServer->listen(QHostAddress::LocalHost, 0));
    }

    void ConnectsWithKeepAliveAndCarriesBytesBothWays()
    {
        const auto pConnector = MakeConnector(m_pServer->serverPort());
        QVERIFY(!pConnector->IsConnected());
        QVERIFY(pConnector->Init());
        QVERIFY(pConnector->IsConnected());
        const auto* pSocket = pConnector->findChild<QTcpSocket*>();
        QVERIFY(pSocket != nullptr && HasKeepAlive(*pSocket));
        // Init returns once connected, but the server may not have queued the accept yet.
        QTRY_VERIFY(m_pServer->hasPendingConnections());
        QTcpSocket* pPeer = m_pServer->nextPendingConnection();

        QVERIFY(pConnector->Write("to peer"));
        QTRY_COMPARE(pPeer->bytesAvailable(), qint64(7));
        QCOMPARE(pPeer->readAll(), QByteArray("to peer"));

        QSignalSpy incoming(pConnector.data(), &VRN::Connector::IncomingData);
        pPeer->write("from peer");
        QVERIFY(incoming.wait());
        QByteArray bytes;
        QVERIFY(pConnector->Read(bytes));
        QCOMPARE(bytes, QByteArray("from peer"));

        // A second Read after draining succeeds with an empty buffer, and writing nothing succeeds
        // too.
        QVERIFY(pConnector->Read(bytes));
        QVERIFY(bytes.isEmpty());
        QVERIFY(pConnector->Write(QByteArray()));

        QSignalSpy disconnected(pConnector.data(), &VRN::Connector::Disconnected);
        pPeer->disconnectFromHost();
        // The peer's close reaches the connector as Disconnected and clears IsConnected.
        QVERIFY(disconnected.wait());
        QVERIFY(!pConnector->IsConnected());
    }

    void OpenOnAConnectedLinkKeepsIt()
    {
        const auto pConnector = MakeConnector(m_pServer->serverPort());
        QVERIFY(pConnector->Open());
        QTRY_VERIFY(m_pServer->hasPendingConnections());
        m_pServer->nextPendingConnection();
        QVERIFY(pConnector->Open());
        // No pending connection shows that the second Open did not reconnect.
        QVERIFY(!m_pServer->waitForNewConnection(0));
        QVERIFY(pConnector->IsConnected());
    }

    void ARefusedConnectionFailsInitWithTheSocketError()
    {
        const quint16 wPort = m_pServer->serverPort();
        // Closing the server frees the port, so connecting to it is refused.
        m_pServer->close();
        const auto pConnector = MakeConnector(wPort);
        MessageCapture capture;
        QVERIFY(!pConnector->Init());
        QVERIFY(!pConnector->IsConnected());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to initialize TCP Socket connector", "Connection refused", "tcp-1"}),
                 1);

        QByteArray bytes("untouched");
        QVERIFY(!pConnector->Read(bytes));
        QVERIFY(!pConnector->Write("x"));
        // Read failures are logged as warnings, but write failures only at debug level.
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Failed to read from TCP Socket connector", "tcp-1"}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Failed to write to TCP Socket connector", "tcp-1"}), 1);

        // Once the peer listens again, the next Open connects.
        QVERIFY(m_pServer->listen(QHostAddress::LocalHost, wPort));
        QVERIFY(pConnector->Open());
    }

    void AnotherProtocolIsRefused()
    {
        const auto pUdp = QSharedPointer<VRN::UdpConnector>::create(QStringLiteral("udp-1"));
        // Built from a UdpConnector, the connector carries a protocol it does not handle, and Init
        // rejects it.
        TcpSocketConnector connector(pUdp);
        MessageCapture capture;
        QVERIFY(!connector.Init());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Invalid connector type", "udp-1"}), 1);
    }

    void AfterCloseNothingReachesTheReceivers()
    {
        const auto pConnector = MakeConnector(m_pServer->serverPort());
        QVERIFY(pConnector->Open());
        QTRY_VERIFY(m_pServer->hasPendingConnections());
        QTcpSocket* pPeer = m_pServer->nextPendingConnection();
        QSignalSpy incoming(pConnector.data(), &VRN::Connector::IncomingData);
        QSignalSpy disconnected(pConnector.data(), &VRN::Connector::Disconnected);

        pConnector->Close();
        QVERIFY(!pConnector->IsConnected());
        QTRY_COMPARE(pPeer->state(), QAbstractSocket::UnconnectedState);
        // Close emits neither IncomingData nor Disconnected, even though the peer sees the link go
        // down.
        QCOMPARE(incoming.size(), 0);
        QCOMPARE(disconnected.size(), 0);

        // Reopened, the link reports again.
        QVERIFY(pConnector->Open());
        QTRY_VERIFY(m_pServer->hasPendingConnections());
        m_pServer->nextPendingConnection()->write("again");
        QVERIFY(incoming.wait());
        // After reopening, one write from the peer yields exactly one IncomingData.
        QCOMPARE(incoming.size(), 1);
    }

    void CopyingWarnsOnlyWhenTheSourceIsConnected()
    {
        const auto pSource = MakeConnector(m_pServer->serverPort());
        {
            MessageCapture capture;
            TcpSocketConnector copy(pSource);
            QCOMPARE(capture.Messages().size(), 0);
            QCOMPARE(copy.GetAttributes()->GetMap(), pSource->GetAttributes()->GetMap());
        }
        QVERIFY(pSource->Open());
        MessageCapture capture;
        TcpSocketConnector copy(pSource);
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Creating a Device with a Connector that is already in use", "tcp-1"}),
                 1);
        // The copy gets the source's attributes but not its connection.
        QVERIFY(!copy.IsConnected());
    }

private:
    // Recreated by init for each test, on a port chosen by the system.
    QScopedPointer<QTcpServer> m_pServer;
};

QTEST_GUILESS_MAIN(TcpSocketConnectorTest)
#include "tst_tcp_socket_connector.moc"
