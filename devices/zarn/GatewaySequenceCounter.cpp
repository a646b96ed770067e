/*
 * Draws 16-bit sequence numbers from an atomic last value, with one instance shared by the whole
 * process.
 */
#include "devices/zarn/GatewaySequenceCounter.h"

namespace VRN::Zarn
{

GatewaySequenceCounter::GatewaySequenceCounter(quint16 wLast)
    : m_wLast(wLast)
{
}

quint16 GatewaySequenceCounter::Next()
{
    // Unsigned atomic arithmetic wraps modulo 2^16.
    return static_cast<quint16>(m_wLast.fetch_add(1, std::memory_order_relaxed) + 1);
}

GatewaySequenceCounter& GatewaySequenceCounter::Shared()
{
    // Built on the first call; C++ makes that initialisation thread-safe.
    static GatewaySequenceCounter s_counter;
    return s_counter;
}

} // namespace VRN::Zarn
