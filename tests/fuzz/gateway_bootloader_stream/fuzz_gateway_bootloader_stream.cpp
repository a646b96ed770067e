// Bytes a gateway sends in bootloader mode, fed as the gateway device feeds them. Whatever the
// bytes: offsets stay in range, no more than one acknowledgement is kept waiting, and every
// acknowledgement found is the six bytes 02 "A" code "FF" LF ending where the parser says.
#include "devices/zarn/GatewayPacketParser.h"
#include "tests/fuzz/GatewayStreamDriver.h"

using VRN::Zarn::GatewayPacketParser;
using Mode_e = VRN::Zarn::GatewayDevicePayload::OperationMode_e;
using Command_e = VRN::Zarn::GatewayDevicePayload::BootloaderMode::CommandId_e;
using AckCode_e = VRN::Zarn::GatewayDevicePayload::BootloaderMode::AckCode_e;
using Constants_t = VRN::Zarn::GatewayDevicePayload::BootloaderMode::Constants_t;

namespace
{

struct Packet_t
{
    Command_e command{};
    AckCode_e ackCode{};
    QByteArray consumed;

    bool SameFields(const Packet_t& other) const { return command == other.command && ackCode == other.ackCode; }
};

bool Parse(const QByteArray& buffer, quint32 dwOffset, Mode_e& mode, Packet_t& packet, quint32& dwNext)
{
    return GatewayPacketParser::ParseNextBootloaderModePacket(buffer, dwOffset, mode, packet.command, packet.ackCode,
                                                              dwNext);
}

// What the gateway sends for an acknowledgement code.
QByteArray Acknowledgement(AckCode_e ackCode)
{
    QByteArray bytes;
    bytes.append(char(Constants_t::byStart)).append(char(Constants_t::byAckMarker)).append(char(ackCode));
    bytes.append(char(Constants_t::byAckFiller)).append(char(Constants_t::byAckFiller)).append(char(Constants_t::byAckEnd));
    return bytes;
}

void Check(const Packet_t& packet)
{
    using VRN::Fuzz::Require;
    Require(packet.command == Command_e::Data, "acknowledgements carry command 0");
    const QByteArray expected = Acknowledgement(packet.ackCode);
    Require(packet.consumed.endsWith(expected), "an acknowledgement is its six bytes");

    Packet_t again;
    Mode_e mode = Mode_e::None;
    Require(GatewayPacketParser::ParseBootloaderModePacket(expected, mode, again.command, again.ackCode),
            "an acknowledgement is accepted alone");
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
        data, size, Parse, Mode_e::Bootloader, Constants_t::dwAckLength, Check);
    return 0;
}
