/*
 * Makes the generic local firmware controller build RecorderFwPacket objects, through the
 * templated family helpers.
 */
#include "firmware/RecorderFwPacketController.h"

#include "firmware/RecorderFwPacket.h"

namespace VRN
{

RecorderFwPacketController::RecorderFwPacketController() = default;

RecorderFwPacketController::~RecorderFwPacketController()
{
    // Waits in the derived destructor, while the object is still a RecorderFwPacketController, so
    // pending package tasks end before this part is torn down.
    WaitForPacketTasks();
}

void RecorderFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<RecorderFwPacket>(pPacketExtractor);
}

Packet::Ptr_t RecorderFwPacketController::NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const
{
    return NewFamilyPacket<RecorderFwPacket>(pPacketExtractor);
}

} // namespace VRN
