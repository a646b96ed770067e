/*
 * The ZARN USB connector, whose item list adds nothing to the base USB connector's.
 */
#include "devices/zarn/ZarnUsbConnector.h"

namespace VRN::Zarn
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

} // namespace VRN::Zarn
