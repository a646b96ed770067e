#pragma once

#include "tests/support/XvfbServer.h"
#include "tests/support/ui/XInput.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QLocalSocket;

namespace VRN::Test
{

// The real executable, running on an X server of its own and watched through its probe: a test
// reads where the window's named items are and what they show, clicks and types at them through
// the X server and photographs the window. Waits run the caller's event loop, so emulators in
// the test process keep answering.
class RunningApplication
{
public:
    struct Item_t
    {
        QString sName;
        QString sType;
        QRectF rect;
        bool fEnabled = false;
        QJsonObject properties;
        // Its opacity times its ancestors': below 1 while it or a popup around it fades in.
        double dShownOpacity = 1.0;

        QString Text() const { return properties.value(QStringLiteral("text")).toString(); }
        QPoint Centre() const { return rect.center().toPoint(); }
    };
    using ItemFilter_t = std::function<bool(const Item_t&)>;
    // The scene graph's time per frame, as the probe records it.
    struct FrameTimes_t
    {
        QList<qint64> durations; // nanoseconds, oldest first
        QList<qint64> swappedAt; // when each frame was swapped, monotonic nanoseconds, oldest first
        qint64 nDropped = 0;     // frames beyond what the probe keeps
        bool fRenderThread = false;
    };

    RunningApplication();
    ~RunningApplication();
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    // Starts an X server with one screen of the size ("WIDTHxHEIGHTxDEPTH", the server's default
    // when empty) and the program in the given environment, and waits for its first frame; false,
    // with the reason in Error(), otherwise.
    bool Start(const QString& sExecutable, QProcessEnvironment environment, int iTimeoutMs = 30000,
               const QString& sScreen = QString());
    QString Error() const { return m_sError; }
    QProcess& Process() { return m_Process; }
    // When the program was started and when its first frame was reported (monotonic ns).
    qint64 StartedAt() const { return m_nStartedAt; }
    qint64 FirstFrameAt() const { return m_nFirstFrameAt; }

    // The window and its visible named items, as the probe sees them now.
    std::optional<QJsonObject> Describe(int iTimeoutMs = 10000);
    QJsonObject Window(int iTimeoutMs = 10000);
    QList<Item_t> Items(const ItemFilter_t& filter = {});
    QList<Item_t> ItemsNamed(const QString& sName);
    std::optional<Item_t> Item(const QString& sName);
    // Waits until an item passes the filter; the first one that does.
    std::optional<Item_t> WaitForItem(const ItemFilter_t& filter, int iTimeoutMs = 20000);
    std::optional<Item_t> WaitForItem(const QString& sName, int iTimeoutMs = 20000);
    // Waits until the named item stands still (the same place in two looks in a row), as it does
    // once a page or popup has finished moving in; a click then lands where the item is.
    std::optional<Item_t> WaitForSteadyItem(const QString& sName, int iTimeoutMs = 20000);
    // Waits until the named item stands still and shows fully opaque, as a popup's content does
    // once the popup has faded in; a picture then shows it as the user sees it.
    std::optional<Item_t> WaitForShownItem(const QString& sName, int iTimeoutMs = 20000);
    bool Grab(const QString& sPath);
    // Has the probe time every frame from now on; false when it did not answer. Continuous: the
    // window draws frame after frame from then on, so a stall of its thread shows as a gap.
    bool StartFrameTimes(bool fContinuous = false);
    // The frames timed since StartFrameTimes().
    std::optional<FrameTimes_t> FrameTimes();

    // Input at window positions.
    void Click(QPointF windowPosition);
    void Click(const Item_t& item);
    // A click with a modifier key held, named by its X key symbol ("Shift_L", "Control_L").
    void Click(const Item_t& item, const char* szModifierSymbol);
    void MoveTo(QPointF windowPosition);
    void Type(const QString& sText);
    void Key(const char* szKeySymbol);
    // Closes the window as a user does with the window manager's close button.
    void RequestClose();
    // Waits for the program to end; its exit code, or nothing when it did not end in time.
    std::optional<int> WaitForExit(int iTimeoutMs = 30000);

private:
    std::optional<QJsonObject> Request(const QJsonObject& request, int iTimeoutMs);
    // Waits until the named item stands in the same place in two looks in a row, at least that
    // opaque.
    std::optional<Item_t> WaitForSettledItem(const QString& sName, double dMinimumOpacity, int iTimeoutMs);
    void OnProbeData();
    QPoint ScreenPosition(QPointF windowPosition);

    XvfbServer m_Xvfb;
    XInput m_Input;
    QLocalServer m_ProbeServer;
    QLocalSocket* m_pProbe = nullptr;
    QProcess m_Process;
    QList<QJsonObject> m_Messages;
    QString m_sError;
    std::optional<QPoint> m_WindowOrigin;
    qint64 m_nStartedAt = 0;
    qint64 m_nFirstFrameAt = 0;
};

} // namespace VRN::Test
