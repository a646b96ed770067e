// Bytes a gateway sends in terminal mode, fed as the gateway device feeds them. Whatever the
// bytes: offsets stay in range, an unclosed "$" is not kept beyond the longest message, and a
// message that the builder can express reads back the same after being rebuilt.
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "tests/fuzz/GatewayStreamDriver.h"

using VRN::Zarn::GatewayPacketBuilder;
using VRN::Zarn::GatewayPacketParser;
using Mode_e = VRN::Zarn::GatewayDevicePayload::OperationMode_e;
using Command_e = VRN::Zarn::GatewayDevicePayload::TerminalMode::CommandId_e;
using Register_e = VRN::Zarn::GatewayDevicePayload::TerminalMode::Register_e;
using Constants_t = VRN::Zarn::GatewayDevicePayload::TerminalMode::Constants_t;

namespace
{

// consumed holds the stream bytes that the parse took up to the end of this message; SameFields
// leaves it out, so a message parsed back from rebuilt bytes can still equal the one found in the
// stream.
struct Packet_t
{
    Command_e command{};
    quint16 wRegister = 0;
    QByteArray value;
    QByteArray consumed;

    bool SameFields(const Packet_t& other) const
    {
        return command == other.command && wRegister == other.wRegister && value == other.value;
    }
};

// Fits the terminal-mode parser to the callback shape the stream driver takes, filling the
// packet's command, register and value and reporting where the next parse starts.
bool Parse(const QByteArray& buffer, quint32 dwOffset, Mode_e& mode, Packet_t& packet, quint32& dwNext)
{
    return GatewayPacketParser::ParseNextTerminalModePacket(buffer, dwOffset, mode, packet.command, packet.wRegister,
                                                            packet.value, dwNext);
}

// The builder writes registers and values as bytes in plain decimal.
bool Expressible(const Packet_t& packet, quint8& byValue)
{
    // A register above 0xFF cannot be handed to the builder as a byte, so such a message has no
    // rebuild to compare.
    if (packet.wRegister > 0xFF)
    {
        return false;
    }
    if (packet.command == Command_e::ReadRegister)
    {
        // A read carries no value, so 0 goes to the builder.
        byValue = 0;
        return true;
    }
    bool fOk = false;
    const uint dwValue = packet.value.toUInt(&fOk, 10);
    byValue = static_cast<quint8>(dwValue);
    // Only the canonical decimal form counts: "007" parses to 7, but QByteArray::number(7) gives
    // "7", so the rebuilt value would read back differently; "300" fails because it passes 0xFF.
    return fOk && dwValue <= 0xFF && QByteArray::number(dwValue) == packet.value;
}

void CheckRebuild(const Packet_t& packet)
{
    using VRN::Fuzz::Require;
    // These checks hold for every message found, even one the builder cannot write.
    Require(packet.consumed.endsWith('\r'), "a message ends at its carriage return");
    Require(packet.command == Command_e::RegisterValue || packet.command == Command_e::ReadRegister
                || packet.command == Command_e::WriteRegister,
            "a known command");
    Require(packet.command != Command_e::ReadRegister || packet.value.isEmpty(), "a read carries no value");
    quint8 byValue = 0;
    if (!Expressible(packet, byValue))
    {
        return;
    }
    const QByteArray rebuilt =
        GatewayPacketBuilder::BuildTerminalModePacket(packet.command, static_cast<Register_e>(packet.wRegister), byValue);
    Packet_t again;
    Mode_e mode = Mode_e::None;
    // The rebuilt bytes are read alone, with the single-message parser rather than the stream one.
    Require(GatewayPacketParser::ParseTerminalModePacket(rebuilt, mode, again.command, again.wRegister, again.value),
            "a rebuilt message is accepted");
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
        data, size, Parse, Mode_e::Terminal, Constants_t::dwMaxMessageLength, CheckRebuild);
    return 0;
}
