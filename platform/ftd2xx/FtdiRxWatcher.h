#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include "platform/winevent/WinEvent.h"

#include <mutex>
#include <thread>

namespace VRN
{

// Sets a receive event whenever bytes arrive on a tty. Its thread sleeps in epoll with the tty
// registered edge-triggered: every arrival wakes it once, bytes that stay unread do not wake it
// again, and a hang-up ends the watch. Nothing is polled on a timer.
class FtdiRxWatcher
{
public:
    explicit FtdiRxWatcher(int iTtyFd);
    // Stops and joins the thread.
    ~FtdiRxWatcher();
    FtdiRxWatcher(const FtdiRxWatcher&) = delete;
    FtdiRxWatcher& operator=(const FtdiRxWatcher&) = delete;

    bool Start();
    // Null stops setting any event.
    void SetEvent(const WinEvent::Ptr_t& pEvent);

private:
    void Run();
    void SignalArrival();

    int m_iTtyFd;
    int m_iEpollFd = -1;
    int m_iStopFd = -1;
    std::thread m_Thread;
    std::mutex m_Mutex;
    WinEvent::Ptr_t m_pEvent;
};

} // namespace VRN
