/*
 * Builds ZARN simulated transmitters from device settings and hands each one the controller's
 * shared transaction counter, so their frames are numbered from one sequence.
 */
#include "simulation/ZarnSimulatedTransmitterController.h"

#include "simulation/ZarnSimulatedTransmitterDevice.h"

namespace VRN::Zarn
{

SimulatedTransmitterController::SimulatedTransmitterController() = default;

SimulatedTransmitterController::~SimulatedTransmitterController() = default;

QString SimulatedTransmitterController::GetFamily() const
{
    return SimulatedTransmitterDevice::Attributes::Item::Family::sZarnSimulatedTransmitter;
}

SimulatedDevice::Ptr_t SimulatedTransmitterController::CreateDevice(const QVariantMap& settings)
{
    const QString sId = GetDeviceIdSetting(settings, SimulatedTransmitterDevice::Attributes::Settings::sDeviceId);
    // A setting without an id makes no device: the caller gets a null pointer.
    if (sId.isEmpty())
    {
        return {};
    }
    return QSharedPointer<SimulatedTransmitterDevice>::create(sId, settings, m_pTransactionCounter);
}

} // namespace VRN::Zarn
