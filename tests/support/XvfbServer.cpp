/*
 * Launches Xvfb as a child process and reads the display number it prints on standard output,
 * keeping it as a DISPLAY value such as ":3". The destructor asks the server to terminate and
 * kills it if it has not exited within five seconds.
 */
#include "tests/support/XvfbServer.h"

#include "tests/support/ChildProcessTie.h"

#include <QDeadlineTimer>

namespace VRN::Test
{

XvfbServer::~XvfbServer()
{
    if (m_Process.state() == QProcess::NotRunning)
        return;
    m_Process.terminate();
    if (!m_Process.waitForFinished(5000))
        m_Process.kill();
    // Waits again after kill so the process has ended before m_Process is destroyed.
    m_Process.waitForFinished(5000);
}

bool XvfbServer::Start(const QString& sScreen, int iTimeoutMs)
{
    // With -displayfd the server takes a free display itself and writes its number to the
    // given descriptor once it accepts connections.
    m_Process.setProcessChannelMode(QProcess::SeparateChannels);
    ChildProcessTie::Tie(m_Process);
    m_Process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                             QStringLiteral("-screen"), QStringLiteral("0"), sScreen,
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_Process.waitForStarted(iTimeoutMs))
    {
        m_sError = QStringLiteral("Xvfb did not start: ") + m_Process.errorString();
        return false;
    }
    QByteArray output;
    // One deadline covers every wait, so bytes arriving slowly cannot stretch the total time past
    // iTimeoutMs.
    const QDeadlineTimer deadline(iTimeoutMs);
    // Keeps reading until a whole line has arrived, because the number may come in several chunks.
    while (!output.contains('\n'))
    {
        if (deadline.hasExpired() || !m_Process.waitForReadyRead(int(deadline.remainingTime())))
        {
            m_sError = QStringLiteral("Xvfb reported no display: ") + QString::fromLocal8Bit(m_Process.readAllStandardError());
            return false;
        }
        output += m_Process.readAllStandardOutput();
    }
    // Example: output "3\n" trims to "3", giving ":3".
    m_Display = ':' + output.trimmed();
    return true;
}

} // namespace VRN::Test
