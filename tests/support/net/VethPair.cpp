/*
 * Drives ip through NamespaceAddresses::RunIp to add, delete, recreate and readdress one veth pair
 * whose names, indexes and addresses are held in two End_t values. Only the far end's address can
 * change, and m_Far takes the new address only after the ip commands succeed. Later Add and
 * Recreate calls therefore rebuild the pair with the current far address.
 */
#include "tests/support/net/VethPair.h"

#include "tests/support/net/NamespaceAddresses.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace VRN::Test
{

VethPair::VethPair()
    : VethPair({QStringLiteral("vrnplug0"), 40, QHostAddress(QStringLiteral("10.79.0.1"))},
               {QStringLiteral("vrnplug1"), 41, QHostAddress(QStringLiteral("10.79.0.2"))})
{
}

VethPair::VethPair(End_t nearEnd, End_t farEnd) : m_Near(std::move(nearEnd)), m_Far(std::move(farEnd))
{
}

VethPair::~VethPair()
{
    // This runs even if Add never succeeded, and the result of the ip batch is ignored.
    Remove();
}

bool VethPair::Add()
{
    return NamespaceAddresses::RunIp(AddCommands());
}

bool VethPair::Remove()
{
    // Deleting one end of a veth pair removes its peer as well, so the near end's name is enough.
    return NamespaceAddresses::RunIp({RemoveCommand()});
}

bool VethPair::Recreate()
{
    // Remove and add go into the same batch, so a single ip process runs both.
    return NamespaceAddresses::RunIp(QStringList{RemoveCommand()} + AddCommands());
}

bool VethPair::ChangeFarAddress(const QHostAddress& address)
{
    // The old address is deleted before the new one is added, in one batch; if any command fails,
    // m_Far keeps its old address.
    const bool fChanged =
        NamespaceAddresses::RunIp({QStringLiteral("addr del %1/24 dev %2").arg(m_Far.address.toString(), m_Far.sName),
                                   QStringLiteral("addr add %1/24 dev %2").arg(address.toString(), m_Far.sName)});
    if (fChanged)
    {
        m_Far.address = address;
    }
    return fChanged;
}

const VethPair::End_t& VethPair::NearEnd() const
{
    return m_Near;
}

const VethPair::End_t& VethPair::FarEnd() const
{
    return m_Far;
}

bool VethPair::SendFromFarEnd(const QByteArray& data, const QHostAddress& group, quint16 wPort) const
{
    QUdpSocket socket;
    if (!socket.bind(m_Far.address, 0))
    {
        return false;
    }
    // Multicast is sent out of the far end's interface, chosen by name, and not only from its
    // address.
    socket.setMulticastInterface(QNetworkInterface::interfaceFromName(m_Far.sName));
    return socket.writeDatagram(data, group, wPort) == data.size();
}

QStringList VethPair::AddCommands() const
{
    // Each chained arg fills the lowest free marker in turn, giving, for the default ends, "link
    // add vrnplug0 index 40 type veth peer name vrnplug1 index 41".
    QStringList commands{QStringLiteral("link add %1 index %2 type veth peer name %3 index %4")
                             .arg(m_Near.sName)
                             .arg(m_Near.nIndex)
                             .arg(m_Far.sName)
                             .arg(m_Far.nIndex)};
    for (const End_t* pEnd : {&m_Near, &m_Far})
    {
        commands << QStringLiteral("addr add %1/24 dev %2").arg(pEnd->address.toString(), pEnd->sName)
                 << QStringLiteral("link set %1 multicast on up").arg(pEnd->sName);
    }
    return commands;
}

QString VethPair::RemoveCommand() const
{
    return QStringLiteral("link del %1").arg(m_Near.sName);
}

} // namespace VRN::Test
