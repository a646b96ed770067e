/*
 * Drives discovery with one timer. Each tick calls Scan and then emits ValidateConnectors, in the
 * order they were connected. The timer is started at construction with the default period.
 */
#include "devices/Scanner.h"

namespace VRN
{

Scanner::Scanner(QObject* pParent) : QObject(nullptr), m_pTimer(new QTimer(this))
{
    setParent(pParent);
    connect(m_pTimer, &QTimer::timeout, this, &Scanner::Scan);
    connect(m_pTimer, &QTimer::timeout, this, &Scanner::ValidateConnectors);
    m_pTimer->setInterval(s_nDefaultPeriod);
    m_pTimer->start();
}

Scanner::~Scanner()
{
    // Disconnects before stopping, so no tick can reach the pure virtual Scan once the derived
    // part is gone.
    m_pTimer->disconnect();
    m_pTimer->stop();
}

void Scanner::SetPeriod(unsigned int dwMilliseconds)
{
    // The cast keeps values up to INT_MAX; larger ones do not fit an int.
    m_pTimer->setInterval(static_cast<int>(dwMilliseconds));
}

void Scanner::Start()
{
    m_pTimer->start();
}

void Scanner::Stop()
{
    m_pTimer->stop();
}

} // namespace VRN
