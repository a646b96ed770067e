/*
 * Builds a simulated transmitter on the family's default transmitter tree. The tree comes from a
 * static function because it is needed before the base is constructed.
 */
#include "simulation/SimulatedTransmitterDevice.h"

#include "core/TransmitterDeviceAttributes.h"

namespace VRN
{

SimulatedTransmitterDevice::SimulatedTransmitterDevice(const QString& sFamily, const QString& sId)
    : SimulatedDevice(GetDefaultAttributesMap(sFamily), sId)
{
}

SimulatedTransmitterDevice::~SimulatedTransmitterDevice() = default;

QSharedPointer<DeviceAttributes> SimulatedTransmitterDevice::GetDefaultAttributesMap(const QString& sFamily)
{
    return TransmitterDeviceAttributes::GetDefaultAttributesMap(sFamily);
}

} // namespace VRN
