// What a charge dock sends: CRC-16 packets on a byte stream, the dock frame inside a packet, the
// device and bay heartbeat records inside a frame, and the discovery datagram. Whatever the
// bytes, nothing may crash or read past them and the stream never holds more than one packet's
// payload; a frame that is read must read the same once rebuilt (byte for byte when it has the
// host's version byte), and a heartbeat must read the same once re-encoded.
#include "devices/serial/Crc16PacketBuilder.h"
#include "devices/serial/Crc16PacketParser.h"
#include "devices/zarn/ChargeDockHeartbeatValues.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/ChargeDockPacketParser.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

using VRN::Crc16PacketParser;
using VRN::ICrc16SerialProtocol;
using VRN::Fuzz::Require;
using VRN::Zarn::ChargeDockDevicePayload;
using VRN::Zarn::ChargeDockHeartbeatValues;
using VRN::Zarn::ChargeDockPacketBuilder;
using VRN::Zarn::ChargeDockPacketParser;
using CommandId_e = ChargeDockDevicePayload::CommandId_e;
using Payload = ChargeDockDevicePayload::Packet::Payload;

namespace
{

// Holds the fields ParseFramePacket fills, compared as a whole so a rebuilt frame can be checked
// against the first reading.
struct Frame_t
{
    CommandId_e command{};
    quint16 wTransactionId = 0;
    quint16 wLinkId = 0;
    QByteArray payload;

    bool operator==(const Frame_t& o) const
    {
        return command == o.command && wTransactionId == o.wTransactionId && wLinkId == o.wLinkId &&
               payload == o.payload;
    }
};

bool Parse(const QByteArray& bytes, Frame_t& frame)
{
    return ChargeDockPacketParser::ParseFramePacket(bytes, frame.command, frame.wTransactionId, frame.wLinkId,
                                                    frame.payload);
}

// The same bytes are decoded as both a device and a bay heartbeat, whatever frame carried them.
// The value helpers are called only so that their reads run under the sanitizers, and their
// results are discarded.
void CheckHeartbeats(const QByteArray& payload)
{
    const Payload::DeviceHeartbeat_t device = Payload::DecodeDeviceHeartbeat(payload);
    Require(Payload::DecodeDeviceHeartbeat(Payload::RawDeviceHeartbeat_t(device).ToBytes()) == device,
            "a device heartbeat reads the same re-encoded");
    ChargeDockHeartbeatValues::DeviceItemValues(device);
    ChargeDockHeartbeatValues::DeviceSubItemValues(device);

    const Payload::BayHeartbeat_t bay = Payload::DecodeBayHeartbeat(payload);
    const QByteArray bayRecord = Payload::RawBayHeartbeat_t(bay).ToBytes();
    Require(Payload::DecodeBayHeartbeat(bayRecord) == bay, "a bay heartbeat reads the same re-encoded");
    // The re-encoded record must carry the input's byte 25 unchanged, or zero when the input is
    // shorter; a 10-byte payload, for example, must give a record whose byte 25 is 0.
    Require(bayRecord.at(25) == (payload.size() > 25 ? payload.at(25) : '\0'), "the reserved bay byte is copied");
    ChargeDockHeartbeatValues::BayItemValues(bay);
    ChargeDockHeartbeatValues::BayPath(bay);
}

void CheckFrame(const QByteArray& bytes)
{
    Frame_t frame;
    // Bytes that do not parse as a frame are not checked any further.
    if (!Parse(bytes, frame))
    {
        return;
    }
    Require(bytes.size() <= ChargeDockDevicePayload::s_nMaxFrameLength, "a frame fits its length byte");
    // The parsed payload must be exactly the bytes after the fixed header, nothing trimmed or
    // added.
    Require(frame.payload == bytes.mid(ChargeDockDevicePayload::s_nHeaderLength), "the payload follows the header");

    // The little-endian 32-bit value at offset 4 is taken straight from the input and passed
    // through, so the rebuild can reproduce it.
    const QByteArray rebuilt = ChargeDockPacketBuilder::BuildFramePacket(
        frame.command, frame.payload, qFromLittleEndian<quint32>(bytes.constData() + 4), frame.wTransactionId,
        frame.wLinkId);
    Frame_t again;
    Require(Parse(rebuilt, again) && again == frame, "a frame reads the same rebuilt");
    // Only a frame whose first byte is the host's version byte must rebuild identically; a frame
    // of any other version need only parse back to the same fields.
    Require(bytes.at(0) != ChargeDockDevicePayload::s_byFrameVersion || rebuilt == bytes,
            "a frame of the host's version rebuilds byte-exact");
    if (frame.command == CommandId_e::DeviceHeartbeat || frame.command == CommandId_e::BayHeartbeat)
    {
        CheckHeartbeats(frame.payload);
    }
}

// A fresh parser is fed one byte at a time. Each completed packet is checked against the payload
// cap, and a payload under the ChargeDock sub-command is then checked as a frame.
void CheckStream(const QByteArray& bytes)
{
    Crc16PacketParser parser;
    for (const char byte : bytes)
    {
        ICrc16SerialProtocol::Command_e command{};
        ICrc16SerialProtocol::SubCommand_e subCommand{};
        QByteArray payload;
        if (!parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
        {
            continue;
        }
        Require(payload.size() <= ICrc16SerialProtocol::s_byMaxPayloadLength, "a packet keeps below its cap");
        if (subCommand == ICrc16SerialProtocol::SubCommand_e::ChargeDock)
        {
            CheckFrame(payload);
        }
    }
}

void CheckDiscovery(const QByteArray& bytes)
{
    Payload::Discovery_t discovery;
    if (!ChargeDockPacketParser::ParseDiscoveryDatagram(bytes, discovery))
    {
        // A datagram of exactly s_nDiscoveryLength bytes must always parse, so a refusal is
        // allowed only for other lengths.
        Require(bytes.size() != Payload::s_nDiscoveryLength, "every 44-byte datagram reads");
        return;
    }
    Payload::Discovery_t again;
    Require(ChargeDockPacketParser::ParseDiscoveryDatagram(ChargeDockPacketBuilder::BuildDiscoveryDatagram(discovery),
                                                           again),
            "a rebuilt datagram reads");
    // Only the description, the dock id and the two part-number fields are compared after the
    // rebuild.
    Require(again.sDescription == discovery.sDescription && again.dwDockId == discovery.dwDockId &&
                again.dwPartNumberCategory == discovery.dwPartNumberCategory &&
                again.dwPartNumberItem == discovery.dwPartNumberItem,
            "a datagram reads the same rebuilt");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

// The whole input goes through all four checks independently: as a serial stream, as a bare frame,
// as a heartbeat payload and as a discovery datagram.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckStream(bytes);
    CheckFrame(bytes);
    CheckHeartbeats(bytes);
    CheckDiscovery(bytes);
    return 0;
}
