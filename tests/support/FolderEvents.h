#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

#include <sys/inotify.h>

namespace VRN::Test
{

// The names of the entries of one folder that saw the inotify events of a mask (IN_OPEN,
// IN_MOVED_TO, ...), in the order the kernel tells them, from construction on. A test can wait for
// them without running its event loop, so that it sees what another thread did before any of the
// calls that thread posts to this one. The kernel tells an event that repeats the one before it,
// unread, only once: to count opens, watch the closes too (IN_OPEN | IN_CLOSE_NOWRITE).
class FolderEvents
{
public:
    FolderEvents(const QString& sFolder, uint32_t dwMask);
    ~FolderEvents();
    FolderEvents(const FolderEvents&) = delete;
    FolderEvents& operator=(const FolderEvents&) = delete;

    // False when the folder could not be watched.
    bool IsValid() const;
    // Every name told so far, of the events in the mask.
    QStringList Names(uint32_t dwMask = IN_ALL_EVENTS);
    // Blocks this thread, which runs no events meanwhile, until the name has been told that
    // often; false when that did not happen in time.
    bool WaitFor(const QString& sName, qsizetype nTimes, int iTimeoutMs);

private:
    struct Event_t
    {
        uint32_t dwMask;
        QString sName;
    };

    void Read();

    int m_iWatch;
    bool m_bValid = false;
    QList<Event_t> m_Events;
};

} // namespace VRN::Test
