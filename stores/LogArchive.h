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

    // Writes the archive beside its target and renames it over the target once complete, so a
    // failed write leaves a file already there untouched. False (with a warning) on any failure.
    static bool Write(const QString& sArchivePath, const QStringList& files);
};

} // namespace VRN
