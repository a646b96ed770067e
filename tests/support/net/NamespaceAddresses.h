#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace VRN::Test
{

// Addresses and interfaces added to the private network namespace, for peers that send from
// addresses or interfaces of their own. Only inside the namespace of tools/netns-run.
class NamespaceAddresses
{
public:
    // 192.168.0.101 onwards: nCount addresses in the subnet of the pair's first end.
    static QList<QHostAddress> Range(int nCount);
    // Adds each address with a /24 prefix (an address already there stays); true when all are there.
    static bool Add(const QString& sInterface, const QList<QHostAddress>& addresses);
    // Adds a veth pair, each end up with its address (/24); true when both are up.
    static bool AddInterfacePair(const QString& sFirst, const QHostAddress& first, const QString& sSecond,
                                 const QHostAddress& second);
    // Removes an interface (with its peer, for a veth pair).
    static bool RemoveInterface(const QString& sInterface);
    // Runs the commands through one "ip -batch"; true when all succeeded.
    static bool RunIp(const QStringList& commands);
};

} // namespace VRN::Test
