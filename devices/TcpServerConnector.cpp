/*
 * Init reads ip, port and maxConnections and starts listening. Each new connection is either kept
 * or, past the limit, aborted at once. Kept sockets raise IncomingData and IncomingTcpData, and
 * are swept from m_Sockets when one disconnects and before each acceptance. Reads and writes find
 * their socket by rebuilding each kept socket's id. Close aborts every socket and removes the
 * server's connections, so only Init makes it listen again.
 */
#include "devices/TcpServerConnector.h"

#include "core/Utils.h"
#include "devices/SocketTransfer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace VRN
{

TcpServerConnector::TcpServerConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(Attributes::Item::Protocol::sTcpServer), sId),
      m_pServer(new QTcpServer(this))
{
    TcpServerConnector::BuildDefaultAttributes();
}

TcpServerConnector::TcpServerConnector(const Connector::Ptr_t& pOther)
    : Connector(pOther->GetAttributes()), m_pServer(new QTcpServer(this))
{
    WarnIfInUse(pOther);
}

TcpServerConnector::~TcpServerConnector() = default;

void TcpServerConnector::BuildDefaultAttributes() const
{
    const ConnectorAttributes::Ptr_t pAttributes = GetAttributes();
    pAttributes->AddProperty(Attributes::Item::sIp, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sPort, AttributeItem::UnsignedInteger);
    pAttributes->AddProperty(Attributes::Item::sMaxConnections, AttributeItem::UnsignedInteger);
}

bool TcpServerConnector::IsConnected() const
{
    return m_pServer->isListening();
}

bool TcpServerConnector::Open()
{
    return IsConnected() || Init();
}

uint8_t TcpServerConnector::GetMaxConnections() const
{
    // Truncated to eight bits: a setting of 300 becomes 44, and 256 becomes 0, which makes
    // OnNewConnection reject every socket.
    return static_cast<uint8_t>(GetValue(Attributes::Item::sMaxConnections).toUInt());
}

bool TcpServerConnector::Init()
{
    if (!HasProtocol(Attributes::Item::Protocol::sTcpServer))
    {
        return false;
    }
    const QString sIp = GetValue(Attributes::Item::sIp).toString();
    // An empty ip listens on every IPv4 interface.
    const QHostAddress address = sIp.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(sIp);
    // Cast to 16 bits, so a port of 70000 listens on 4464.
    const auto wPort = static_cast<quint16>(GetValue(Attributes::Item::sPort).toInt());
    // The server must take a connection over the limit to be able to close it; left pending
    // it would sit accepted by the system and never answered.
    m_pServer->setMaxPendingConnections(std::max<int>(GetMaxConnections(), 1));
    if (!m_pServer->listen(address, wPort))
    {
        Utils::LogWarning({m_pServer->errorString(), sIp, QString::number(wPort), GetId()});
        return false;
    }
    // Close removes this connection, so each reopening makes it again; UniqueConnection keeps a
    // repeated Init from running OnNewConnection twice per connection.
    connect(m_pServer, &QTcpServer::newConnection, this, &TcpServerConnector::OnNewConnection, Qt::UniqueConnection);
    return true;
}

void TcpServerConnector::OnNewConnection()
{
    QTcpSocket* pSocket = m_pServer->nextPendingConnection();
    if (pSocket == nullptr)
    {
        return;
    }
    // Sockets dropped since the last sweep are removed first so they don't count against the
    // limit.
    ClearDisconnectedSockets();
    // With a limit of 2 and two open sockets, a third is aborted and deleted at once and never
    // added.
    if (m_Sockets.size() >= GetMaxConnections())
    {
        DisconnectSockets({pSocket});
        return;
    }
    connect(pSocket, &QTcpSocket::disconnected, this, &TcpServerConnector::OnDisconnection);
    connect(pSocket, &QTcpSocket::readyRead, this, &Connector::IncomingData);
    // Slots run in connection order: IncomingData first, then OnReadyRead, which adds the socket
    // id.
    connect(pSocket, &QTcpSocket::readyRead, this, &TcpServerConnector::OnReadyRead);
    m_Sockets.append(pSocket);
}

void TcpServerConnector::OnReadyRead()
{
    // The socket comes from sender(), so this slot does nothing unless a socket's signal invoked
    // it.
    const auto* pSocket = qobject_cast<const QTcpSocket*>(sender());
    if (pSocket == nullptr)
    {
        return;
    }
    const QString sSocketId = GetSocketId(pSocket);
    if (!sSocketId.isEmpty())
    {
        Q_EMIT IncomingTcpData(sSocketId);
    }
}

void TcpServerConnector::OnDisconnection()
{
    // The socket that emitted disconnected is no longer open, so the sweep removes and deletes it
    // together with any other closed one.
    ClearDisconnectedSockets();
}

