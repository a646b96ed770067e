/*
 * Runs the program under test on an Xvfb display of its own and talks to it over a local-socket
 * probe. Start brings up the X server, XTEST input and a uniquely named probe server, then
 * launches the program with that server's name in its environment and waits for the probe's
 * first-frame event. Each request and reply is one JSON line; OnProbeData splits incoming lines
 * into the first-frame stamp and queued replies, and Request clears the queue before sending.
 * Describe feeds the item queries and waits, and keeps the window origin that ScreenPosition adds
 * to window coordinates for input.
 */
#include "tests/support/ui/RunningApplication.h"

#include "tests/support/ChildProcessTie.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QUuid>
#include <QtTest>

#include <chrono>

namespace VRN::Test
{

namespace
{

const QString s_sProbeVariable = QStringLiteral("VRN_UI_PROBE");
// Pause between looks while polling for an item.
constexpr int s_iPollMs = 50;
// An item counts as fully shown from this opacity on: the products of opacities are not exact.
constexpr double s_dOpaque = 0.999;

// Steady-clock nanoseconds, so the start and first-frame stamps can be subtracted without
// wall-clock jumps.
qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RunningApplication::RunningApplication()
{
    // Each connection the program opens becomes m_pProbe, and every readyRead on it is parsed by
    // OnProbeData.
    QObject::connect(&m_ProbeServer, &QLocalServer::newConnection, [this] {
        m_pProbe = m_ProbeServer.nextPendingConnection();
        QObject::connect(m_pProbe, &QLocalSocket::readyRead, [this] { OnProbeData(); });
    });
}

RunningApplication::~RunningApplication()
{
    // A program still running is killed so it does not outlive the test, with up to ten seconds
    // for it to end.
    if (m_Process.state() == QProcess::NotRunning)
        return;
    m_Process.kill();
    m_Process.waitForFinished(10000);
}

bool RunningApplication::Start(const QString& sExecutable, QProcessEnvironment environment, int iTimeoutMs,
                               const QString& sScreen)
{
    // An empty screen text leaves the geometry to the X server's default.
    if (!(sScreen.isEmpty() ? m_Xvfb.Start() : m_Xvfb.Start(sScreen)))
    {
        m_sError = m_Xvfb.Error();
        return false;
    }
    // Clicks and keys are faked through XTEST on the same display, so without it no input could
    // reach the window.
    if (!m_Input.Open(m_Xvfb.Display()))
    {
        m_sError = QStringLiteral("No XTEST input on ") + QString::fromLatin1(m_Xvfb.Display());
        return false;
    }
    // A fresh UUID in the name keeps separate runs from colliding on one local server name.
    const QString sServer = QStringLiteral("vrn-ui-probe-") + QUuid::createUuid().toString(QUuid::Id128);
    if (!m_ProbeServer.listen(sServer))
    {
        m_sError = QStringLiteral("Probe server: ") + m_ProbeServer.errorString();
        return false;
    }
    // Points the program at this Xvfb display and forces the xcb backend so it draws there.
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_Xvfb.Display()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The program's probe finds the server through this variable; the first-frame wait below
    // depends on that connection.
    environment.insert(s_sProbeVariable, m_ProbeServer.fullServerName());
    // No desktop's platform theme: the dialogs are Qt Quick's own, inside the window.
    environment.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // Under AddressSanitizer the X and GL libraries' memory, held until exit, is reported as lost
    // once they are unloaded; the program's own leaks are checked by the in-process tests.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    m_Process.setProcessEnvironment(environment);
    // The program's output goes straight to the test's own stdout and stderr.
    m_Process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Left running after a test that died, the program would take the ports of later tests.
    ChildProcessTie::Tie(m_Process);
    // Taken just before launch, so FirstFrameAt minus StartedAt covers launch to first frame.
    m_nStartedAt = Now();
    m_Process.start(sExecutable, {});
    if (!m_Process.waitForStarted(iTimeoutMs))
    {
        m_sError = QStringLiteral("Did not start: ") + m_Process.errorString();
        return false;
    }
    // The wait also ends once the program has exited, so a crash at start fails at once rather
    // than after the whole timeout.
    const bool fShown = QTest::qWaitFor(
        [this] { return m_nFirstFrameAt != 0 || m_Process.state() == QProcess::NotRunning; }, iTimeoutMs);
    // fShown is also true when the program exited, so the first-frame stamp must be checked as
    // well.
    if (!fShown || m_nFirstFrameAt == 0)
    {
        m_sError = QStringLiteral("No first frame; exit code %1").arg(m_Process.exitCode());
        return false;
    }
    return true;
}

void RunningApplication::OnProbeData()
{
    // Only whole lines are read; a partly received message stays in the socket until its newline
    // arrives and readyRead fires again.
    while (m_pProbe->canReadLine())
    {
        // A line that does not parse as a JSON object gives an empty object, which is queued like
        // any reply.
        const QJsonObject message = QJsonDocument::fromJson(m_pProbe->readLine()).object();
        if (message.value(QStringLiteral("event")).toString() == QStringLiteral("firstFrame"))
            m_nFirstFrameAt = Now();
        else
            m_Messages.append(message);
    }
}

std::optional<QJsonObject> RunningApplication::Request(const QJsonObject& request, int iTimeoutMs)
{
    // Without a probe connection or a running program nothing could answer.
    if (m_pProbe == nullptr || m_Process.state() != QProcess::Running)
        return std::nullopt;
    // Cleared first, so the reply taken below is the first message after this request, not one
    // left from an earlier request.
    m_Messages.clear();
    // Compact JSON holds no newlines, so the added newline marks the end of the request.
    m_pProbe->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    m_pProbe->flush();
    // qWaitFor runs the event loop, which lets OnProbeData fill m_Messages meanwhile.
    if (!QTest::qWaitFor([this] { return !m_Messages.isEmpty(); }, iTimeoutMs))
        return std::nullopt;
    return m_Messages.takeFirst();
}

std::optional<QJsonObject> RunningApplication::Describe(int iTimeoutMs)
{
    std::optional<QJsonObject> description = Request({{QStringLiteral("cmd"), QStringLiteral("describe")}}, iTimeoutMs);
    if (description.has_value())
    {
        const QJsonObject window = description->value(QStringLiteral("window")).toObject();
        // Kept for ScreenPosition; every successful describe, including those behind item lookups,
        // refreshes it.
        m_WindowOrigin = QPoint(window.value(QStringLiteral("x")).toInt(), window.value(QStringLiteral("y")).toInt());
    }
    return description;
}

QJsonObject RunningApplication::Window(int iTimeoutMs)
{
    // A failed describe yields an empty object.
    return Describe(iTimeoutMs).value_or(QJsonObject()).value(QStringLiteral("window")).toObject();
}

QList<RunningApplication::Item_t> RunningApplication::Items(const ItemFilter_t& filter)
{
    QList<Item_t> items;
    const std::optional<QJsonObject> description = Describe();
    if (!description.has_value())
        return items;
    for (const QJsonValue& value : description->value(QStringLiteral("items")).toArray())
    {
        const QJsonObject object = value.toObject();
        // Missing fields read as empty, 0 or false; shownOpacity defaults to 1, so an item without
        // it counts as fully shown.
        Item_t item{object.value(QStringLiteral("name")).toString(),
                    object.value(QStringLiteral("type")).toString(),
                    QRectF(object.value(QStringLiteral("x")).toDouble(), object.value(QStringLiteral("y")).toDouble(),
                           object.value(QStringLiteral("width")).toDouble(),
                           object.value(QStringLiteral("height")).toDouble()),
                    object.value(QStringLiteral("enabled")).toBool(),
                    object.value(QStringLiteral("properties")).toObject(),
                    object.value(QStringLiteral("shownOpacity")).toDouble(1.0)};
        // An empty filter keeps every item.
        if (!filter || filter(item))
            items.append(item);
    }
    return items;
}

QList<RunningApplication::Item_t> RunningApplication::ItemsNamed(const QString& sName)
{
    return Items([&sName](const Item_t& item) { return item.sName == sName; });
}

std::optional<RunningApplication::Item_t> RunningApplication::Item(const QString& sName)
{
    const QList<Item_t> items = ItemsNamed(sName);
    // When several items share the name, the first in the probe's order wins.
    return items.isEmpty() ? std::nullopt : std::optional<Item_t>(items.constFirst());
}

std::optional<RunningApplication::Item_t> RunningApplication::WaitForItem(const ItemFilter_t& filter, int iTimeoutMs)
{
    const QDeadlineTimer deadline(iTimeoutMs);
    // Each pass asks the probe afresh; the loop also ends as soon as the program is no longer
    // running.
    while (m_Process.state() == QProcess::Running)
    {
        const QList<Item_t> items = Items(filter);
        if (!items.isEmpty())
            return items.constFirst();
        // The deadline is checked after a look, so even a zero timeout gets one look.
        if (deadline.hasExpired())
            break;
        QTest::qWait(s_iPollMs);
    }
    return std::nullopt;
}

std::optional<RunningApplication::Item_t> RunningApplication::WaitForItem(const QString& sName, int iTimeoutMs)
{
    return WaitForItem([&sName](const Item_t& item) { return item.sName == sName; }, iTimeoutMs);
}

std::optional<RunningApplication::Item_t> RunningApplication::WaitForSteadyItem(const QString& sName, int iTimeoutMs)
{
    return WaitForSettledItem(sName, 0.0, iTimeoutMs);
}

std::optional<RunningApplication::Item_t> RunningApplication::WaitForShownItem(const QString& sName, int iTimeoutMs)
{
    return WaitForSettledItem(sName, s_dOpaque, iTimeoutMs);
}

std::optional<RunningApplication::Item_t> RunningApplication::WaitForSettledItem(const QString& sName,
                                                                                 double dMinimumOpacity, int iTimeoutMs)
{
    // Lives across all polls, so each look compares against the previous one; the first look can
    // never pass because it is still empty.
    std::optional<QRectF> lastPlace;
    return WaitForItem(
        [&sName, &lastPlace, dMinimumOpacity](const Item_t& item) {
            if (item.sName != sName)
                return false;
            // Example: a popup item at y 300, then y 240, fails both looks; a third look at 240
            // again passes.
            const bool fSteady = lastPlace == item.rect;
            lastPlace = item.rect;
            // WaitForSteadyItem passes 0, so there any opacity is enough.
            return fSteady && item.dShownOpacity >= dMinimumOpacity;
        },
        iTimeoutMs);
}

bool RunningApplication::Grab(const QString& sPath)
{
    const std::optional<QJsonObject> reply =
        Request({{QStringLiteral("cmd"), QStringLiteral("grab")}, {QStringLiteral("path"), sPath}}, 20000);
    return reply.has_value() && reply->value(QStringLiteral("grabbed")).toBool();
}

bool RunningApplication::StartFrameTimes(bool fContinuous)
{
    const std::optional<QJsonObject> reply = Request(
        {{QStringLiteral("cmd"), QStringLiteral("frameTimesStart")}, {QStringLiteral("continuous"), fContinuous}}, 10000);
    return reply.has_value() && reply->value(QStringLiteral("frameTimesStarted")).toBool();
}

std::optional<RunningApplication::FrameTimes_t> RunningApplication::FrameTimes()
{
    const std::optional<QJsonObject> reply = Request({{QStringLiteral("cmd"), QStringLiteral("frameTimes")}}, 10000);
    // A reply without a frameTimes array counts as no answer.
    if (!reply.has_value() || !reply->value(QStringLiteral("frameTimes")).isArray())
        return std::nullopt;
    FrameTimes_t times;
    for (const QJsonValue& value : reply->value(QStringLiteral("frameTimes")).toArray())
        times.durations.append(value.toInteger());
    // swappedAt may be absent, and then stays empty while durations are filled.
    for (const QJsonValue& value : reply->value(QStringLiteral("swappedAt")).toArray())
        times.swappedAt.append(value.toInteger());
    times.nDropped = reply->value(QStringLiteral("dropped")).toInteger();
    times.fRenderThread = reply->value(QStringLiteral("renderThread")).toBool();
    return times;
}

QPoint RunningApplication::ScreenPosition(QPointF windowPosition)
{
    // With no origin yet a describe is tried; if that fails the origin is (0,0) and window
    // positions are used as screen positions.
    if (!m_WindowOrigin.has_value())
        Describe();
    // toPoint rounds each coordinate: window (10.6, 20.4) with origin (100, 50) gives screen (111,
    // 70).
    return m_WindowOrigin.value_or(QPoint()) + windowPosition.toPoint();
}

void RunningApplication::Click(QPointF windowPosition)
{
    m_Input.Click(ScreenPosition(windowPosition));
}

void RunningApplication::Click(const Item_t& item)
{
    // Aims at the centre of the rect from the look that produced the item, so the item must not
    // have moved since.
    Click(item.rect.center());
}

void RunningApplication::Click(const Item_t& item, const char* szModifierSymbol)
{
    m_Input.Click(ScreenPosition(item.rect.center()), szModifierSymbol);
}

void RunningApplication::MoveTo(QPointF windowPosition)
{
    m_Input.MoveTo(ScreenPosition(windowPosition));
}

void RunningApplication::Type(const QString& sText)
{
    m_Input.Type(sText);
}

void RunningApplication::Key(const char* szKeySymbol)
{
    m_Input.Key(szKeySymbol);
}

void RunningApplication::RequestClose()
{
    // The winId text from a fresh describe is read as the X window id; a failed describe gives 0.
    m_Input.RequestClose(Window().value(QStringLiteral("winId")).toString().toULong());
}

std::optional<int> RunningApplication::WaitForExit(int iTimeoutMs)
{
    if (!QTest::qWaitFor([this] { return m_Process.state() == QProcess::NotRunning; }, iTimeoutMs))
        return std::nullopt;
    // A crash reads as -1 instead of whatever exitCode holds.
    return m_Process.exitStatus() == QProcess::NormalExit ? m_Process.exitCode() : -1;
}

} // namespace VRN::Test
