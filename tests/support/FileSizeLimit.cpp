/*
 * Lowers the process's soft file size limit while SIGXFSZ is ignored, and the destructor restores
 * both.
 */
#include "tests/support/FileSizeLimit.h"

namespace VRN::Test
{

FileSizeLimit::FileSizeLimit(rlim_t nBytes)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, &m_PreviousAction) != 0 || getrlimit(RLIMIT_FSIZE, &m_Previous) != 0)
    {
        return;
    }
    struct rlimit limit = m_Previous;
    // Only the soft limit changes and the hard limit is kept, so restoring the old soft limit
    // needs no privilege.
    limit.rlim_cur = nBytes;
    m_fSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_fSet)
    {
        setrlimit(RLIMIT_FSIZE, &m_Previous);
    }
    sigaction(SIGXFSZ, &m_PreviousAction, nullptr);
}

bool FileSizeLimit::IsSet() const
{
    return m_fSet;
}

} // namespace VRN::Test
