// Bytes a gateway sends in application mode, fed as the gateway device feeds them. Whatever the
// bytes: offsets stay in range, no more than the longest packet is kept waiting, every packet
// found rebuilds from its fields (byte-exact unless its CRC field was taken on trust), and a
// rebuilt packet reads back to the same fields.
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "tests/fuzz/GatewayStreamDriver.h"

using VRN::Zarn::GatewayPacketBuilder;
using VRN::Zarn::GatewayPacketParser;
using Mode_e = VRN::Zarn::GatewayDevicePayload::OperationMode_e;
using Command_e = VRN::Zarn::GatewayDevicePayload::ApplicationMode::CommandId_e;
using Constants_t = VRN::Zarn::GatewayDevicePayload::ApplicationMode::Constants_t;

namespace
{

struct Packet_t
{
    Command_e command{};
    quint16 wSequence = 0;
    QByteArray payload;
    QByteArray consumed;

    bool SameFields(const Packet_t& other) const
    {
        return command == other.command && wSequence == other.wSequence && payload == other.payload;
    }
};

bool Parse(const QByteArray& buffer, quint32 dwOffset, Mode_e& mode, Packet_t& packet, quint32& dwNext)
{
    return GatewayPacketParser::ParseNextApplicationModePacket(buffer, dwOffset, mode, packet.command,
                                                               packet.wSequence, packet.payload, dwNext);
}

void CheckRebuild(const Packet_t& packet)
{
    using VRN::Fuzz::Require;
    const QByteArray rebuilt = GatewayPacketBuilder::BuildApplicationModePacket(
        packet.command, reinterpret_cast<const quint8*>(packet.payload.constData()),
        static_cast<quint16>(packet.payload.size()), packet.wSequence);
    const QByteArray received = packet.consumed.right(rebuilt.size());
    Require(packet.consumed.size() >= rebuilt.size(), "the packet lies within the bytes consumed");
    if (!received.endsWith("\xFF\xFF"))
    {
        Require(rebuilt == received, "a checked packet rebuilds byte-exact");
    }

    Packet_t again;
    Mode_e mode = Mode_e::None;
    Require(GatewayPacketParser::ParseApplicationModePacket(rebuilt, mode, again.command, again.wSequence,
                                                            again.payload),
            "a rebuilt packet is accepted");
    Require(again.SameFields(packet), "decode(encode(decode(x))) = decode(x)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VRN::Fuzz::GatewayStreamDriver<Packet_t>::FeedWholeAndInPieces(
        data, size, Parse, Mode_e::Application, Constants_t::dwMaxReceivedPacketLength, CheckRebuild);
    return 0;
}
