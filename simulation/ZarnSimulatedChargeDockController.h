#pragma once

#include "devices/zarn/TransactionCounter.h"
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

private:
    // Numbers the frames of all its docks.
    const TransactionCounter::Ptr_t m_pTransactionCounter = TransactionCounter::Ptr_t::create();
};

} // namespace VRN::Zarn
