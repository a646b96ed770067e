/*
 * Keeps address and dock-id pairs in a multi-hash, and every access takes the one mutex.
 */
#include "devices/zarn/ChargeDockAddressBook.h"

namespace VRN::Zarn
{

void ChargeDockAddressBook::Add(const QString& sAddress, quint32 dwDockId)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // A multi-hash keeps duplicates, so a pair added twice needs two removes.
    m_DocksByAddress.insert(sAddress, dwDockId);
}

void ChargeDockAddressBook::Remove(const QString& sAddress, quint32 dwDockId)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // Only the first entry that matches both address and id is erased; an unknown pair changes
    // nothing.
    const auto it = m_DocksByAddress.find(sAddress, dwDockId);
    if (it != m_DocksByAddress.end())
    {
        m_DocksByAddress.erase(it);
    }
}

bool ChargeDockAddressBook::IsNeighbour(const QString& sAddress, quint32 dwOwnDockId, quint32 dwFrameDockId) const
{
    // A frame that carries the dock's own id is never a neighbour's, and this is answered without
    // taking the lock.
    if (dwFrameDockId == dwOwnDockId)
    {
        return false;
    }
    const std::lock_guard<std::mutex> lock(m_Lock);
    return m_DocksByAddress.contains(sAddress, dwFrameDockId);
}

} // namespace VRN::Zarn
