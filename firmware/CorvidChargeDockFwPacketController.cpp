/*
 * Binds the local package controller to the Corvid charge dock family, so packages created from
 * found extractors and new packages are both built as CorvidChargeDockFwPacket through the base's
 * family templates.
 */
#include "firmware/CorvidChargeDockFwPacketController.h"

#include "firmware/CorvidChargeDockFwPacket.h"

namespace VRN
{

CorvidChargeDockFwPacketController::CorvidChargeDockFwPacketController() = default;

CorvidChargeDockFwPacketController::~CorvidChargeDockFwPacketController()
{
    // Blocks until the controller's package tasks have finished before the object is torn down.
    WaitForPacketTasks();
}

void CorvidChargeDockFwPacketController::CreatePacket(PacketExtractor::Ptr_t pPacketExtractor)
{
    CreateFamilyPacket<CorvidChargeDockFwPacket>(pPacketExtractor);
}

Packet::Ptr_t CorvidChargeDockFwPacketController::NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const
{
    return NewFamilyPacket<CorvidChargeDockFwPacket>(pPacketExtractor);
}

} // namespace VRN
