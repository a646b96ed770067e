/*
 * Supplies the Recorder specifics to the shared USB family controller: the family name, a default
 * attribute map built with an empty family, the unknown-connector message, and the family test
 * that the base applies when a device fails to initialise.
 */
#include "devices/serial/RecorderController.h"

#include "core/RecorderDeviceAttributes.h"

namespace VRN::Recorder
{

QString RecorderController::GetFamily() const
{
    return RecorderDevice::Attributes::Item::Family::sRecorder;
}

QSharedPointer<DeviceAttributes> RecorderController::GetDefaultAttributesMap() const
{
    return RecorderDeviceAttributes::GetDefaultAttributesMap(QString());
}

// The test is a case-sensitive substring match, so a serial number that holds the expected
// description anywhere counts as a Recorder, and that port is retried rather than given a
// placeholder.
bool RecorderController::IdentifiesFamily(const Device::Ptr_t& pDevice) const
{
    // A Recorder is told by its serial number, not by its USB description.
    return pDevice->GetConnectorValue(VRN::UsbConnector::Attributes::Item::sSerialNumber)
        .toString()
        .contains(RecorderDevice::GetExpectedUsbDescription(), Qt::CaseSensitive);
}

QString RecorderController::GetUnknownConnectorTypeMessage() const
{
    return s_sUnknownConnectorType;
}

} // namespace VRN::Recorder
