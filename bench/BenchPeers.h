#pragma once

#include "bench/BenchSupport.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstdio>

// The simulated peers of a load benchmark run in a process of their own (bench_peers), so the
// benchmark's process holds only the program's code under measurement.
namespace VRN::Bench
{

// What bench_peers prints once every simulated device runs.
inline const QByteArray s_PeersReady = QByteArrayLiteral("ready");

// bench_peers of this build, unless VRN_BENCH_PEERS names another one.
inline QString PeersExecutable()
{
    const QString sOverride = qEnvironmentVariable("VRN_BENCH_PEERS");
    return sOverride.isEmpty() ? QStringLiteral(VRN_BENCH_PEERS_EXECUTABLE) : sOverride;
}

class PeersProcess
{
public:
    PeersProcess() = default;
    PeersProcess(const PeersProcess&) = delete;
    PeersProcess& operator=(const PeersProcess&) = delete;
    ~PeersProcess() { Stop(); }

    // Starts bench_peers with the arguments and waits until it reports its devices running.
    bool Start(const QStringList& arguments, int nGiveUpMs)
    {
        m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Process.start(PeersExecutable(), arguments);
        if (!m_Process.waitForStarted(nGiveUpMs))
        {
            std::printf("FAILED: %s did not start\n", qPrintable(PeersExecutable()));
            return false;
        }
        while (m_Process.waitForReadyRead(nGiveUpMs))
        {
            while (m_Process.canReadLine())
            {
                const QByteArray line = m_Process.readLine().trimmed();
                if (line == s_PeersReady)
                {
                    return true;
                }
                std::printf("peers: %s\n", line.constData());
            }
        }
        return false;
    }

    // CPU time of the peers so far, in seconds.
    double CpuSeconds() const { return ProcessCpuSeconds(m_Process.processId()); }

    // Closing its input ends bench_peers.
    void Stop()
    {
        if (m_Process.state() == QProcess::NotRunning)
        {
            return;
        }
        m_Process.closeWriteChannel();
        if (!m_Process.waitForFinished(10000))
        {
            m_Process.kill();
            m_Process.waitForFinished();
        }
    }

private:
    QProcess m_Process;
};

} // namespace VRN::Bench
