#include "firmware/CorvidChargeDockFwPacketController.h"

#include "firmware/CorvidChargeDockFwPacket.h"

namespace VRN
{

CorvidChargeDockFwPacketController::CorvidChargeDockFwPacketController() = default;

CorvidChargeDockFwPacketController::~CorvidChargeDockFwPacketController()
{
    WaitForPacketTasks();
}

void CorvidChargeDockFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<CorvidChargeDockFwPacket>(pPacketExtractor);
}

} // namespace VRN
