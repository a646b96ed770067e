#pragma once

#include <QEventLoop>
#include <QList>
#include <QObject>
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
