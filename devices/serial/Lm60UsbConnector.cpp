/*
 * The LM60 USB connector: a locking USB connector whose default attributes are empty.
 */
#include "devices/serial/Lm60UsbConnector.h"

namespace VRN::Lm60
{

UsbConnector::UsbConnector(const QString& sId) : LockingUsbConnector(sId)
{
    // The qualified call runs this class's version, which adds nothing.
    UsbConnector::BuildDefaultAttributes();
}

UsbConnector::UsbConnector(const Connector::Ptr_t& pOther) : LockingUsbConnector(pOther)
{
}

void UsbConnector::BuildDefaultAttributes() const
{
}

} // namespace VRN::Lm60
