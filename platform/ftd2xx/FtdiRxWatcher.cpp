/*
 * Runs one thread that sleeps in epoll on the tty and on a stop eventfd, and sets the current
 * receive event for each edge of incoming data. Start creates the epoll and stop descriptors and
 * launches the thread. The destructor writes the stop eventfd and joins the thread before closing
 * them. SetEvent can swap the event at any time, because the thread reads it only under m_Mutex.
 */
#include "platform/ftd2xx/FtdiRxWatcher.h"

#include "core/Utils.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace VRN
{

namespace
{

const QString s_sFailedToWatch = QStringLiteral("Failed to watch USB device for incoming bytes");

} // namespace

// The tty descriptor is borrowed: the watcher never closes it.
FtdiRxWatcher::FtdiRxWatcher(int iTtyFd)
    : m_iTtyFd(iTtyFd)
{
}

FtdiRxWatcher::~FtdiRxWatcher()
{
    // Only a started thread is signalled and joined. The stop eventfd stays readable, so the
    // thread returns at its next wait.
    if (m_Thread.joinable())
    {
        const uint64_t qwOne = 1;
        while (write(m_iStopFd, &qwOne, sizeof(qwOne)) < 0 && errno == EINTR)
        {
        }
        m_Thread.join();
    }
    // Either descriptor may still be -1 if Start was never called or failed early.
    if (m_iStopFd >= 0)
    {
        close(m_iStopFd);
    }
    if (m_iEpollFd >= 0)
    {
        close(m_iEpollFd);
    }
}

bool FtdiRxWatcher::Start()
{
    m_iEpollFd = epoll_create1(EPOLL_CLOEXEC);
    m_iStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_iEpollFd < 0 || m_iStopFd < 0)
    {
        Utils::LogWarning({s_sFailedToWatch, Utils::ErrnoText()});
        return false;
    }
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.fd = m_iStopFd;
    epoll_event tty{};
    tty.events = EPOLLIN | EPOLLET;
    tty.data.fd = m_iTtyFd;
    if (epoll_ctl(m_iEpollFd, EPOLL_CTL_ADD, m_iStopFd, &stop) != 0 ||
        epoll_ctl(m_iEpollFd, EPOLL_CTL_ADD, m_iTtyFd, &tty) != 0)
    {
        Utils::LogWarning({s_sFailedToWatch, Utils::ErrnoText()});
        return false;
    }
    m_Thread = std::thread(&FtdiRxWatcher::Run, this);
    return true;
}

void FtdiRxWatcher::SetEvent(const WinEvent::Ptr_t& pEvent)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_pEvent = pEvent;
}

void FtdiRxWatcher::Run()
{
    std::array<epoll_event, 2> events{};
    for (;;)
    {
        // Two slots are enough for both registered descriptors to be reported in one wake-up.
        const int nReady = epoll_wait(m_iEpollFd, events.data(), static_cast<int>(events.size()), -1);
        if (nReady < 0 && errno == EINTR)
        {
            continue;
        }
        if (nReady < 0)
        {
            Utils::LogWarning({s_sFailedToWatch, Utils::ErrnoText()});
            return;
        }
        for (int i = 0; i < nReady; ++i)
        {
            const epoll_event& event = events[static_cast<size_t>(i)];
            if (event.data.fd == m_iStopFd)
            {
                // Stop wins even if the tty reported data in the same batch.
                return;
            }
            // Once the tty is removed only the stop descriptor is left, so the thread sleeps until
            // it is told to stop.
            if ((event.events & (EPOLLHUP | EPOLLERR)) != 0)
            {
                // The device is gone: nothing more will arrive.
                epoll_ctl(m_iEpollFd, EPOLL_CTL_DEL, m_iTtyFd, nullptr);
                continue;
            }
            if ((event.events & EPOLLIN) != 0)
            {
                SignalArrival();
            }
        }
    }
}

void FtdiRxWatcher::SignalArrival()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // While the event is null, arrivals are not reported.
    if (m_pEvent)
    {
        m_pEvent->Set();
    }
}

} // namespace VRN
