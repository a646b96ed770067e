#include "devices/MulticastMembership.h"

#include "core/Utils.h"

#include <QFile>
#include <QSet>
#include <QUdpSocket>
#include <QtEndian>

#include <optional>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace VRN
{

namespace
{

// The interfaces a socket can be a member on: multicast-capable, with an IPv4 address to join
// through.
QList<QNetworkInterface> JoinableInterfaces()
{
    QList<QNetworkInterface> result;
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        if (networkInterface.flags().testFlag(QNetworkInterface::CanMulticast) &&
            !Utils::GetLocalIpAddress(networkInterface).isNull())
        {
            result.append(networkInterface);
        }
    }
    return result;
}

bool HasChanged(const QNetworkInterface& joined, const QHostAddress& joinedAddress,
                const QNetworkInterface& networkInterface)
{
    return joined.name() != networkInterface.name() ||
           joinedAddress != Utils::GetLocalIpAddress(networkInterface);
}

// The indexes of the interfaces on which the system holds the group for any socket; nothing where
// the system does not tell. Linux lists them in /proc/net/igmp: a line per interface that begins
// with its index, then an indented line per group, whose address is printed as the hexadecimal
// number that its bytes in network order make in the host's order.
std::optional<QSet<int>> InterfacesHoldingGroup(const QHostAddress& group)
{
#ifdef Q_OS_LINUX
    QFile igmp(QStringLiteral("/proc/net/igmp"));
    if (group.protocol() != QAbstractSocket::IPv4Protocol || !igmp.open(QIODevice::ReadOnly))
    {
        return std::nullopt;
    }
    const quint32 dwGroup = qToBigEndian(group.toIPv4Address());
    QSet<int> result;
    int nIndex = -1;
    const QList<QByteArray> lines = igmp.readAll().split('\n');
    for (const QByteArray& line : lines)
    {
        const QByteArray sFirst = line.simplified().split(' ').constFirst();
        bool fOk = false;
        if (!line.startsWith('\t') && !line.startsWith(' '))
        {
            const int nLineIndex = sFirst.toInt(&fOk);
            nIndex = fOk ? nLineIndex : -1;
            continue;
        }
        if (nIndex >= 0 && sFirst.toUInt(&fOk, 16) == dwGroup && fOk)
        {
            result.insert(nIndex);
        }
    }
    return result;
#else
    Q_UNUSED(group);
    return std::nullopt;
#endif
}

// By default Linux also hands a socket bound to any address the groups that other sockets of the
// host joined, which would hide a missing join.
void ReceiveJoinedGroupsOnly(QUdpSocket& socket)
{
#ifdef IP_MULTICAST_ALL
    const int nOff = 0;
    ::setsockopt(static_cast<int>(socket.socketDescriptor()), IPPROTO_IP, IP_MULTICAST_ALL, &nOff, sizeof(nOff));
#else
    Q_UNUSED(socket);
#endif
}

} // namespace

MulticastMembership::MulticastMembership(QUdpSocket& socket, Messages_t messages)
    : m_Socket(socket), m_Messages(std::move(messages))
{
}

void MulticastMembership::Keep(const QHostAddress& group)
{
    Leave();
    if (group.isNull() || m_Socket.state() != QAbstractSocket::BoundState)
    {
        return;
    }
    m_Group = group;
    ReceiveJoinedGroupsOnly(m_Socket);
    const QList<QNetworkInterface> interfaces = JoinableInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        Join(networkInterface, Join_e::Starting);
    }
}

void MulticastMembership::Refresh()
{
    if (m_Group.isNull() || m_Socket.state() != QAbstractSocket::BoundState)
    {
        return;
    }
    const QList<QNetworkInterface> interfaces = JoinableInterfaces();
    ForgetGone(interfaces);
    const std::optional<QSet<int>> holding = InterfacesHoldingGroup(m_Group);
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        const int nIndex = networkInterface.index();
        const auto it = m_Members.constFind(nIndex);
        if (it == m_Members.cend() || HasChanged(it->networkInterface, it->address, networkInterface) ||
            (it->fJoined && holding && !holding->contains(nIndex)))
        {
            Join(networkInterface, Join_e::NewState);
        }
        else if (!it->fJoined)
        {
            Join(networkInterface, Join_e::Retry);
        }
    }
}

void MulticastMembership::ForgetGone(const QList<QNetworkInterface>& interfaces)
{
    QSet<int> present;
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        present.insert(networkInterface.index());
    }
    // Before any join: the former address that names a gone interface may belong to a newcomer,
    // whose new membership leaving by it would drop.
    for (auto it = m_Members.begin(); it != m_Members.end();)
    {
        if (present.contains(it.key()))
        {
            ++it;
            continue;
        }
        if (it->fJoined)
        {
            m_Socket.leaveMulticastGroup(m_Group, it->networkInterface);
        }
        it = m_Members.erase(it);
    }
}

void MulticastMembership::Join(const QNetworkInterface& networkInterface, Join_e join)
{
    // Whatever the socket still holds on this index, of the interface's former life or address,
    // goes first: the system refuses a second membership on one index. Nothing held, nothing left.
    m_Socket.leaveMulticastGroup(m_Group, networkInterface);
    const bool fJoined = m_Socket.joinMulticastGroup(m_Group, networkInterface);
    LogJoin(networkInterface, fJoined, join);
    m_Members.insert(networkInterface.index(),
                     Member_t{networkInterface, Utils::GetLocalIpAddress(networkInterface), fJoined});
}

void MulticastMembership::LogJoin(const QNetworkInterface& networkInterface, bool fJoined, Join_e join) const
{
    if (!fJoined)
    {
        if (join != Join_e::Retry)
        {
            Utils::LogDebug({m_Messages.sFailedToJoin, networkInterface.humanReadableName(), m_Group.toString(),
                             QString::number(m_Socket.error())});
        }
        return;
    }
    const QString& sText = join == Join_e::Starting ? m_Messages.sJoined : m_Messages.sJoinedLater;
    if (!sText.isEmpty())
    {
        Utils::LogDebug({sText, networkInterface.humanReadableName(), m_Group.toString()});
    }
}

void MulticastMembership::Leave()
{
    if (!m_Group.isNull() && m_Socket.state() == QAbstractSocket::BoundState)
    {
        // An interface still there is named as it is now, one that is gone as it was.
        QHash<int, QNetworkInterface> present;
        const QList<QNetworkInterface> interfaces = JoinableInterfaces();
        for (const QNetworkInterface& networkInterface : interfaces)
        {
            present.insert(networkInterface.index(), networkInterface);
        }
        for (auto it = m_Members.cbegin(); it != m_Members.cend(); ++it)
        {
            if (it->fJoined)
            {
                m_Socket.leaveMulticastGroup(m_Group, present.value(it.key(), it->networkInterface));
            }
        }
    }
    m_Members.clear();
    m_Group = QHostAddress();
}

} // namespace VRN
