#include "firmware/ZarnGatewayFwPacketController.h"

#include "firmware/ZarnGatewayFwPacket.h"

namespace VRN
{

ZarnGatewayFwPacketController::ZarnGatewayFwPacketController() = default;

ZarnGatewayFwPacketController::~ZarnGatewayFwPacketController()
{
    WaitForPacketTasks();
}

void ZarnGatewayFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<ZarnGatewayFwPacket>(pPacketExtractor);
}

} // namespace VRN
