/*
 * Binds the Recorder family name and its one required image target to the generic package checks.
 */
#include "firmware/RecorderFwPacket.h"

namespace VRN
{

RecorderFwPacket::RecorderFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor)
    : Packet(sId, pPacketExtractor)
{
}

RecorderFwPacket::~RecorderFwPacket() = default;

QString RecorderFwPacket::GetFamily() const
{
    return Attributes::Item::Family::sRecorder;
}

bool RecorderFwPacket::Validate()
{
    using Target = Attributes::Item::File::Info::Target;
    // The family is valid only when ValidateFamily accepts the single "recorder" target.
    return ValidateFamily({Target::sRecorder});
}

} // namespace VRN
