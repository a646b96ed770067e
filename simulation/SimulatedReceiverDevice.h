#pragma once

#include "simulation/SimulatedDevice.h"

namespace VRN
{

// A simulated multi-channel receiver: the multi-channel receiver key set, unchanged. Concrete
// simulators derive from it.
class SimulatedReceiverDevice : public SimulatedDevice
{
    Q_OBJECT

public:
    SimulatedReceiverDevice(const QString& sFamily, const QString& sId);
    ~SimulatedReceiverDevice() override;

    static QSharedPointer<DeviceAttributes> GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
