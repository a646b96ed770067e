#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace VRN::Test
{

// An X server of a test's own: Xvfb on the first free display number, which the server picks
// and reports itself, stopped when the object goes.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server with one screen of the given size; false, with the reason in Error(),
    // when it does not come up within the time-out.
    bool Start(const QString& sScreen = QStringLiteral("1600x1000x24"), int iTimeoutMs = 20000);

    // The value for DISPLAY, such as ":3".
    QByteArray Display() const { return m_Display; }
    QString Error() const { return m_sError; }

private:
    QProcess m_Process;
    QByteArray m_Display;
    QString m_sError;
};

} // namespace VRN::Test
