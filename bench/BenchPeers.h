#pragma once

#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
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

// CPU time of this process and of the peers over one stretch of wall time.
struct Stretch_t
{
    double dWall = 0.0;
    double dOwnCpu = 0.0;
    double dPeersCpu = 0.0;

    double OwnShare() const { return dOwnCpu / dWall; }
    double PeersShare() const { return dPeersCpu / dWall; }
};

// Runs the event loop for the given time and measures both processes meanwhile.
inline Stretch_t MeasureStretch(const PeersProcess& peers, int nSeconds)
{
    const CpuTime_t before = CpuSeconds();
    const double dPeersBefore = peers.CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(nSeconds * 1000);
    Stretch_t stretch;
    stretch.dWall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    stretch.dOwnCpu = (CpuSeconds() - before).Total();
    stretch.dPeersCpu = peers.CpuSeconds() - dPeersBefore;
    return stretch;
}

} // namespace VRN::Bench
