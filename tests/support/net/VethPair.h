#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

namespace VRN::Test
{

// A veth pair of the private network namespace under fixed names, interface indexes and
// addresses, so that it can be deleted and created again as it was: an adapter unplugged and
// plugged back. A device behind it sends out of its far end. Removed when destroyed.
class VethPair
{
public:
    struct End_t
    {
        QString sName;
        int nIndex = 0;
        QHostAddress address;
    };

    // vrnplug0 (index 40, 10.79.0.1) and vrnplug1 (index 41, 10.79.0.2).
    VethPair();
    VethPair(End_t nearEnd, End_t farEnd);
    ~VethPair();
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;

    // Both ends up with their addresses (/24); true when they are.
    bool Add();
    bool Remove();
    // Deleted and created again by one command: the test's thread runs nothing in between, so
    // no tick of the code under test sees the pair gone.
    bool Recreate();
    // The far end takes another address in place of its own.
    bool ChangeFarAddress(const QHostAddress& address);

    const End_t& NearEnd() const;
    const End_t& FarEnd() const;

    // One datagram to the group, sent out of the far end from its address by a socket of its
    // own, as a device behind the pair would; looped back, it arrives on the far end.
    bool SendFromFarEnd(const QByteArray& data, const QHostAddress& group, quint16 wPort) const;

private:
    QStringList AddCommands() const;
    QString RemoveCommand() const;

    const End_t m_Near;
    End_t m_Far;
};

} // namespace VRN::Test
