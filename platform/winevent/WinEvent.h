#pragma once

#ifdef _WIN32
#error "The receive event stand-in is not built on Windows: the device layer uses the system's events there"
#endif

#include "platform/winevent/WinApi.h"

#include <memory>

namespace VRN
{

// An auto-reset event on an eventfd: Set signals it, Reset consumes the signal. Several Set
// calls before one Reset count as one, like a Win32 auto-reset event. The descriptor is
// readable while the event is signalled, so a QSocketNotifier can watch it.
class WinEvent
{
public:
    using Ptr_t = std::shared_ptr<WinEvent>;

    explicit WinEvent(bool fInitialState);
    ~WinEvent();
    WinEvent(const WinEvent&) = delete;
    WinEvent& operator=(const WinEvent&) = delete;

    bool IsValid() const;
    int Fd() const;
    void Set();
    // True when the event was signalled.
    bool Reset();
    bool IsSignalled() const;

    // The process-wide handle table behind CreateEventW and CloseHandle. Handles are never
    // reused, so a stale handle finds nothing.
    static HANDLE Register(const Ptr_t& pEvent);
    static Ptr_t FromHandle(HANDLE hEvent);
    static bool Unregister(HANDLE hEvent);

private:
    int m_iFd;
};

} // namespace VRN
