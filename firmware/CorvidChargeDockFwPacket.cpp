/*
 * Accepts a Corvid charge dock package only if it has the base manifest keys, the family name this
 * class returns, and a non-empty image for the controller, controller-hub and charge-slot-hub
 * targets.
 */
#include "firmware/CorvidChargeDockFwPacket.h"

namespace VRN
{

CorvidChargeDockFwPacket::CorvidChargeDockFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor)
    : Packet(sId, pPacketExtractor)
{
}

CorvidChargeDockFwPacket::~CorvidChargeDockFwPacket() = default;

QString CorvidChargeDockFwPacket::GetFamily() const
{
    return Attributes::Item::Family::sCorvidChargeDock;
}

bool CorvidChargeDockFwPacket::Validate()
{
    using Target = Attributes::Item::File::Info::Target;
    return ValidateFamily({Target::sController, Target::sControllerHub, Target::sChargeSlotHub});
}

} // namespace VRN
