/*
 * Makes the generic local firmware controller build ZarnGatewayFwPacket objects, through the
 * templated family helpers.
 */
#include "firmware/ZarnGatewayFwPacketController.h"

#include "firmware/ZarnGatewayFwPacket.h"

namespace VRN
{

ZarnGatewayFwPacketController::ZarnGatewayFwPacketController() = default;

ZarnGatewayFwPacketController::~ZarnGatewayFwPacketController()
{
    // Waits in the derived destructor, while the object is still a ZarnGatewayFwPacketController,
    // so pending package tasks end before this part is torn down.
    WaitForPacketTasks();
}

void ZarnGatewayFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<ZarnGatewayFwPacket>(pPacketExtractor);
}

Packet::Ptr_t ZarnGatewayFwPacketController::NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const
{
    return NewFamilyPacket<ZarnGatewayFwPacket>(pPacketExtractor);
}

} // namespace VRN
