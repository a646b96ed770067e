/*
 * Open reuses a live socket or runs Init, which aborts any leftover attempt and connects
 * synchronously. Init then turns on keep-alive and wires readyRead and disconnected to the
 * connector's signals. Write and Read check the connection and go through SocketTransfer. Close
 * aborts the socket, which also removes those signal connections, so Init makes them again.
 */
#include "devices/TcpSocketConnector.h"

#include "core/Utils.h"
#include "devices/SocketTransfer.h"

#include <QTcpSocket>

namespace VRN
{

TcpSocketConnector::TcpSocketConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(Attributes::Item::Protocol::sTcp), sId),
      m_pSocket(new QTcpSocket(this))
{
    TcpSocketConnector::BuildDefaultAttributes();
}

TcpSocketConnector::TcpSocketConnector(const Connector::Ptr_t& pOther)
    : Connector(pOther->GetAttributes()), m_pSocket(new QTcpSocket(this))
{
    WarnIfInUse(pOther);
}

TcpSocketConnector::~TcpSocketConnector() = default;

void TcpSocketConnector::BuildDefaultAttributes() const
{
    GetAttributes()->AddProperty(Attributes::Item::sIp, AttributeItem::String);
    GetAttributes()->AddProperty(Attributes::Item::sPort, AttributeItem::UnsignedInteger);
}

bool TcpSocketConnector::IsConnected() const
{
    return SocketTransfer::IsOpen(m_pSocket);
}

bool TcpSocketConnector::Open()
{
    return IsConnected() || Init();
}

bool TcpSocketConnector::Init()
{
    if (!HasProtocol(Attributes::Item::Protocol::sTcp))
    {
        return false;
    }
    const QString sIp = GetValue(Attributes::Item::sIp).toString();
    // Cast to 16 bits, so a port of 65537 connects to port 1.
    const auto wPort = static_cast<quint16>(GetValue(Attributes::Item::sPort).toInt());
    // A connect that failed earlier may have left the socket half way.
    if (m_pSocket->state() != QAbstractSocket::UnconnectedState)
    {
        SocketTransfer::Abort(*m_pSocket);
    }
    m_pSocket->connectToHost(sIp, wPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!m_pSocket->waitForConnected(s_nConnectTimeout))
    {
        Utils::LogWarning({s_sFailedToInitialize, m_pSocket->errorString(), GetId()});
        return false;
    }
    // The option needs the native socket, which exists only once the connection is made.
    m_pSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // When the previous link dropped on its own, its connections still exist; UniqueConnection
    // keeps them from being made twice.
    connect(m_pSocket, &QTcpSocket::readyRead, this, &Connector::IncomingData, Qt::UniqueConnection);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &Connector::Disconnected, Qt::UniqueConnection);
    return true;
}

void TcpSocketConnector::Close()
{
    SocketTransfer::Abort(*m_pSocket);
}

bool TcpSocketConnector::Write(const QByteArray& bytes) const
{
    if (!IsConnected())
    {
        // Write failures are logged at debug level, read failures as warnings.
        Utils::LogDebug({s_sFailedToWrite, GetId()});
        return false;
    }
    if (!SocketTransfer::WriteAll(*m_pSocket, bytes))
    {
        Utils::LogDebug({s_sIncompleteWrite, GetId()});
        return false;
    }
    return true;
}

bool TcpSocketConnector::Read(QByteArray& bytes) const
{
    if (!IsConnected())
    {
        Utils::LogWarning({s_sFailedToRead, GetId()});
        return false;
    }
    if (!SocketTransfer::ReadAvailable(*m_pSocket, bytes))
    {
        Utils::LogWarning({s_sIncompleteRead, GetId()});
        // With 8 bytes announced and none delivered the result is false; any partial read returns
        // true with what arrived.
        return !bytes.isEmpty();
    }
    return true;
}

} // namespace VRN
