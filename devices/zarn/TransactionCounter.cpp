/*
 * Hands out frame numbers from one atomic value, retrying the swap whenever another thread drew
 * first.
 */
#include "devices/zarn/TransactionCounter.h"

namespace VRN::Zarn
{

TransactionCounter::TransactionCounter(quint16 wLastValue)
    : m_wLastValue(wLastValue)
{
}

quint16 TransactionCounter::Next()
{
    quint16 wCurrent = m_wCurrent.load(std::memory_order_relaxed);
    quint16 wNext = 0;
    do
    {
        // Past the last value the count restarts at 0.
        wNext = wCurrent >= m_wLastValue ? 0 : static_cast<quint16>(wCurrent + 1);
    } while (!m_wCurrent.compare_exchange_weak(wCurrent, wNext, std::memory_order_relaxed));
    return wNext;
}

} // namespace VRN::Zarn
