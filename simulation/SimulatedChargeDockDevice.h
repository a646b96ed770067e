#pragma once

#include "simulation/SimulatedDevice.h"

namespace VRN
{

// A simulated charge dock: the charge dock key set, unchanged. Concrete simulators derive from it.
class SimulatedChargeDockDevice : public SimulatedDevice
{
    Q_OBJECT

public:
    SimulatedChargeDockDevice(const QString& sFamily, const QString& sId);
    ~SimulatedChargeDockDevice() override;

    static QSharedPointer<DeviceAttributes> GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
