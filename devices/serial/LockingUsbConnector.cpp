/*
 * Hands out a lock token over the connector's recursive mutex, so one thread may take it again
 * while it already holds it.
 */
#include "devices/serial/LockingUsbConnector.h"

namespace VRN
{

LockingUsbConnector::LockingUsbConnector(const QString& sId) : UsbConnector(sId)
{
}

LockingUsbConnector::LockingUsbConnector(const Connector::Ptr_t& pOther) : UsbConnector(pOther)
{
}

LockToken_t LockingUsbConnector::GetScopedLock()
{
    return TakeLockToken(m_Mutex);
}

} // namespace VRN
