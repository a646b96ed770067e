#include "devices/serial/RecorderUsbConnector.h"

namespace VRN::Recorder
{

UsbConnector::UsbConnector(const QString& sId) : VRN::UsbConnector(sId)
{
    UsbConnector::BuildDefaultAttributes();
}

UsbConnector::UsbConnector(const Connector::Ptr_t& pOther) : VRN::UsbConnector(pOther)
{
}

void UsbConnector::BuildDefaultAttributes() const
{
}

UsbConnector::ScopedLock_t UsbConnector::GetScopedLock()
{
    return ScopedLock_t::create(&m_Mutex);
}

} // namespace VRN::Recorder
