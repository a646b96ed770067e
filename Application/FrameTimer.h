#pragma once

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

class QQuickWindow;

namespace VRN
{

// Records how long a window's scene graph takes for each frame: from the update request with
// which the window's own thread starts the frame (animations, polishing the items) to the moment
// the frame has been swapped to the screen, on whichever thread renders. The start passes to the
// frame at synchronisation, while the window's thread waits for it, so a render thread that is
// still busy with one frame when the next is prepared keeps the two apart. A frame that no update
// request started (the window was exposed or resized) is not recorded. At most s_nCapacity frames
// are kept; later ones are only counted.
class FrameTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype s_nCapacity = 1 << 16;

    struct Record_t
    {
        // In nanoseconds, oldest first.
        QList<qint64> durations;
        // When each frame was swapped, in nanoseconds of the monotonic clock, oldest first: the
        // gaps between them are what a user sees of a window that stalls.
        QList<qint64> swappedAt;
        qint64 nDropped = 0;
        // Whether the frames were swapped on a thread other than the window's.
        bool fRenderThread = false;
    };

    explicit FrameTimer(QQuickWindow* pWindow);

    // Forgets what was recorded and records from now on.
    void Restart();
    Record_t Recorded() const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void OnAfterSynchronizing();
    void OnFrameSwapped();

    std::atomic<bool> m_fRecording{false};
    // Set on the window's thread, taken at synchronisation.
    std::atomic<qint64> m_nRequestedAt{0};
    // The start of the frame being rendered; 0 when no update request started it.
    std::atomic<qint64> m_nFrameStartedAt{0};
    mutable QMutex m_Mutex;
    Record_t m_Record;
};

} // namespace VRN
