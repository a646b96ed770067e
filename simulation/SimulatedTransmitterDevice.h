#pragma once

#include "simulation/SimulatedDevice.h"

namespace VRN
{

// A simulated transmitter: the transmitter key set, unchanged. Concrete simulators derive from it.
class SimulatedTransmitterDevice : public SimulatedDevice
{
    Q_OBJECT

public:
    SimulatedTransmitterDevice(const QString& sFamily, const QString& sId);
    ~SimulatedTransmitterDevice() override;

    static QSharedPointer<DeviceAttributes> GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
