#include "firmware/RecorderFwPacketController.h"

#include "firmware/RecorderFwPacket.h"

namespace VRN
{

RecorderFwPacketController::RecorderFwPacketController() = default;

RecorderFwPacketController::~RecorderFwPacketController()
{
    WaitForPacketTasks();
}

void RecorderFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<RecorderFwPacket>(pPacketExtractor);
}

} // namespace VRN
