#pragma once

#include "devices/MulticastMembership.h"
#include "devices/UdpRouteTable.h"

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

namespace VRN
{

// One listening socket for many UDP connectors: bound to a port, joined to a multicast group on
// every multicast-capable interface, it reads each datagram once and hands it through its
// route table to the connectors it belongs to. It takes only the datagrams of the interfaces it
// joined, so its membership follows the interfaces (that come, come back or change address) at
// each RefreshGroup, which the owner calls periodically. Lives in the thread of its owner;
// closing it (or destroying it) leaves the group.
class SharedUdpListener : public QObject
{
    Q_OBJECT

public:
    SharedUdpListener(quint16 wPort, const QString& sMulticastGroup, UdpRouteTable::RouteKey_f routeKey,
                      QObject* pParent = nullptr);
    ~SharedUdpListener() override;

    // Binds and joins the group; true when bound (also when already open).
    bool Open();
    // Brings the group membership up to date with the interfaces.
    void RefreshGroup();
    void Close();
    bool IsOpen() const;
    UdpRouteTable::Ptr_t GetRoutes() const;

private:
    void OnReadyRead();

    const quint16 m_wPort;
    const QHostAddress m_Group;
    const QString m_sGroup;
    QUdpSocket* m_pSocket;
    UdpRouteTable::Ptr_t m_pRoutes;
    MulticastMembership m_Membership;
};

} // namespace VRN
