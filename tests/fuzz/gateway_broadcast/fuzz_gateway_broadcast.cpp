// One UDP datagram of the gateway broadcast link. Whatever the bytes: an accepted datagram
// rebuilds from its fields (byte-exact when its CRC was checked and its unchecked byte 8 is 0),
// a rebuilt datagram reads back the same, and a "CR" or "CS" payload decodes to a record that
// survives being encoded, sent and decoded again.
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using VRN::Fuzz::Require;
using VRN::Zarn::GatewayPacketBuilder;
using VRN::Zarn::GatewayPacketParser;
using Command_e = VRN::Zarn::GatewayDevicePayload::Broadcast::CommandId_e;
using Constants_t = VRN::Zarn::GatewayDevicePayload::Broadcast::Constants_t;
namespace Payload = VRN::Zarn::GatewayDevicePayload::Packet::Payload;

namespace
{

struct Datagram_t
{
    Command_e command{};
    quint16 wSequence = 0;
    QByteArray payload;

    bool operator==(const Datagram_t& other) const
    {
        return command == other.command && wSequence == other.wSequence && payload == other.payload;
    }
};

bool Parse(const QByteArray& datagram, Datagram_t& fields)
{
    return GatewayPacketParser::ParseBroadcastPacket(datagram, fields.command, fields.wSequence, fields.payload);
}

// Decode, build the record's datagram, read it and decode again.
template <typename Record_t, typename Build_t>
void CheckRecord(const Datagram_t& fields, Build_t build)
{
    const Record_t record(fields.payload);
    const QByteArray datagram = build(&record, fields.wSequence);
    Datagram_t sent;
    Require(Parse(datagram, sent), "a record's datagram is accepted");
    Require(sent.command == fields.command, "a record's datagram keeps its command");
    Require(Record_t(sent.payload) == record, "decode(encode(decode(x))) = decode(x)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Datagram_t fields;
    if (!Parse(input, fields))
    {
        return 0;
    }
    Require(fields.payload.size() == input.size() - Constants_t::nOverhead, "the payload fills the datagram");
    const QByteArray rebuilt = GatewayPacketBuilder::BuildBroadcastPacket(
        fields.command, reinterpret_cast<const quint8*>(fields.payload.constData()),
        static_cast<quint16>(fields.payload.size()), fields.wSequence);
    if (input.at(8) == 0 && !input.endsWith("\xFF\xFF"))
    {
        Require(rebuilt == input, "a checked datagram rebuilds byte-exact");
    }
    Datagram_t again;
    Require(Parse(rebuilt, again) && again == fields, "a rebuilt datagram reads back the same");

    if (fields.command == Command_e::ConfigReply)
    {
        CheckRecord<Payload::BroadcastConfigReply_t>(fields, GatewayPacketBuilder::BuildBroadcastConfigReplyPacket);
    }
    else if (fields.command == Command_e::ConfigSet)
    {
        CheckRecord<Payload::BroadcastConfigSet_t>(fields, GatewayPacketBuilder::BuildBroadcastConfigSetPacket);
    }
    return 0;
}
