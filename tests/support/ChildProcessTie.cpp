#include "tests/support/ChildProcessTie.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace VRN::Test
{

void ChildProcessTie::Tie(QProcess& process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // A parent that ended before the tie was made sends no signal any more.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(127);
    });
}

} // namespace VRN::Test
