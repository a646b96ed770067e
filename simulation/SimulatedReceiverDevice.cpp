/*
 * Builds a simulated receiver on ReceiverDevice's default tree for the family. The tree comes from
 * a static function because it is needed before the base is constructed.
 */
#include "simulation/SimulatedReceiverDevice.h"

#include "devices/ReceiverDevice.h"

namespace VRN
{

SimulatedReceiverDevice::SimulatedReceiverDevice(const QString& sFamily, const QString& sId)
    : SimulatedDevice(GetDefaultAttributesMap(sFamily), sId)
{
}

SimulatedReceiverDevice::~SimulatedReceiverDevice() = default;

QSharedPointer<DeviceAttributes> SimulatedReceiverDevice::GetDefaultAttributesMap(const QString& sFamily)
{
    return ReceiverDevice::GetDefaultDeviceAttributesMap(sFamily);
}

} // namespace VRN
