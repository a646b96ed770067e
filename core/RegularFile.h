#pragma once

#include <QFile>
#include <QString>

namespace VRN
{

// Opens files that come from outside the program (the data and session files, package files)
// for reading, and only when they are regular files: a named pipe, a device or a socket in their
// place would block the open or the first read for ever.
class RegularFile
{
public:
    RegularFile() = delete;

    static inline const QString s_sNotRegularMsg = QStringLiteral("Not a regular file");

    // Opens the file read-only. Empty on success; otherwise why it was not opened.
    static QString OpenForReading(QFile& file);
};

} // namespace VRN
