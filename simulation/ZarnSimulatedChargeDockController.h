#pragma once

#include "simulation/SimulatedDeviceController.h"

namespace VRN::Zarn
{

// Simulated ZARN charge docks, each identified by an unsigned 32-bit decimal number. They work on
// the controller's thread.
class SimulatedChargeDockController : public SimulatedDeviceController
{
    Q_OBJECT

public:
    SimulatedChargeDockController();
    ~SimulatedChargeDockController() override;

    QString GetFamily() const override;

protected:
    SimulatedDevice::Ptr_t CreateDevice(const QVariantMap& settings) override;
};

} // namespace VRN::Zarn
