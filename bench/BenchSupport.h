#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace VRN::Bench
{

// Runs the event loop until the condition holds, checking it whenever the signal comes, or until
// nGiveUpMs have passed; answers the condition.
template <typename Sender_t, typename Signal_t>
bool WaitFor(const Sender_t* pSender, Signal_t signal, int nGiveUpMs, const std::function<bool()>& condition)
{
    QEventLoop loop;
    QObject::connect(pSender, signal, &loop, [&] {
        if (condition())
        {
            loop.quit();
        }
    });
    QTimer::singleShot(nGiveUpMs, &loop, &QEventLoop::quit);
    if (!condition())
    {
        loop.exec();
    }
    return condition();
}

// The value below which that share of the nanosecond values lies, in microseconds.
inline double Percentile(QList<qint64> values, double dShare)
{
    std::sort(values.begin(), values.end());
    const auto nIndex = static_cast<qsizetype>(dShare * static_cast<double>(values.size() - 1) + 0.5);
    return static_cast<double>(values.at(nIndex)) / 1000.0;
}

// User and system time of a process so far, every thread, in seconds; negative when it cannot be
// read.
inline double ProcessCpuSeconds(qint64 nPid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(nPid));
    if (!stat.open(QIODevice::ReadOnly))
    {
        return -1.0;
    }
    const QByteArray line = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
    {
        return -1.0;
    }
    const qint64 nTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return static_cast<double>(nTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The machine's load average over the last minute, as the kernel reports it.
inline QByteArray LoadAverage()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().split(' ').value(0) : QByteArray("?");
}

// Whether the benchmark runs inside the private network namespace of tools/netns-run already.
inline bool IsInPrivateNetwork()
{
    return qEnvironmentVariable("VRN_NETNS") == QLatin1String("1");
}

// How long to measure: the first argument in seconds, at least one; nDefault without it.
inline int SecondsArgument(int argc, char** argv, int nDefault)
{
    return argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : nDefault;
}

// Starts the benchmark anew inside the private network namespace of tools/netns-run (at
// szNetnsRun), with the pair carrying the simulated peers' default addresses. Returns only when
// that failed.
inline int RestartInPrivateNetwork(const char* szNetnsRun, char** argv)
{
    setenv("VRN_NETNS_ADDR_A", "192.168.0.1/24", 1);
    setenv("VRN_NETNS_ADDR_B", "192.168.0.2/24", 1);
    std::vector<char*> args{const_cast<char*>(szNetnsRun)};
    for (char** pArg = argv; *pArg != nullptr; ++pArg)
    {
        args.push_back(*pArg);
    }
    args.push_back(nullptr);
    execv(szNetnsRun, args.data());
    std::perror("tools/netns-run");
    return 1;
}

} // namespace VRN::Bench
