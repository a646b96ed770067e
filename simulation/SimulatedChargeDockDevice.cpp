/*
 * Builds a simulated dock on the family's default charge-dock tree. The map comes from a static
 * function because it is needed in the base initializer, before the object exists.
 */
#include "simulation/SimulatedChargeDockDevice.h"

#include "core/ChargeDockAttributes.h"

namespace VRN
{

SimulatedChargeDockDevice::SimulatedChargeDockDevice(const QString& sFamily, const QString& sId)
    : SimulatedDevice(GetDefaultAttributesMap(sFamily), sId)
{
}

SimulatedChargeDockDevice::~SimulatedChargeDockDevice() = default;

QSharedPointer<DeviceAttributes> SimulatedChargeDockDevice::GetDefaultAttributesMap(const QString& sFamily)
{
    return ChargeDockAttributes::GetDefaultAttributesMap(sFamily);
}

} // namespace VRN
