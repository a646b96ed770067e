/*
 * Checks QWinEventNotifier against auto-reset events made with the CreateEventW and CloseHandle
 * these headers provide, reading an event's state back through WinEvent::FromHandle. Each test
 * sets the event, counts activated signals and checks whether the notifier consumed the signal.
 * The notifier resets the event before emitting, leaves it set while disabled, delivers in the
 * thread it was moved to and keeps working after the handle is closed. The last test shows which
 * events and handles are refused.
 */
#include "platform/winevent/QWinEventNotifier.h"
#include "platform/winevent/WinApi.h"
#include "platform/winevent/WinEvent.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace
{

// An auto-reset event from CreateEventW, closed when the test ends.
struct EventHandle
{
    // The false second argument asks for an auto-reset event and the null name for an unnamed one,
    // the only kind the last test shows being accepted.
    explicit EventHandle(bool fInitialState)
        : hEvent(CreateEventW(nullptr, false, fInitialState, nullptr))
    {
    }
    ~EventHandle() { CloseHandle(hEvent); }
    // Looks the handle up again on each call; after CloseHandle the lookup returns null.
    VRN::WinEvent::Ptr_t Event() const { return VRN::WinEvent::FromHandle(hEvent); }

    HANDLE hEvent;
};

} // namespace

class WinEventTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void InitialSignalActivatesOnceAndIsConsumed()
    {
        EventHandle event(true);
        QVERIFY(event.hEvent != nullptr);
        QWinEventNotifier notifier(event.hEvent);
        QVERIFY(notifier.isEnabled());
        QSignalSpy spy(&notifier, &QWinEventNotifier::activated);
        QVERIFY(spy.wait());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<HANDLE>(), event.hEvent);
        QVERIFY(!event.Event()->IsSignalled());
    }

    void EventCreatedUnsignalledStaysQuietUntilSet()
    {
        EventHandle event(false);
        QWinEventNotifier notifier(event.hEvent);
        QSignalSpy spy(&notifier, &QWinEventNotifier::activated);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        event.Event()->Set();
        QVERIFY(spy.wait());
        QCOMPARE(spy.count(), 1);
    }

    // Three Sets before the loop runs leave one signalled state, not a count, so exactly one
    // activation follows.
    void SetsBeforeOneDeliveryCountOnce()
    {
        EventHandle event(false);
        QWinEventNotifier notifier(event.hEvent);
        QSignalSpy spy(&notifier, &QWinEventNotifier::activated);
        for (int i = 0; i < 3; ++i)
        {
            event.Event()->Set();
        }
        QVERIFY(spy.wait());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!event.Event()->IsSignalled());
    }

    void SetWhileReceiversRunIsDeliveredAgain()
    {
        // Bytes that arrive while the receiver reads must not be lost: the event is reset before
        // the signal, so a Set from inside the receiver is a new activation.
        EventHandle event(true);
        QWinEventNotifier notifier(event.hEvent);
        int nActivations = 0;
        // The first activation sets the event again from inside the receiver; since the notifier
        // reset it before emitting, this Set is kept and yields the second activation.
        connect(&notifier, &QWinEventNotifier::activated, this, [&] {
            if (++nActivations == 1)
            {
                event.Event()->Set();
            }
        });
        QTRY_COMPARE(nActivations, 2);
        QVERIFY(!event.Event()->IsSignalled());
    }

    void DisabledNotifierKeepsTheSignalForLater()
    {
        EventHandle event(false);
        QWinEventNotifier notifier(event.hEvent);
        notifier.setEnabled(false);
        QSignalSpy spy(&notifier, &QWinEventNotifier::activated);
        event.Event()->Set();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        // A disabled notifier does not consume the signal; it stays set until enabling lets the
        // notifier take it.
        QVERIFY(event.Event()->IsSignalled());
        notifier.setEnabled(true);
        QVERIFY(spy.wait());
        QCOMPARE(spy.count(), 1);
    }

    void NotifierMovedToAnotherThreadDeliversThere()
    {
        EventHandle event(false);
        QThread worker;
        worker.start();
        // Created without a parent, which moveToThread requires; with the notifier as connection
        // context the lambda runs in the thread the notifier lives in.
        auto* pNotifier = new QWinEventNotifier(event.hEvent);
        // Atomic because the worker thread writes it while the main thread polls it.
        std::atomic<QThread*> pDeliveredOn{nullptr};
        connect(pNotifier, &QWinEventNotifier::activated, pNotifier,
                [&] { pDeliveredOn = QThread::currentThread(); });
        pNotifier->moveToThread(&worker);
        event.Event()->Set();
        QTRY_COMPARE(pDeliveredOn.load(), &worker);
        // deleteLater rather than delete, since the object now lives in the worker thread.
        pNotifier->deleteLater();
        worker.quit();
        QVERIFY(worker.wait());
    }

    void WatchedEventOutlivesCloseHandle()
    {
        HANDLE hEvent = CreateEventW(nullptr, false, false, nullptr);
        const VRN::WinEvent::Ptr_t pEvent = VRN::WinEvent::FromHandle(hEvent);
        QWinEventNotifier notifier(hEvent);
        QSignalSpy spy(&notifier, &QWinEventNotifier::activated);
        // The pointer taken before the close keeps the event usable: the handle becomes invalid,
        // yet Set through the pointer still activates the notifier.
        QVERIFY(CloseHandle(hEvent));
        QVERIFY(!CloseHandle(hEvent));
        QVERIFY(!VRN::WinEvent::FromHandle(hEvent));
        pEvent->Set();
        QVERIFY(spy.wait());
    }

    void UnsupportedEventsAndHandlesAreRefused()
    {
        QCOMPARE(CreateEventW(nullptr, true, true, nullptr), HANDLE(nullptr));
        QCOMPARE(CreateEventW(nullptr, false, true, L"shared"), HANDLE(nullptr));
        QVERIFY(!CloseHandle(nullptr));
        EventHandle event(true);
        QVERIFY(CloseHandle(event.hEvent));
        // A notifier built on a closed handle starts disabled.
        QWinEventNotifier notifier(event.hEvent);
        QVERIFY(!notifier.isEnabled());
    }
};

QTEST_GUILESS_MAIN(WinEventTest)
#include "tst_winevent.moc"
