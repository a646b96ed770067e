/*
 * Routes the datagrams of one shared listener to the connectors that take them. Connectors attach
 * by the peer address they accept and their route key, and Expect records keys of peers found
 * behind an address but not attached yet. Deliver, called for each received datagram, posts it to
 * the any-sender connectors and then, for an IPv4 sender, chooses among that address's connectors
 * by the key that RouteKey_f reads from the bytes. All state sits behind one mutex; SetOpen(false)
 * empties it, and Attach refuses until the table is opened again.
 */
#include "devices/UdpRouteTable.h"

#include "devices/UdpConnector.h"

#include <QNetworkDatagram>

namespace VRN
{

namespace
{

bool AcceptsAnySender(const QHostAddress& peer)
{
    return peer.isNull() || peer == QHostAddress(QHostAddress::Broadcast) || peer.isMulticast() ||
           peer.protocol() != QAbstractSocket::IPv4Protocol;
}

} // namespace

UdpRouteTable::UdpRouteTable(RouteKey_f routeKey) : m_RouteKey(std::move(routeKey))
{
}

void UdpRouteTable::SetOpen(bool fOpen)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_fOpen = fOpen;
    if (!fOpen)
    {
        m_ByAddress.clear();
        m_ExpectedKeys.clear();
        m_AnySender.clear();
    }
}

bool UdpRouteTable::Attach(UdpConnector* pConnector, const QHostAddress& peer, quint32 dwRouteKey)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_fOpen)
    {
        return false;
    }
    const Route_t route{pConnector, dwRouteKey};
    if (AcceptsAnySender(peer))
    {
        m_AnySender.append(route);
        return true;
    }
    m_ByAddress[peer.toIPv4Address()].append(route);
    // The attached connector's own key counts as expected too, so its datagrams are never mistaken
    // for those of an unrouted neighbour.
    m_ExpectedKeys[peer.toIPv4Address()].insert(dwRouteKey);
    return true;
}

void UdpRouteTable::Expect(const QHostAddress& peer, quint32 dwRouteKey)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // Any-sender peers are never keyed by address, so there is nothing to expect for them.
    if (!m_fOpen || AcceptsAnySender(peer))
    {
        return;
    }
    m_ExpectedKeys[peer.toIPv4Address()].insert(dwRouteKey);
}

void UdpRouteTable::Detach(UdpConnector* pConnector)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // Stops at the first list that held the connector; an address entry left empty is erased,
    // while its expected keys stay until the table closes.
    if (Remove(m_AnySender, pConnector))
    {
        return;
    }
    for (auto it = m_ByAddress.begin(); it != m_ByAddress.end(); ++it)
    {
        if (Remove(it.value(), pConnector))
        {
            if (it.value().isEmpty())
            {
                // The loop returns right after erasing, so the invalidated iterator is not
                // advanced.
                m_ByAddress.erase(it);
            }
            return;
        }
    }
}

void UdpRouteTable::Deliver(const QNetworkDatagram& datagram) const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // Any-sender connectors get the datagram whatever its sender, before the address lookup.
    for (const Route_t& route : m_AnySender)
    {
        Post(route.pConnector, datagram);
    }
    const QHostAddress sender = datagram.senderAddress();
    bool fIsIpv4 = false;
    const quint32 dwSender = sender.toIPv4Address(&fIsIpv4);
    // A non-IPv4 sender can only be served by the any-sender list above.
    if (!fIsIpv4)
    {
        return;
    }
    const auto it = m_ByAddress.constFind(dwSender);
    if (it != m_ByAddress.cend())
    {
        DeliverAmong(it.value(), m_ExpectedKeys.value(dwSender), datagram);
    }
}

void UdpRouteTable::DeliverAmong(const Routes_t& routes, const QSet<quint32>& expected,
                                 const QNetworkDatagram& datagram) const
{
    quint32 dwKey = 0;
    // With no key function, or no key in the datagram, fHasKey stays false and the loop below
    // posts to every connector of the address.
    const bool fHasKey = m_RouteKey && m_RouteKey(datagram.data(), dwKey);
    // With one connector keyed 7 and expected keys {7, 12}: key 7 reaches it through the loop, key
    // 12 reaches no one, and key 5 reaches it here as the address's only connector; with two
    // connectors attached, key 5 reaches neither.
    if (fHasKey && !expected.contains(dwKey))
    {
        if (routes.size() == 1)
        {
            Post(routes.first().pConnector, datagram);
        }
        return;
    }
    for (const Route_t& route : routes)
    {
        if (!fHasKey || route.dwKey == dwKey)
        {
            Post(route.pConnector, datagram);
        }
    }
}

void UdpRouteTable::Post(UdpConnector* pConnector, const QNetworkDatagram& datagram)
{
    // Queued even within one thread: what the connector's reader does with the datagram may
    // close the connector, which detaches it here.
    QMetaObject::invokeMethod(
        pConnector, [pConnector, datagram]() { pConnector->OnSharedDatagram(datagram); }, Qt::QueuedConnection);
}

bool UdpRouteTable::Remove(Routes_t& routes, const UdpConnector* pConnector)
{
    const auto nBefore = routes.size();
    // Reports removal by comparing the list's size before and after removeIf.
    routes.removeIf([pConnector](const Route_t& route) { return route.pConnector == pConnector; });
    return routes.size() != nBefore;
}

} // namespace VRN
