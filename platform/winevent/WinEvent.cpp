/*
 * Implements the event on a non-blocking eventfd, together with the process-wide table that maps
 * handles to events. Set adds 1 to the counter. Reset reads the counter, and the read also zeroes
 * it, so any number of Sets is consumed at once. The table is guarded by one mutex. Register hands
 * out ids that only grow, and FromHandle returns a shared copy, so a caller keeps the event after
 * Unregister.
 */
#include "platform/winevent/WinEvent.h"

#include "core/Utils.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace VRN
{

namespace
{

struct HandleTable_t
{
    std::mutex mutex;
    std::unordered_map<uintptr_t, WinEvent::Ptr_t> events;
    // Starting at 1 means no handle is ever null, which CreateEventW keeps as its failure value.
    uintptr_t nextId = 1;
};

HandleTable_t& Table()
{
    static HandleTable_t table;
    return table;
}

uintptr_t IdOf(HANDLE hEvent)
{
    return reinterpret_cast<uintptr_t>(hEvent);
}

} // namespace

WinEvent::WinEvent(bool fInitialState)
    : m_iFd(eventfd(fInitialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_iFd < 0)
    {
        Utils::LogWarning({QStringLiteral("Failed to create event"), Utils::ErrnoText()});
    }
}

WinEvent::~WinEvent()
{
    if (m_iFd >= 0)
    {
        close(m_iFd);
    }
}

bool WinEvent::IsValid() const
{
    return m_iFd >= 0;
}

int WinEvent::Fd() const
{
    return m_iFd;
}

void WinEvent::Set()
{
    // eventfd requires exactly eight bytes per write; each write adds 1 to the counter.
    const uint64_t qwOne = 1;
    // EAGAIN means the counter is full, which still leaves the event signalled.
    while (write(m_iFd, &qwOne, sizeof(qwOne)) < 0 && errno == EINTR)
    {
    }
}

bool WinEvent::Reset()
{
    uint64_t qwCount = 0;
    ssize_t nRead = 0;
    do
    {
        // Retried only on EINTR. EAGAIN, which means the event is not signalled, ends the loop.
        nRead = read(m_iFd, &qwCount, sizeof(qwCount));
    } while (nRead < 0 && errno == EINTR);
    // A read that succeeds always returns eight bytes, so anything else counts as not signalled.
    return nRead == static_cast<ssize_t>(sizeof(qwCount));
}

bool WinEvent::IsSignalled() const
{
    pollfd pfd{m_iFd, POLLIN, 0};
    // A zero timeout makes this a check that never waits.
    return poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN) != 0;
}

HANDLE WinEvent::Register(const Ptr_t& pEvent)
{
    HandleTable_t& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The increment happens under the lock, so concurrent callers never receive the same id.
    const uintptr_t id = table.nextId++;
    table.events.emplace(id, pEvent);
    return reinterpret_cast<HANDLE>(id);
}

WinEvent::Ptr_t WinEvent::FromHandle(HANDLE hEvent)
{
    HandleTable_t& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.events.find(IdOf(hEvent));
    return it == table.events.end() ? nullptr : it->second;
}

bool WinEvent::Unregister(HANDLE hEvent)
{
    HandleTable_t& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    // erase returns 1 only for a handle that is still registered, so closing twice fails the
    // second time.
    return table.events.erase(IdOf(hEvent)) == 1;
}

} // namespace VRN
