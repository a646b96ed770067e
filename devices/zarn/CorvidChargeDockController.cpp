/*
 * Builds the Corvid charge-dock devices for the shared charge-dock controller. Each connector
 * handed to CreateDevice becomes a CorvidChargeDockDevice that shares this controller's packet
 * controller and is passed to InitializeDock. The destructor stops device creation before the
 * object goes away.
 */
#include "devices/zarn/CorvidChargeDockController.h"

#include "devices/zarn/CorvidChargeDockDevice.h"

namespace VRN::Zarn
{

CorvidChargeDockController::CorvidChargeDockController(const QSharedPointer<PacketController>& pPacketController)
    : ChargeDockController(pPacketController)
{
}

CorvidChargeDockController::~CorvidChargeDockController()
{
    // CreateDevice runs on the pool: no creation may outlive this class.
    StopDeviceCreation();
}

QString CorvidChargeDockController::GetFamily() const
{
    return CorvidChargeDockDevice::s_sFamily;
}

void CorvidChargeDockController::CreateDevice(Connector::Ptr_t pConnector)
{
    InitializeDock(QSharedPointer<CorvidChargeDockDevice>::create(pConnector, GetPacketController()));
}

QString CorvidChargeDockController::GetExpectedDescription() const
{
    return s_sExpectedDescription;
}

} // namespace VRN::Zarn
