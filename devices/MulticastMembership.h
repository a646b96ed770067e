#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

class QUdpSocket;

namespace VRN
{

// Keeps one bound UDP socket in one multicast group on every multicast-capable interface that
// has an IPv4 address, for as long as interfaces come and go. The socket takes only the groups
// it joined itself, on the interfaces it joined them on, as on the target platform.
//
// Refresh, called on the owner's tick, joins the interfaces that came, forgets (and leaves) those
// that are gone, and joins again those that came back or changed their address. An interface
// that went away and came back under the same index between two refreshes is recognised by the
// system no longer holding the group on it (where the system tells, as Linux does). Every join leaves first, its error ignored: a
// membership of the interface's former life makes the system refuse the new one. A join that
// fails is tried again at each refresh but logged once, until the interface's state changes.
// Leave drops every membership; the owner calls it before it closes the socket.
class MulticastMembership
{
public:
    // What the owner logs, each with the interface's name and the group.
    struct Messages_t
    {
        // A successful join while Keep starts; empty joins silently.
        QString sJoined;
        // A successful join at a refresh.
        QString sJoinedLater;
        // A failed join, with the socket's error number as well.
        QString sFailedToJoin;
    };

    MulticastMembership(QUdpSocket& socket, Messages_t messages);

    // Starts keeping the bound socket in the group and joins it on every interface now; a null
    // group keeps none.
    void Keep(const QHostAddress& group);
    void Refresh();
    // Leaves the group on every interface and stops keeping it; the socket must still be bound.
    void Leave();

private:
    struct Member_t
    {
        // The interface as it was when joined: once gone, only its former address names it.
        QNetworkInterface networkInterface;
        QHostAddress address;
        bool fJoined = false;
    };

    enum class Join_e
    {
        Starting,
        NewState,
        Retry,
    };

    void ForgetGone(const QList<QNetworkInterface>& interfaces);
    void Join(const QNetworkInterface& networkInterface, Join_e join);
    void LogJoin(const QNetworkInterface& networkInterface, bool fJoined, Join_e join) const;

    QUdpSocket& m_Socket;
    const Messages_t m_Messages;
    QHostAddress m_Group;
    // By interface index.
    QHash<int, Member_t> m_Members;
};

} // namespace VRN
