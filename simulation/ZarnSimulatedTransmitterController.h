#pragma once

#include "devices/zarn/TransactionCounter.h"
#include "simulation/SimulatedDeviceController.h"

namespace VRN::Zarn
{

// Simulated ZARN transmitters. They work on the controller's thread.
class SimulatedTransmitterController : public SimulatedDeviceController
{
    Q_OBJECT

public:
    SimulatedTransmitterController();
    ~SimulatedTransmitterController() override;

    QString GetFamily() const override;

protected:
    SimulatedDevice::Ptr_t CreateDevice(const QVariantMap& settings) override;

private:
    // Numbers the frames of all its transmitters.
    const TransactionCounter::Ptr_t m_pTransactionCounter = TransactionCounter::Ptr_t::create();
};

} // namespace VRN::Zarn
