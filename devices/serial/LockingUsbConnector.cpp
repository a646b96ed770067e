#include "devices/serial/LockingUsbConnector.h"

namespace VRN
{

LockingUsbConnector::LockingUsbConnector(const QString& sId) : UsbConnector(sId)
{
}

LockingUsbConnector::LockingUsbConnector(const Connector::Ptr_t& pOther) : UsbConnector(pOther)
{
}

LockingUsbConnector::ScopedLock_t LockingUsbConnector::GetScopedLock()
{
    return ScopedLock_t::create(&m_Mutex);
}

} // namespace VRN
