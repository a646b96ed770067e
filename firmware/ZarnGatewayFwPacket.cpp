/*
 * Binds the ZARN Gateway family name and its one required image target to the generic package
 * checks.
 */
#include "firmware/ZarnGatewayFwPacket.h"

namespace VRN
{

ZarnGatewayFwPacket::ZarnGatewayFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor)
    : Packet(sId, pPacketExtractor)
{
}

ZarnGatewayFwPacket::~ZarnGatewayFwPacket() = default;

QString ZarnGatewayFwPacket::GetFamily() const
{
    return Attributes::Item::Family::sZarnGateway;
}

bool ZarnGatewayFwPacket::Validate()
{
    using Target = Attributes::Item::File::Info::Target;
    // The family is valid only when ValidateFamily accepts the single "main" target.
    return ValidateFamily({Target::sMain});
}

} // namespace VRN
