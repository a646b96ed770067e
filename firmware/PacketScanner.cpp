/*
 * Drives a subclass's Scan from a repeating timer that starts in the constructor; SetPeriod, Start
 * and Stop control that timer.
 */
#include "firmware/PacketScanner.h"

namespace VRN
{

PacketScanner::PacketScanner(QObject* pParent) : QObject(nullptr), m_pTimer(new QTimer(this))
{
    setParent(pParent);
    connect(m_pTimer, &QTimer::timeout, this, &PacketScanner::Scan);
    // Both slots are directly connected, so on each tick Scan runs first and then
    // CheckPacketsExist is emitted.
    connect(m_pTimer, &QTimer::timeout, this, &PacketScanner::CheckPacketsExist);
    m_pTimer->setInterval(static_cast<int>(s_dwDefaultPeriod));
    m_pTimer->start();
}

PacketScanner::~PacketScanner()
{
    m_pTimer->stop();
    m_pTimer->disconnect();
}

void PacketScanner::SetPeriod(uint32_t dwPeriod)
{
    // QTimer takes an int, so larger periods are clamped; for example, 4000000000 ms becomes
    // 2147483647 ms.
    m_pTimer->setInterval(static_cast<int>(qMin<uint32_t>(dwPeriod, INT32_MAX)));
}

void PacketScanner::Start()
{
    m_pTimer->start();
}

void PacketScanner::Stop()
{
    m_pTimer->stop();
}

void PacketScanner::RequestScan()
{
    // Calls Scan directly and leaves the timer's schedule as it was.
    Scan();
}

} // namespace VRN
