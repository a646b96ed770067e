#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSharedPointer>

#include <functional>
#include <mutex>

class QNetworkDatagram;

namespace VRN
{

class UdpConnector;

// The connectors that take their datagrams from one shared listener, by the address of the
// peer each accepts. A datagram goes to those that accept any sender, and among the connectors
// of its sender's address to the one its route key names, read before anything else of it is
// parsed: a peer behind that address that is not routed yet (found, still being set up) must
// not reach a neighbour. A datagram without a key goes to every connector of its address.
// Connectors attach and detach on their own threads while the listener delivers on its
// thread, so every call is locked; each datagram reaches its connector queued, in the
// connector's thread.
class UdpRouteTable
{
public:
    using Ptr_t = QSharedPointer<UdpRouteTable>;
    // Reads the route key of a datagram; false when it carries none.
    using RouteKey_f = std::function<bool(const QByteArray& datagram, quint32& dwKey)>;

    explicit UdpRouteTable(RouteKey_f routeKey);

    // The listener opens and closes the table with its socket; no connector attaches to a
    // closed table, and closing detaches every connector.
    void SetOpen(bool fOpen);
    // False when the listener is not open. A null, broadcast or multicast peer accepts any sender.
    bool Attach(UdpConnector* pConnector, const QHostAddress& peer, quint32 dwRouteKey);
    void Detach(UdpConnector* pConnector);
    void Deliver(const QNetworkDatagram& datagram) const;

private:
    struct Route_t
    {
        UdpConnector* pConnector = nullptr;
        quint32 dwKey = 0;
    };
    using Routes_t = QList<Route_t>;

    static void Post(UdpConnector* pConnector, const QNetworkDatagram& datagram);
    void DeliverAmong(const Routes_t& routes, const QNetworkDatagram& datagram) const;
    static bool Remove(Routes_t& routes, const UdpConnector* pConnector);

    const RouteKey_f m_RouteKey;
    mutable std::mutex m_Lock;
    bool m_fOpen = false;
    // By the peer's IPv4 address.
    QHash<quint32, Routes_t> m_ByAddress;
    Routes_t m_AnySender;
};

} // namespace VRN
