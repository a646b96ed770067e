/*
 * Times the frames of one Qt Quick window. The event filter stamps each update request on the
 * window's thread, synchronisation turns the stamp into the frame's start, and the swap turns that
 * start into a duration. Restart and Recorded use the mutex that the swap also takes, so a reader
 * always gets a consistent copy.
 */
#include "Application/FrameTimer.h"

#include <QEvent>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QThread>

#include <chrono>

namespace VRN
{

namespace
{

qint64 Now()
{
    // A monotonic clock, so the differences between readings stay valid even if the wall clock is
    // set.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

FrameTimer::FrameTimer(QQuickWindow* pWindow) : QObject(pWindow)
{
    pWindow->installEventFilter(this);
    // Direct: both come on the render thread where there is one, in the middle of the frame.
    connect(pWindow, &QQuickWindow::afterSynchronizing, this, &FrameTimer::OnAfterSynchronizing,
            Qt::DirectConnection);
    connect(pWindow, &QQuickWindow::frameSwapped, this, &FrameTimer::OnFrameSwapped, Qt::DirectConnection);
}

void FrameTimer::Restart()
{
    const QMutexLocker lock(&m_Mutex);
    m_Record = Record_t();
    m_fRecording = true;
}

FrameTimer::Record_t FrameTimer::Recorded() const
{
    const QMutexLocker lock(&m_Mutex);
    return m_Record;
}

bool FrameTimer::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::UpdateRequest && m_fRecording)
        m_nRequestedAt = Now();
    return QObject::eventFilter(pWatched, pEvent);
}

void FrameTimer::OnAfterSynchronizing()
{
    // Taking and zeroing the stamp means that a frame with no new request since the last
    // synchronisation starts at 0 and is left untimed.
    m_nFrameStartedAt = m_nRequestedAt.exchange(0);
}

void FrameTimer::OnFrameSwapped()
{
    const qint64 nStartedAt = m_nFrameStartedAt.exchange(0);
    if (!m_fRecording)
        return;
    const qint64 nNow = Now();
    const QMutexLocker lock(&m_Mutex);
    // Swap times past the capacity are neither kept nor counted; only durations add to nDropped.
    if (m_Record.swappedAt.size() < s_nCapacity)
        m_Record.swappedAt.append(nNow);
    if (nStartedAt == 0)
        return;
    // For example, a request at 1,000,000 ns and a swap at 17,500,000 ns give 16,500,000 ns.
    const qint64 nDuration = nNow - nStartedAt;
    m_Record.fRenderThread = QThread::currentThread() != thread();
    if (m_Record.durations.size() < s_nCapacity)
        m_Record.durations.append(nDuration);
    else
        ++m_Record.nDropped;
}

} // namespace VRN
