#pragma once

#include "devices/zarn/TransactionCounter.h"
#include "simulation/SimulatedDeviceController.h"

#include <QThread>

namespace VRN::Zarn
{

// Simulated ZARN gateways, each working in a thread of its own from its initialisation on.
// Removing a gateway, or destroying the controller, stops its thread.
class SimulatedGatewayController : public SimulatedDeviceController
{
    Q_OBJECT

public:
    SimulatedGatewayController();
    // Closes the gateways inside their threads first, so no socket dies outside its thread.
    ~SimulatedGatewayController() override;

    QString GetFamily() const override;

    // Asks the thread to quit and waits for it without a time limit.
    static void StopThread(const QSharedPointer<QThread>& pThread);

protected:
    SimulatedDevice::Ptr_t CreateDevice(const QVariantMap& settings) override;
    bool InitializeDevice(SimulatedDevice::Ptr_t pDevice) override;
    void RemoveDevice(const QString& sDeviceId) override;

private:
    // Numbers the relayed frames of all its gateways.
    const TransactionCounter::Ptr_t m_pTransactionCounter = TransactionCounter::Ptr_t::create();
    QMap<QString, QSharedPointer<QThread>> m_Threads;
};

} // namespace VRN::Zarn
