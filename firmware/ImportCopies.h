#pragma once

#include <QDir>
#include <QSet>
#include <QString>

#include <mutex>

namespace VRN
{

// The temporary files into which imports copy package files in a firmware folder before renaming
// them into place. They are hidden and not named like a package, so the folder's scans pass them
// over. A copy cut off by a crash, a kill or a power cut stays behind, as large as its package:
// the program removes such copies when it starts to watch the folder, sparing those that an
// import of its own holds and those written to lately, which another running instance of the
// program may be copying right now.
class ImportCopies
{
public:
    static inline const QString s_sPrefix = QStringLiteral(".import-");
    static inline const QString s_sSuffix = QStringLiteral(".part");
    // A copy being written changes with every chunk; one this long unchanged is left over.
    static constexpr qint64 s_nLeftOverAfterSeconds = 10 * 60;

    static inline const QString s_sRemovedMsg = QStringLiteral("Removed an import's left-over copy");
    static inline const QString s_sNotRemovedMsg = QStringLiteral("Failed to remove an import's left-over copy");

    // A new copy's path in the folder, held until Release.
    QString Hold(const QString& sFolder);
    void Release(const QString& sPath);
    // Removes the folder's copies that are held by no import and have not changed for a while,
    // logging each.
    void RemoveLeftOvers(const QDir& folder) const;

private:
    bool IsHeld(const QString& sPath) const;

    mutable std::mutex m_Mutex;
    QSet<QString> m_Held;
};

} // namespace VRN
