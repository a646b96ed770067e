#pragma once

#include <QMultiHash>
#include <QSharedPointer>
#include <QString>

#include <mutex>

namespace VRN::Zarn
{

// The docks of one controller by the network address their datagrams come from. Docks that
// share an address (several docks behind one host) all hear each other's heartbeats on the
// dock group; a dock uses the book to tell its own frames from those of a neighbour. Docks
// register while they initialise on pool threads, so every call is locked.
class ChargeDockAddressBook
{
public:
    using Ptr_t = QSharedPointer<ChargeDockAddressBook>;

    void Add(const QString& sAddress, quint32 dwDockId);
    // Removes one entry of that dock at that address.
    void Remove(const QString& sAddress, quint32 dwDockId);
    // Another dock than dwOwnDockId is known at the address under dwFrameDockId.
    bool IsNeighbour(const QString& sAddress, quint32 dwOwnDockId, quint32 dwFrameDockId) const;

private:
    mutable std::mutex m_Lock;
    QMultiHash<QString, quint32> m_DocksByAddress;
};

} // namespace VRN::Zarn
