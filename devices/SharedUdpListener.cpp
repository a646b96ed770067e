/*
 * Open binds the socket, wires readyRead, keeps the multicast membership and marks the route table
 * open. Close undoes these steps in reverse order. OnReadyRead passes each datagram straight to
 * the route table, which connectors reach through GetRoutes.
 */
#include "devices/SharedUdpListener.h"

#include "core/Utils.h"
#include "devices/SocketTransfer.h"
#include "devices/UdpConnector.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace VRN
{

SharedUdpListener::SharedUdpListener(quint16 wPort, const QString& sMulticastGroup,
                                     UdpRouteTable::RouteKey_f routeKey, QObject* pParent)
    : QObject(pParent),
      m_wPort(wPort),
      m_Group(sMulticastGroup),
      m_sGroup(sMulticastGroup),
      m_pSocket(new QUdpSocket(this)),
      m_pRoutes(UdpRouteTable::Ptr_t::create(std::move(routeKey))),
      m_Membership(*m_pSocket, {UdpConnector::s_sSuccessfullyJoinedMulticastGroup,
                                UdpConnector::s_sSuccessfullyJoinedMulticastGroup,
                                UdpConnector::s_sFailedToJoinMulticastGroup})
{
}

SharedUdpListener::~SharedUdpListener()
{
    Close();
}

bool SharedUdpListener::Open()
{
    if (IsOpen())
    {
        return true;
    }
    // ShareAddress with ReuseAddressHint lets other sockets bind the same port as well.
    if (!m_pSocket->bind(QHostAddress(QHostAddress::AnyIPv4), m_wPort,
                         QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
    {
        Utils::LogWarning({UdpConnector::s_sFailedToBoundUdpListener, m_pSocket->errorString(), QString(),
                           QString::number(m_wPort), m_sGroup});
        return false;
    }
    connect(m_pSocket, &QUdpSocket::readyRead, this, &SharedUdpListener::OnReadyRead);
    // An unparsable group is only logged: the socket stays bound, Open still returns true and Keep
    // is handed the null address.
    if (m_Group.isNull())
    {
        Utils::LogDebug({UdpConnector::s_sInvalidMulticastGroup, m_sGroup});
    }
    m_Membership.Keep(m_Group);
    m_pRoutes->SetOpen(true);
    return true;
}

void SharedUdpListener::RefreshGroup()
{
    m_Membership.Refresh();
}

void SharedUdpListener::Close()
{
    if (!IsOpen())
    {
        return;
    }
    m_pRoutes->SetOpen(false);
    m_Membership.Leave();
    SocketTransfer::Abort(*m_pSocket);
}

bool SharedUdpListener::IsOpen() const
{
    // A socket aborted by Close returns to the unconnected state, so a later Open binds again.
    return m_pSocket->state() == QAbstractSocket::BoundState;
}

UdpRouteTable::Ptr_t SharedUdpListener::GetRoutes() const
{
    return m_pRoutes;
}

void SharedUdpListener::OnReadyRead()
{
    // Every datagram waiting is taken at once: the socket signals again only for later ones.
    while (m_pSocket->hasPendingDatagrams())
    {
        m_pRoutes->Deliver(m_pSocket->receiveDatagram());
    }
}

} // namespace VRN
