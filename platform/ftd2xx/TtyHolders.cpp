/*
 * Finds which of a set of resolved tty node paths other processes hold open, by resolving every
 * descriptor link under /proc/<pid>/fd. HeldByOtherProcesses walks the process folders, skipping
 * non-numeric entries and its own pid. It hands each remaining pid to CollectFromProcess, which
 * adds matching link targets to the held set the two functions share.
 */
#include "platform/ftd2xx/TtyHolders.h"

#include <QByteArray>

#include <cctype>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

namespace VRN
{

namespace
{

const char* const s_szProc = "/proc";

// True only for a non-empty name made wholly of digits, such as the pid and fd entries; "self" or
// "123a" give false.
bool IsNumber(const char* szName)
{
    if (*szName == '\0')
    {
        return false;
    }
    for (; *szName != '\0'; ++szName)
    {
        if (!isdigit(static_cast<unsigned char>(*szName)))
        {
            return false;
        }
    }
    return true;
}

} // namespace

QSet<QString> TtyHolders::HeldByOtherProcesses(const QSet<QString>& nodeTargets)
{
    QSet<QString> held;
    if (nodeTargets.isEmpty())
    {
        return held;
    }
    DIR* pProc = opendir(s_szProc);
    if (pProc == nullptr)
    {
        return held;
    }
    // The pid is kept as text because readdir yields names, which are compared directly.
    const QByteArray ownPid = QByteArray::number(static_cast<qint64>(getpid()));
    while (const dirent* pEntry = readdir(pProc))
    {
        if (!IsNumber(pEntry->d_name) || ownPid == pEntry->d_name)
        {
            continue;
        }
        CollectFromProcess(QByteArray(pEntry->d_name), nodeTargets, held);
        // held only ever gains members of nodeTargets, so equal sizes mean every target was found
        // and the remaining processes need no scan.
        if (held.size() == nodeTargets.size())
        {
            break;
        }
    }
    closedir(pProc);
    return held;
}

void TtyHolders::CollectFromProcess(const QByteArray& pid, const QSet<QString>& nodeTargets, QSet<QString>& held)
{
    const QByteArray fdFolder = QByteArray(s_szProc) + '/' + pid + "/fd";
    DIR* pFds = opendir(fdFolder.constData());
    // A process that exited meanwhile, or whose fd folder this process may not read, is skipped.
    if (pFds == nullptr)
    {
        return;
    }
    // readlink does not NUL-terminate, so the returned length is passed explicitly when the text
    // is built.
    char szTarget[PATH_MAX];
    while (const dirent* pEntry = readdir(pFds))
    {
        if (!IsNumber(pEntry->d_name))
        {
            continue;
        }
        const QByteArray link = fdFolder + '/' + pEntry->d_name;
        const ssize_t nLength = readlink(link.constData(), szTarget, sizeof(szTarget));
        // An error is skipped, and so is a result that fills the whole buffer, since that one may
        // be truncated.
        if (nLength <= 0 || nLength >= static_cast<ssize_t>(sizeof(szTarget)))
        {
            continue;
        }
        const QString sTarget = QString::fromLocal8Bit(szTarget, static_cast<qsizetype>(nLength));
        if (nodeTargets.contains(sTarget))
        {
            held.insert(sTarget);
        }
    }
    closedir(pFds);
}

} // namespace VRN
