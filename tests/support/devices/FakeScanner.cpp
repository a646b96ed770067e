/*
 * Holds one original connector per id. Each Scan emits a fresh FakeConnector copy of every
 * original, in the map's key order, so the copies share the original's link but open and close on
 * their own.
 */
#include "tests/support/devices/FakeScanner.h"

#include "tests/support/devices/FakeConnector.h"

namespace VRN::Test
{

FakeScanner::FakeScanner(QObject* pParent) : Scanner(pParent)
{
    Stop();
}

Connector::Ptr_t FakeScanner::Plug(const QString& sConnectorId)
{
    const Connector::Ptr_t pConnector = QSharedPointer<FakeConnector>::create(sConnectorId);
    // Plugging an id again replaces the earlier connector; copies already handed out keep the old
    // link.
    m_Plugged.insert(sConnectorId, pConnector);
    return pConnector;
}

void FakeScanner::Remove(const QString& sConnectorId)
{
    m_Plugged.remove(sConnectorId);
}

void FakeScanner::Scan()
{
    for (const Connector::Ptr_t& pConnector : std::as_const(m_Plugged))
    {
        Q_EMIT ConnectorFound(QSharedPointer<FakeConnector>::create(pConnector),
                              QSharedPointer<ExternalDevicePayload>::create());
    }
}

} // namespace VRN::Test
