/*
 * Wraps a non-blocking inotify descriptor on one folder. Names() and WaitFor() first drain every
 * pending event into m_Events, keeping only events that carry an entry name. They then filter or
 * count from that list, which only grows and is never cleared.
 */
#include "tests/support/FolderEvents.h"

#include <QDeadlineTimer>
#include <QFile>

#include <poll.h>
#include <unistd.h>

namespace VRN::Test
{

FolderEvents::FolderEvents(const QString& sFolder, uint32_t dwMask) : m_iWatch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    m_bValid = m_iWatch >= 0 && inotify_add_watch(m_iWatch, QFile::encodeName(sFolder).constData(), dwMask) >= 0;
}

FolderEvents::~FolderEvents()
{
    if (m_iWatch >= 0)
    {
        close(m_iWatch);
    }
}

bool FolderEvents::IsValid() const
{
    return m_bValid;
}

QStringList FolderEvents::Names(uint32_t dwMask)
{
    Read();
    QStringList names;
    for (const Event_t& event : m_Events)
    {
        if ((event.dwMask & dwMask) != 0)
        {
            names.append(event.sName);
        }
    }
    return names;
}

void FolderEvents::Read()
{
    // Aligned as inotify_event so the header casts below are valid; inotify hands out only whole
    // events per read.
    alignas(inotify_event) char buffer[4096];
    ssize_t nRead = 0;
    // The descriptor is non-blocking, so the loop ends once the queue is empty and read fails with
    // EAGAIN.
    while ((nRead = read(m_iWatch, buffer, sizeof buffer)) > 0)
    {
        for (ssize_t nAt = 0; nAt + static_cast<ssize_t>(sizeof(inotify_event)) <= nRead;)
        {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(buffer + nAt);
            if (pEvent->len > 0)
            {
                m_Events.append({pEvent->mask, QString::fromLocal8Bit(pEvent->name)});
            }
            // Each record is the fixed header plus len bytes of padded name, for example 16 + 16 =
            // 32 bytes for a short name.
            nAt += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
        }
    }
}

bool FolderEvents::WaitFor(const QString& sName, qsizetype nTimes, int iTimeoutMs)
{
    const QDeadlineTimer deadline(iTimeoutMs);
    // Names() reads before counting, so each pass also sees events that arrived while poll waited.
    while (Names().count(sName) < nTimes)
    {
        pollfd watch{m_iWatch, POLLIN, 0};
        // poll gives 0 on time-out and -1 on error, and both end the wait with false.
        if (deadline.hasExpired() || poll(&watch, 1, static_cast<int>(deadline.remainingTime())) <= 0)
        {
            return false;
        }
    }
    return true;
}

} // namespace VRN::Test
