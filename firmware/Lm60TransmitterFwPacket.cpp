/*
 * Accepts an LM60 transmitter package only if it has the base manifest keys, the family name this
 * class returns, and a non-empty image for the main, radio and codec targets.
 */
#include "firmware/Lm60TransmitterFwPacket.h"

namespace VRN
{

Lm60TransmitterFwPacket::Lm60TransmitterFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor)
    : Packet(sId, pPacketExtractor)
{
}

Lm60TransmitterFwPacket::~Lm60TransmitterFwPacket() = default;

QString Lm60TransmitterFwPacket::GetFamily() const
{
    return Attributes::Item::Family::sLm60Transmitter;
}

bool Lm60TransmitterFwPacket::Validate()
{
    using Target = Attributes::Item::File::Info::Target;
    return ValidateFamily({Target::sMain, Target::sRadio, Target::sCodec});
}

} // namespace VRN
