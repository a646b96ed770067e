#pragma once

#include <QString>

#include <filesystem>

class QFile;

namespace VRN
{

// The few file operations that Qt has no public call for, done with the system's own calls. A path
// reaches the system as the system names files: in UTF-16 through the wide-character calls on
// Windows, never through the 8-bit code page, which has no letter for most of the world's names.
class NativeFile
{
public:
    NativeFile() = delete;

    // The path as the system's calls take it.
    static std::filesystem::path Path(const QString& sPath);

    // Writes what the system still holds of the open file to the storage device, so the file's
    // bytes survive a power cut. Empty on success; otherwise why not.
    static QString SyncToStorage(QFile& file);
    // Renames the file over the target in one step: the target is either the old file or the new
    // one, never neither. Empty on success; otherwise why not.
    static QString RenameOver(const QString& sFrom, const QString& sTo);
};

} // namespace VRN
