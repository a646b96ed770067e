/*
 * Implements the cached port listing. Under a mutex, Ports compares the device folder's
 * modification time with the time kept from the last settled listing and returns the kept list if
 * they match. Otherwise it lists again and keeps the time only if that change is already older
 * than the settling time.
 */
#include "devices/SerialPortListCache.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <utility>

namespace VRN
{

SerialPortListCache::SerialPortListCache(QString sDeviceFolder, Lister_t lister, qint64 nSettleMs)
    : m_sDeviceFolder(std::move(sDeviceFolder)), m_Lister(std::move(lister)), m_nSettleMs(nSettleMs)
{
}

QList<SerialPortListCache::Port_t> SerialPortListCache::Ports()
{
    const QMutexLocker locker(&m_Mutex);
    // Read before listing: a change during the listing then shows as a change on the next call.
    const QFileInfo folder(m_sDeviceFolder);
    const QDateTime folderChangedAt = folder.isDir() ? folder.lastModified() : QDateTime();
    if (IsCurrent(folderChangedAt))
    {
        return m_Ports;
    }
    m_Ports = m_Lister();
    // Example: with a 10000 ms settling time and the folder changed 3 s ago, the time is not kept,
    // so the next call lists again.
    const bool fSettled =
        folderChangedAt.isValid() && folderChangedAt.msecsTo(QDateTime::currentDateTime()) >= m_nSettleMs;
    m_ListedFolderChangedAt = fSettled ? folderChangedAt : QDateTime();
    return m_Ports;
}

bool SerialPortListCache::IsCurrent(const QDateTime& folderChangedAt) const
{
    // An invalid kept time never matches, so a missing folder or an unsettled change always leads
    // to a new listing.
    return m_ListedFolderChangedAt.isValid() && folderChangedAt == m_ListedFolderChangedAt;
}

} // namespace VRN
