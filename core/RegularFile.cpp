/*
 * Opens a file read-only only when it is a regular file. On Unix the descriptor is opened without
 * blocking, its kind is checked with fstat, blocking is restored and the descriptor is handed to
 * the QFile. Elsewhere the kind is checked by name before QFile opens the file.
 */
#include "core/RegularFile.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#include <QFileInfo>
#endif

namespace VRN
{

#ifdef Q_OS_UNIX

namespace
{

// Each failure after a successful open closes the descriptor here, so a refused file leaves none
// open.
QString Refuse(int fd, const QString& sReason)
{
    ::close(fd);
    return sReason;
}

} // namespace

QString RegularFile::OpenForReading(QFile& file)
{
    // Opened without blocking, then looked at: the kind is checked on the very file that is read.
    const QByteArray path = QFile::encodeName(file.fileName());
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        return qt_error_string(errno);
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
    {
        return Refuse(fd, qt_error_string(errno));
    }
    if (!S_ISREG(info.st_mode))
    {
        return Refuse(fd, s_sNotRegularMsg);
    }
    const int iFlags = ::fcntl(fd, F_GETFL);
    // Blocking is restored so that QFile's reads wait for data as usual.
    if (iFlags < 0 || ::fcntl(fd, F_SETFL, iFlags & ~O_NONBLOCK) != 0)
    {
        return Refuse(fd, qt_error_string(errno));
    }
    // AutoCloseHandle makes the QFile close fd when it closes; if open fails, Refuse closes fd
    // instead.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        return Refuse(fd, file.errorString());
    }
    return {};
}

#else

QString RegularFile::OpenForReading(QFile& file)
{
    // A file that does not exist passes this check, so the open reports the error.
    if (QFileInfo::exists(file.fileName()) && !QFileInfo(file.fileName()).isFile())
    {
        return s_sNotRegularMsg;
    }
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

#endif

} // namespace VRN
