#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QSharedPointer>

#include <functional>
#include <mutex>

class QNetworkDatagram;

namespace VRN
{

class UdpConnector;

// The connectors that take their datagrams from one shared listener, by the address of the
// peer each accepts. A datagram goes to those that accept any sender, and among the connectors
// of its sender's address by its route key, read before anything else of it is parsed. The key
// only tells apart peers that share one address: a datagram whose key names a connector of its
// address goes to that connector alone; one whose key names another peer found behind that
// address goes to no one (that peer is not routed yet, still being set up, and must not reach a
// neighbour); any other datagram goes to the connector of its address when there is exactly
// one, as peers may write another value there than the key they were found by. A datagram
// without a key goes to every connector of its address.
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
    // A peer found behind the address with this key, routed or not; remembered while the table
    // is open.
    void Expect(const QHostAddress& peer, quint32 dwRouteKey);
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
    void DeliverAmong(const Routes_t& routes, const QSet<quint32>& expected, const QNetworkDatagram& datagram) const;
    static bool Remove(Routes_t& routes, const UdpConnector* pConnector);

    const RouteKey_f m_RouteKey;
    mutable std::mutex m_Lock;
    bool m_fOpen = false;
    // By the peer's IPv4 address.
    QHash<quint32, Routes_t> m_ByAddress;
    QHash<quint32, QSet<quint32>> m_ExpectedKeys;
    Routes_t m_AnySender;
};

} // namespace VRN
