#pragma once

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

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

} // namespace VRN::Bench
