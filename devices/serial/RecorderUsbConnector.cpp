/*
 * Gives the Recorder link its own connector type; its default-attribute step adds nothing to what
 * the locking USB connector builds.
 */
#include "devices/serial/RecorderUsbConnector.h"

namespace VRN::Recorder
{

UsbConnector::UsbConnector(const QString& sId) : LockingUsbConnector(sId)
{
    UsbConnector::BuildDefaultAttributes();
}

UsbConnector::UsbConnector(const Connector::Ptr_t& pOther) : LockingUsbConnector(pOther)
{
}

void UsbConnector::BuildDefaultAttributes() const
{
}

} // namespace VRN::Recorder
