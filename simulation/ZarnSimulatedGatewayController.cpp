/*
 * Creates ZARN simulated gateways that all share one transaction counter. Each gateway that passes
 * initialisation is moved into a QThread of its own, kept under its device id. That thread is
 * stopped when the gateway is removed or when the controller is destroyed.
 */
#include "simulation/ZarnSimulatedGatewayController.h"

#include "simulation/ZarnSimulatedGatewayDevice.h"

namespace VRN::Zarn
{

SimulatedGatewayController::SimulatedGatewayController() = default;

SimulatedGatewayController::~SimulatedGatewayController()
{
    PrepareToQuit();
    for (const QSharedPointer<QThread>& pThread : qAsConst(m_Threads))
    {
        StopThread(pThread);
    }
}

QString SimulatedGatewayController::GetFamily() const
{
    return SimulatedGatewayDevice::Attributes::Item::Family::sZarnSimulatedGateway;
}

void SimulatedGatewayController::StopThread(const QSharedPointer<QThread>& pThread)
{
    // A null pointer is ignored, which is what QMap::take returns for an id that has no thread.
    if (pThread)
    {
        pThread->quit();
        pThread->wait();
    }
}

SimulatedDevice::Ptr_t SimulatedGatewayController::CreateDevice(const QVariantMap& settings)
{
    const QString sId = GetDeviceIdSetting(settings, SimulatedGatewayDevice::Attributes::Settings::sDeviceId);
    // A missing or empty device id yields a null device, and no gateway is created.
    if (sId.isEmpty())
    {
        return {};
    }
    return QSharedPointer<SimulatedGatewayDevice>::create(sId, settings, m_pTransactionCounter);
}

bool SimulatedGatewayController::InitializeDevice(SimulatedDevice::Ptr_t pDevice)
{
    if (!SimulatedDeviceController::InitializeDevice(pDevice))
    {
        return false;
    }
    const QString sId = pDevice->GetId();
    // A gateway of this id closed by PrepareToQuit left its thread idle, still running.
    StopThread(m_Threads.take(sId));
    auto pThread = QSharedPointer<QThread>::create();
    pThread->setObjectName(GetFamily() + Attributes::sIdSeparator + sId);
    // The device is moved before the thread starts, so its slots and sockets belong to the new
    // thread from its first event.
    pDevice->moveToThread(pThread.data());
    m_Threads.insert(sId, pThread);
    pThread->start(QThread::InheritPriority);
    return true;
}

void SimulatedGatewayController::RemoveDevice(const QString& sDeviceId)
{
    SimulatedDeviceController::RemoveDevice(sDeviceId);
    // The base removal runs first; the thread is stopped only afterwards.
    StopThread(m_Threads.take(sDeviceId));
}

} // namespace VRN::Zarn
