/*
 * Replaces the C library's fsync and fdatasync within this executable. Each wrapper looks up the
 * file behind the descriptor through /proc/self/fd. If that path contains the text set by a living
 * FailingSync, the call fails with EIO and the refusal is counted; otherwise the real system call
 * runs. The text and the count are shared across threads under one mutex.
 */
#include "tests/stores/FailingSync.h"

#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace
{

std::mutex s_Mutex;
QByteArray s_PathPart;
std::atomic<int> s_nRefused{0};

bool Refuses(int fd)
{
    const std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_PathPart.isEmpty())
    {
        return false;
    }
    char path[4096] = {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink does not end the text with a null, so only nLength bytes are compared; a failed
    // lookup (-1) lets the sync through.
    const ssize_t nLength = readlink(link.constData(), path, sizeof(path) - 1);
    return nLength > 0 && QByteArray(path, static_cast<int>(nLength)).contains(s_PathPart);
}

int Sync(long nCall, int fd)
{
    if (Refuses(fd))
    {
        ++s_nRefused;
        errno = EIO;
        return -1;
    }
    // Calls the kernel directly, since the library names now resolve to these wrappers.
    return static_cast<int>(syscall(nCall, fd));
}

} // namespace

// The executable's own definitions come before the C library's for every library it loads.
extern "C" int fsync(int fd)
{
    return Sync(SYS_fsync, fd);
}

extern "C" int fdatasync(int fd)
{
    return Sync(SYS_fdatasync, fd);
}

namespace VRN::Test
{

FailingSync::FailingSync(const QString& sPathPart)
{
    const std::lock_guard<std::mutex> lock(s_Mutex);
    s_PathPart = QFile::encodeName(sPathPart);
    s_nRefused = 0;
}

FailingSync::~FailingSync()
{
    const std::lock_guard<std::mutex> lock(s_Mutex);
    s_PathPart.clear();
}

int FailingSync::Refused() const
{
    return s_nRefused;
}

} // namespace VRN::Test
