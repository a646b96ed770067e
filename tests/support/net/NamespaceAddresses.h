#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace VRN::Test
{

// Addresses added to an interface of the private network namespace, for peers that send from
// addresses of their own. Only inside the namespace of tools/netns-run.
class NamespaceAddresses
{
public:
    // 192.168.0.101 onwards: nCount addresses in the subnet of the pair's first end.
    static QList<QHostAddress> Range(int nCount);
    // Adds each address with a /24 prefix (an address already there stays); true when all are there.
    static bool Add(const QString& sInterface, const QList<QHostAddress>& addresses);
};

} // namespace VRN::Test
