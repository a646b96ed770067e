/*
 * Reaches the system's own file calls where Qt has none. Each platform turns a QString path into a
 * std::filesystem path and flushes an open QFile in its own way. On Windows the QFile's C runtime
 * descriptor becomes a system handle before FlushFileBuffers; elsewhere fsync takes the descriptor
 * directly. The rename is shared by both.
 */
#include "core/NativeFile.h"

#include <QFile>

#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace VRN
{

#ifdef Q_OS_WIN

std::filesystem::path NativeFile::Path(const QString& sPath)
{
    return std::filesystem::path(sPath.toStdWString());
}

QString NativeFile::SyncToStorage(QFile& file)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle))
    {
        return qt_error_string(static_cast<int>(GetLastError()));
    }
    return {};
}

#else

std::filesystem::path NativeFile::Path(const QString& sPath)
{
    return std::filesystem::path(QFile::encodeName(sPath).toStdString());
}

QString NativeFile::SyncToStorage(QFile& file)
{
    return ::fsync(file.handle()) == 0 ? QString() : qt_error_string(errno);
}

#endif

QString NativeFile::RenameOver(const QString& sFrom, const QString& sTo)
{
    std::error_code error;
    // The error_code overload reports a failed rename in error rather than throwing, so failure
    // reaches the caller only as the returned text.
    std::filesystem::rename(Path(sFrom), Path(sTo), error);
    return error ? QString::fromLocal8Bit(error.message().c_str()) : QString();
}

} // namespace VRN
