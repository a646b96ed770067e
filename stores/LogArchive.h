#pragma once

#include <QString>
#include <QStringList>

namespace VRN
{

// A ZIP archive of files, each stored under its own file name with the default compression.
class LogArchive
{
public:
    LogArchive() = delete;

    static inline const QString s_sArchiveNotWrittenMsg = QStringLiteral("The archive could not be written");

    // Writes the archive beside its target and renames it over the target once complete, so a
    // failed write leaves a file already there untouched. Empty on success; otherwise why it
    // failed (also logged as a warning).
    static QString Write(const QString& sArchivePath, const QStringList& files);
};

} // namespace VRN
