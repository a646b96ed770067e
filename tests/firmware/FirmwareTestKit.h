#pragma once

#include "firmware/Packet.h"
#include "firmware/PacketController.h"
#include "firmware/PacketExtractor.h"

#include <QString>

namespace VRN::Test
{

// An extractor for one file, made the way the folder scanner makes them.
PacketExtractor::Ptr_t MakeFpkExtractor(const QString& sPath);
// The package class and the package controller of a family text.
Packet::Ptr_t MakeFamilyPacket(const QString& sFamily, const PacketExtractor::Ptr_t& pExtractor);
PacketController::Ptr_t MakeFamilyController(const QString& sFamily);

} // namespace VRN::Test
