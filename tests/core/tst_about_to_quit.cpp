/*
 * Checks, in a process of its own, that setting the about-to-quit flag ends a running
 * WaitForCondition at its next poll, makes QSleep return false without delivering queued events,
 * and is seen as set from another thread.
 */
#include "core/Utils.h"

#include <QTimer>
#include <QtTest>

// The about-to-quit flag can never be cleared, so these tests live in their own process.
class AboutToQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void RunningWaitEndsAtItsNextPollAndSleepsRefuse()
    {
        QVERIFY(!VRN::Utils::GetAboutToQuitFlag());
        // Sets the flag after 20 ms, far inside the 600000 ms limit, so only the flag can end the
        // wait early.
        QTimer::singleShot(20, this, [] { VRN::Utils::SetAboutToQuitFlag(); });
        int nCalls = 0;
        QVERIFY(!VRN::Utils::WaitForCondition(5, 600000, [&] {
            ++nCalls;
            return false;
        }));
        QVERIFY(nCalls >= 1);
        QVERIFY(VRN::Utils::GetAboutToQuitFlag());

        bool fEventDelivered = false;
        QMetaObject::invokeMethod(this, [&] { fEventDelivered = true; }, Qt::QueuedConnection);
        // The queued lambda stays undelivered, so QSleep returned at once without running the
        // event loop.
        QVERIFY(!VRN::Utils::QSleep(600000));
        QVERIFY(!fEventDelivered);
    }

    // Relies on the flag set by the previous slot, since QtTest runs slots in declaration order.
    void FlagIsVisibleFromOtherThreads()
    {
        std::atomic<bool> fSeen{false};
        QThread* pThread = QThread::create([&] { fSeen = VRN::Utils::GetAboutToQuitFlag(); });
        pThread->start();
        QVERIFY(pThread->wait(5000));
        delete pThread;
        QVERIFY(fSeen);
    }
};

QTEST_GUILESS_MAIN(AboutToQuitTest)
#include "tst_about_to_quit.moc"
