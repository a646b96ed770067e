/*
 * Creates ZARN charge docks. Only settings whose device id parses as an unsigned decimal number
 * that fits in 32 bits make a device, and every dock receives the controller's transaction
 * counter.
 */
#include "simulation/ZarnSimulatedChargeDockController.h"

#include "simulation/ZarnSimulatedChargeDockDevice.h"

namespace VRN::Zarn
{

SimulatedChargeDockController::SimulatedChargeDockController() = default;

SimulatedChargeDockController::~SimulatedChargeDockController() = default;

QString SimulatedChargeDockController::GetFamily() const
{
    return SimulatedChargeDockDevice::Attributes::Item::Family::sZarnSimulatedChargeDock;
}

SimulatedDevice::Ptr_t SimulatedChargeDockController::CreateDevice(const QVariantMap& settings)
{
    const QString sId = GetDeviceIdSetting(settings, SimulatedChargeDockDevice::Attributes::Settings::sDeviceId);
    bool bNumber = false;
    // Parsing fails on non-digits or on values above 4294967295. "0042" passes, while "-1" and
    // "4294967296" do not.
    sId.toUInt(&bNumber, 10);
    if (!bNumber)
    {
        return {};
    }
    // The id stays the text as given, leading zeros and all.
    return QSharedPointer<SimulatedChargeDockDevice>::create(sId, settings, m_pTransactionCounter);
}

} // namespace VRN::Zarn
