/*
 * Binds the local package controller to the LM60 transmitter family, so packages created from
 * found extractors and new packages are both built as Lm60TransmitterFwPacket through the base's
 * family templates.
 */
#include "firmware/Lm60TransmitterFwPacketController.h"

#include "firmware/Lm60TransmitterFwPacket.h"

namespace VRN
{

Lm60TransmitterFwPacketController::Lm60TransmitterFwPacketController() = default;

Lm60TransmitterFwPacketController::~Lm60TransmitterFwPacketController()
{
    // Blocks until the controller's package tasks have finished before the object is torn down.
    WaitForPacketTasks();
}

void Lm60TransmitterFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<Lm60TransmitterFwPacket>(pPacketExtractor);
}

Packet::Ptr_t Lm60TransmitterFwPacketController::NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const
{
    return NewFamilyPacket<Lm60TransmitterFwPacket>(pPacketExtractor);
}

} // namespace VRN
