#pragma once

#include <QtGlobal>

#include <atomic>

namespace VRN::Zarn
{

// Numbers the application-mode and broadcast packets of the gateway link. One counter serves the
// whole process (every gateway device, USB and network, and the discovery probe): senders draw
// the next value and put it into the packet they build.
class GatewaySequenceCounter
{
public:
    // The first value drawn is the one after wLast.
    explicit GatewaySequenceCounter(quint16 wLast = 0);
    GatewaySequenceCounter(const GatewaySequenceCounter&) = delete;
    GatewaySequenceCounter& operator=(const GatewaySequenceCounter&) = delete;

    // Increments and reads in one atomic step, so two senders never draw the same value from one
    // increment; 65535 is followed by 0.
    quint16 Next();

    // The process-wide counter; it starts at 0, so the first packet after start carries 1.
    static GatewaySequenceCounter& Shared();

private:
    std::atomic<quint16> m_wLast;
};

} // namespace VRN::Zarn
