#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include <QSet>
#include <QString>

namespace VRN
{

// Which tty nodes other processes hold open, as far as /proc lets this process see (all of them
// for root, the user's own processes otherwise). This process is left out: it knows its own handles.
class TtyHolders
{
public:
    TtyHolders() = delete;

    // The members of nodeTargets (resolved node paths) that another process has open.
    static QSet<QString> HeldByOtherProcesses(const QSet<QString>& nodeTargets);

private:
    static void CollectFromProcess(const QByteArray& pid, const QSet<QString>& nodeTargets, QSet<QString>& held);
};

} // namespace VRN