void TcpServerConnector::ClearDisconnectedSockets()
{
    QList<QTcpSocket*> removed;
    // stable_partition keeps the open sockets at the front in their order; the closed ones end up
    // from itEnd on.
    const auto itEnd = std::stable_partition(m_Sockets.begin(), m_Sockets.end(),
                                             [this](const QTcpSocket* pSocket) { return IsSocketConnected(pSocket); });
    std::copy(itEnd, m_Sockets.end(), std::back_inserter(removed));
    m_Sockets.erase(itEnd, m_Sockets.end());
    DisconnectSockets(removed);
}

void TcpServerConnector::DisconnectSockets(const QList<QTcpSocket*>& sockets)
{
    for (QTcpSocket* pSocket : sockets)
    {
        if (pSocket == nullptr)
        {
            continue;
        }
        // Abort first removes every signal connection, so a rejected or stale socket fires no slot
        // while it waits for deletion.
        SocketTransfer::Abort(*pSocket);
        pSocket->deleteLater();
    }
}

void TcpServerConnector::Close()
{
    for (QTcpSocket* pSocket : qAsConst(m_Sockets))
    {
        if (pSocket != nullptr)
        {
            // Sockets are aborted here but not deleted; nextPendingConnection made them children
            // of the QTcpServer.
            SocketTransfer::Abort(*pSocket);
        }
    }
    m_Sockets.clear();
    // Also drops newConnection, which Init connects again.
    m_pServer->disconnect();
    m_pServer->close();
}

QString TcpServerConnector::GetSocketId(const QTcpSocket* pSocket) const
{
    if (pSocket == nullptr)
    {
        return {};
    }
    return Utils::QConcat(GetId(), VRN::Attributes::sIdSeparator, pSocket->peerAddress().toString(),
                          VRN::Attributes::sIdSeparator, QString::number(pSocket->peerPort()));
}

QStringList TcpServerConnector::GetSocketIdList() const
{
    QStringList ids;
    for (const QTcpSocket* pSocket : m_Sockets)
    {
        ids.append(GetSocketId(pSocket));
    }
    return ids;
}

bool TcpServerConnector::IsSocketConnected(const QTcpSocket* pSocket) const
{
    return SocketTransfer::IsOpen(pSocket);
}

QTcpSocket* TcpServerConnector::FindSocket(const QString& sTcpSocketId) const
{
    if (sTcpSocketId.isEmpty())
    {
        return nullptr;
    }
    const auto it = std::find_if(m_Sockets.cbegin(), m_Sockets.cend(),
                                 [&](const QTcpSocket* pSocket) { return GetSocketId(pSocket) == sTcpSocketId; });
    return it == m_Sockets.cend() ? nullptr : *it;
}

bool TcpServerConnector::Write(const QByteArray&) const
{
    Utils::LogWarning({s_sFailedToWriteNoSocketId, GetId()});
    return false;
}

bool TcpServerConnector::Read(QByteArray&) const
{
    Utils::LogWarning({s_sFailedToReadNoSocketId, GetId()});
    return false;
}

bool TcpServerConnector::Write(const QString& sTcpSocketId, const QByteArray& bytes) const
{
    QTcpSocket* pSocket = FindSocket(sTcpSocketId);
    return pSocket != nullptr && SocketWrite(pSocket, bytes);
}

bool TcpServerConnector::Read(const QString& sTcpSocketId, QByteArray& bytes) const
{
    QTcpSocket* pSocket = FindSocket(sTcpSocketId);
    return pSocket != nullptr && SocketRead(pSocket, bytes);
}

bool TcpServerConnector::SocketWrite(QTcpSocket* pSocket, const QByteArray& bytes) const
{
    if (!IsSocketConnected(pSocket))
    {
        Utils::LogWarning({s_sFailedToWrite, GetSocketId(pSocket)});
        return false;
    }
    if (!SocketTransfer::WriteAll(*pSocket, bytes))
    {
        Utils::LogWarning({s_sIncompleteWrite, GetId()});
        return false;
    }
    return true;
}

bool TcpServerConnector::SocketRead(QTcpSocket* pSocket, QByteArray& bytes) const
{
    if (!IsSocketConnected(pSocket))
    {
        Utils::LogWarning({s_sFailedToRead, GetSocketId(pSocket)});
        return false;
    }
    if (!SocketTransfer::ReadAvailable(*pSocket, bytes))
    {
        Utils::LogWarning({s_sIncompleteRead, GetSocketId(pSocket)});
        // A short read still succeeds when some bytes came: with 10 announced and 6 read, bytes
        // holds 6 and the result is true; with none read it is false.
        return !bytes.isEmpty();
    }
    return true;
}

} // namespace VRN
