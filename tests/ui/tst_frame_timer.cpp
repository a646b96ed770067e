/*
 * Loads a QML window whose endlessly animated rectangle keeps it drawing frames, then checks a
 * FrameTimer attached to that window and the UiProbe commands that drive one. init builds a fresh
 * engine and waits until the window is exposed, and cleanup destroys the engine and its window, so
 * each test starts from nothing. The direct tests compare the timer's recorded durations with
 * frameSwapped counts taken by a QSignalSpy. The probe test reaches the timer over a local socket,
 * whose server name is passed in an environment variable.
 */
#include "Application/FrameTimer.h"
#include "Application/UiProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <memory>

using VRN::FrameTimer;

namespace
{

// Something moves all the time, so the window draws frame after frame.
const QByteArray s_MovingWindow = R"(
import QtQuick
Window {
    visible: true; width: 200; height: 100
    Rectangle {
        width: 20; height: 20; color: "red"
        NumberAnimation on x { from: 0; to: 180; duration: 500; loops: Animation.Infinite }
    }
}
)";
// The least number of frames each test waits for before it inspects a record.
constexpr int s_nFrames = 10;

} // namespace

// The time per frame of a window's scene graph, as a program's probe records it for a benchmark.
class FrameTimerTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> m_pEngine;
    QQuickWindow* m_pWindow = nullptr;

private Q_SLOTS:
    void init()
    {
        m_pEngine = std::make_unique<QQmlApplicationEngine>();
        m_pEngine->loadData(s_MovingWindow);
        QVERIFY(!m_pEngine->rootObjects().isEmpty());
        m_pWindow = qobject_cast<QQuickWindow*>(m_pEngine->rootObjects().constFirst());
        QVERIFY(m_pWindow != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(m_pWindow));
    }

    void cleanup() { m_pEngine.reset(); }

    void RecordsTheFramesDrawnSinceItWasStarted()
    {
        // Parented to the window, so the timer is deleted along with it when cleanup destroys the
        // engine.
        auto* pTimer = new FrameTimer(m_pWindow);
        QSignalSpy swapped(m_pWindow, &QQuickWindow::frameSwapped);
        QTRY_VERIFY(swapped.size() >= s_nFrames);
        // Ten swaps have passed and nothing was recorded, so the timer records only after Restart.
        QVERIFY(pTimer->Recorded().durations.isEmpty());

        // The spy is cleared right before Restart so its count and the record cover the same span.
        swapped.clear();
        pTimer->Restart();
        QTRY_VERIFY(pTimer->Recorded().durations.size() >= s_nFrames);
        const FrameTimer::Record_t record = pTimer->Recorded();
        // A frame is recorded once, when it is swapped; one the window started before is not.
        QVERIFY(record.durations.size() <= swapped.size());
        for (const qint64 nDuration : record.durations)
            QVERIFY(nDuration > 0);
        QCOMPARE(record.nDropped, 0);
    }

    void ARestartForgetsTheFramesBefore()
    {
        auto* pTimer = new FrameTimer(m_pWindow);
        pTimer->Restart();
        // At least 30 frames are on record before the second Restart, so a restart that kept them
        // would show far more than the swaps counted after it.
        QTRY_VERIFY(pTimer->Recorded().durations.size() >= 3 * s_nFrames);
        QSignalSpy swapped(m_pWindow, &QQuickWindow::frameSwapped);
        pTimer->Restart();
        const qsizetype nRecorded = pTimer->Recorded().durations.size();
        const qsizetype nSwapped = swapped.size();
        // Read straight after Restart, the record may hold no more frames than have been swapped
        // since then, which is usually none.
        QVERIFY(nRecorded <= nSwapped);
    }

    // The probe's commands, over its socket as a benchmark sends them.
    void TheProbeStartsAndReportsTheFrameTimes()
    {
        QLocalServer server;
        // A UUID in the name keeps parallel runs from meeting at the same socket.
        QVERIFY(server.listen(QStringLiteral("vrn-frame-timer-") + QUuid::createUuid().toString(QUuid::Id128)));
        qputenv(VRN::UiProbe::s_szServerVariable, server.fullServerName().toLocal8Bit());
        VRN::UiProbe::AttachIfRequested(*m_pEngine);
        // The variable is removed right after attaching so that nothing else started later in this
        // process sees it.
        qunsetenv(VRN::UiProbe::s_szServerVariable);
        QTRY_VERIFY(server.hasPendingConnections());
        QLocalSocket* pProbe = server.nextPendingConnection();

        // The answer to the request, past the probe's own events.
        const auto request = [pProbe](const char* szCommand) {
            pProbe->write(QByteArray(R"({"cmd":")") + szCommand + "\"}\n");
            QJsonObject answer;
            // Reads lines until a non-empty object without an event key arrives; each wait is
            // limited to 5000 ms, after which an empty object is returned and the checks below
            // fail.
            while (answer.isEmpty() || answer.contains(QStringLiteral("event")))
            {
                if (!QTest::qWaitFor([pProbe] { return pProbe->canReadLine(); }, 5000))
                    return QJsonObject();
                answer = QJsonDocument::fromJson(pProbe->readLine()).object();
            }
            return answer;
        };

        // Before frameTimesStart, the probe answers a frameTimes request with an error instead of
        // times.
        QCOMPARE(request("frameTimes").value("error").toString(), QStringLiteral("frame times not started"));
        QCOMPARE(request("frameTimesStart").value("frameTimesStarted").toBool(), true);
        QJsonObject times;
        // Each retry sends a new request, so the loop runs until the probe reports at least
        // s_nFrames durations.
        QTRY_VERIFY((times = request("frameTimes")).value("frameTimes").toArray().size() >= s_nFrames);
        const QJsonArray durations = times.value("frameTimes").toArray();
        for (const QJsonValue& duration : durations)
            QVERIFY(duration.toInteger() > 0);
        QCOMPARE(times.value("dropped").toInteger(), 0);
        // Only the presence of renderThread is checked, not its value.
        QVERIFY(times.contains("renderThread"));
        // What the probe answered before stays as it was.
        QCOMPARE(request("nonsense").value("error").toString(), QStringLiteral("unknown command"));
    }
};

QTEST_MAIN(FrameTimerTest)
#include "tst_frame_timer.moc"
