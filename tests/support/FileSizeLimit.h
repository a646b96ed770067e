#pragma once

#include <sys/resource.h>

#include <csignal>

namespace VRN::Test
{

// Makes the disk "full" for this process while it lives: no file grows beyond the limit, and a
// write that would is refused with "File too large" instead of ending the process. Files other
// threads write meanwhile are held to the limit too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t nBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool IsSet() const;

private:
    struct sigaction m_PreviousAction = {};
    struct rlimit m_Previous = {};
    bool m_fSet = false;
};

} // namespace VRN::Test
