/*
 * Supplies the LM60 transmitter family's name, default attributes and identification rule to the
 * shared USB serial family controller.
 */
#include "devices/serial/Lm60TransmitterController.h"

#include "core/TransmitterDeviceAttributes.h"

namespace VRN::Lm60
{

QString TransmitterController::GetFamily() const
{
    return TransmitterDevice::Attributes::Item::Family::sLm60Transmitter;
}

QSharedPointer<DeviceAttributes> TransmitterController::GetDefaultAttributesMap() const
{
    // The defaults are built with an empty family text.
    return TransmitterDeviceAttributes::GetDefaultAttributesMap(QString());
}

bool TransmitterController::IdentifiesFamily(const Device::Ptr_t& pDevice) const
{
    // A device belongs to the family only when its USB description equals the expected transmitter
    // text exactly.
    return pDevice->GetConnectorValue(VRN::UsbConnector::Attributes::Item::sDescription).toString() ==
           TransmitterDevice::GetExpectedUsbDescription();
}

QString TransmitterController::GetUnknownConnectorTypeMessage() const
{
    return s_sUnknownConnectorType;
}

} // namespace VRN::Lm60
