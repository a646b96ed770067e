/*
 * Tracks import copies by absolute path in a set guarded by a mutex. Hold names a fresh copy and
 * marks it held, Release unmarks it, and RemoveLeftOvers deletes unheld copies that have not
 * changed in ten minutes.
 */
#include "firmware/ImportCopies.h"

#include "core/Utils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace VRN
{

QString ImportCopies::Hold(const QString& sFolder)
{
    // A new UUID on every call keeps the names of concurrent imports apart; the absolute path is
    // the form that RemoveLeftOvers compares.
    const QString sPath = QFileInfo(QDir(sFolder).filePath(s_sPrefix + Utils::GenerateUuid() + s_sSuffix)).absoluteFilePath();
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held.insert(sPath);
    return sPath;
}

void ImportCopies::Release(const QString& sPath)
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    m_Held.remove(sPath);
}

void ImportCopies::RemoveLeftOvers(const QDir& folder) const
{
    const QDateTime leftOverBefore = QDateTime::currentDateTimeUtc().addSecs(-s_nLeftOverAfterSeconds);
    const QFileInfoList copies =
        folder.entryInfoList({s_sPrefix + QLatin1Char('*') + s_sSuffix}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& copy : copies)
    {
        const QString sPath = copy.absoluteFilePath();
        // A copy last written 9 minutes ago is spared, and one untouched for 11 minutes is removed
        // unless an import holds it.
        if (IsHeld(sPath) || copy.lastModified().toUTC() > leftOverBefore)
        {
            continue;
        }
        QFile file(sPath);
        if (file.remove())
        {
            Utils::LogInfo({s_sRemovedMsg, sPath});
            continue;
        }
        Utils::LogWarning({s_sNotRemovedMsg, sPath, file.errorString()});
    }
}

bool ImportCopies::IsHeld(const QString& sPath) const
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Held.contains(sPath);
}

} // namespace VRN
