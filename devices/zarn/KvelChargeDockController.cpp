/*
 * Creates a KvelChargeDockDevice for each connector passed to CreateDevice and hands it to
 * InitializeDock. The family and expected description it reports come from constants of the device
 * and controller.
 */
#include "devices/zarn/KvelChargeDockController.h"

#include "devices/zarn/KvelChargeDockDevice.h"

namespace VRN::Zarn
{

KvelChargeDockController::KvelChargeDockController() : ChargeDockController({})
{
}

KvelChargeDockController::~KvelChargeDockController()
{
    // CreateDevice runs on the pool: no creation may outlive this class.
    StopDeviceCreation();
}

QString KvelChargeDockController::GetFamily() const
{
    return KvelChargeDockDevice::s_sFamily;
}

void KvelChargeDockController::CreateDevice(Connector::Ptr_t pConnector)
{
    // A new device for every connector, even one seen before.
    InitializeDock(QSharedPointer<KvelChargeDockDevice>::create(pConnector));
}

QString KvelChargeDockController::GetExpectedDescription() const
{
    return s_sExpectedDescription;
}

} // namespace VRN::Zarn
