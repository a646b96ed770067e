#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

class QLocalSocket;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

namespace VRN
{

class FrameTimer;

// Lets a program that tests or measures the application watch its window from outside: when the
// environment variable VRN_UI_PROBE names a local socket server, the probe connects to it, tells
// once when the first frame is on screen and answers requests, one JSON object per line: where
// the visible named items are, how opaque they show and what they and the window show
// ({"cmd":"describe"}), a picture of the window ({"cmd":"grab","path":FILE}), and the scene
// graph's time per frame and the times the frames were swapped, recorded from
// {"cmd":"frameTimesStart"} on and reported by {"cmd":"frameTimes"}; with "continuous": true the
// window draws one frame after another from then on, as under an animation, so a stall of its
// thread shows as a gap between frames. Input goes through the display server, as a user's does. Without the
// variable nothing of it exists.
class UiProbe : public QObject
{
    Q_OBJECT

public:
    static inline const char* const s_szServerVariable = "VRN_UI_PROBE";

    static void AttachIfRequested(QQmlApplicationEngine& engine);

private:
    UiProbe(QQuickWindow* pWindow, const QString& sServerName);

    void OnReadyRead();
    void OnFrameSwapped();
    void Send(const QJsonObject& message);
    QJsonObject Describe() const;
    QJsonObject Grab(const QString& sPath) const;
    QJsonObject StartFrameTimes(bool fContinuous);
    QJsonObject FrameTimes() const;
    void DescribeItems(QQuickItem* pItem, QJsonArray& items) const;

    QQuickWindow* m_pWindow;
    QLocalSocket* m_pSocket;
    FrameTimer* m_pFrameTimer = nullptr;
    bool m_fContinuous = false;
};

} // namespace VRN
