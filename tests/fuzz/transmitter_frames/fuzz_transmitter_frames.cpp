// What a gateway relays from the air: the relay envelope, the transmitter frame inside it, a
// heartbeat record inside that, and the feature masks inside the heartbeat. Whatever the bytes,
// nothing may crash or read past them; a frame that is read must read the same once rebuilt, and
// byte for byte when it was built the way the host builds frames; a heartbeat must read the same
// once re-encoded; the masks must read the same once rebuilt from what they gave.
#include "devices/zarn/TransmitterHeartbeatValues.h"
#include "devices/zarn/TransmitterPacketBuilder.h"
#include "devices/zarn/TransmitterPacketParser.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

using VRN::Fuzz::Require;
using VRN::Zarn::TransmitterDevicePayload;
using VRN::Zarn::TransmitterHeartbeatValues;
using VRN::Zarn::TransmitterPacketBuilder;
using VRN::Zarn::TransmitterPacketParser;
using CommandId_e = TransmitterDevicePayload::CommandId_e;
using Payload = TransmitterDevicePayload::Packet::Payload;
using UiType_e = TransmitterDevicePayload::UiType_e;

namespace
{

// The fields ParseFramePacket fills, kept together so a parsed frame and the frame read back from
// its rebuilt copy can be compared in one step.
struct Frame_t
{
    CommandId_e command = CommandId_e::None;
    quint16 wTransactionId = 0;
    quint16 wLinkId = 0;
    bool bSecured = false;
    QByteArray payload;

    bool operator==(const Frame_t& o) const
    {
        return command == o.command && wTransactionId == o.wTransactionId && wLinkId == o.wLinkId &&
               bSecured == o.bSecured && payload == o.payload;
    }
};

// Hands each field of frame to the parser as an output; callers look at the fields only when this
// returns true.
bool Parse(const QByteArray& bytes, Frame_t& frame)
{
    return TransmitterPacketParser::ParseFramePacket(bytes, frame.command, frame.wTransactionId, frame.wLinkId,
                                                     frame.bSecured, frame.payload);
}

// Reads the bytes at nOffset and nOffset + 1 as one big-endian value, so 0x01 then 0x2C give 300;
// the caller must make sure both bytes exist.
quint16 Word(const QByteArray& bytes, int nOffset)
{
    return qFromBigEndian<quint16>(bytes.constData() + nOffset);
}

// Built frames have version 2, the true length, a zero high length byte when plain, and no CRC.
bool IsBuiltForm(const QByteArray& bytes, bool bSecured)
{
    // For a plain 18-byte frame this asks that byte 3 be 2, byte 2 be 18, byte 1 be 0 and the last
    // two bytes equal s_wNoChecksum. Byte 2 is compared as an unsigned byte, so a frame of 256
    // bytes or more never counts as built.
    return bytes.at(3) == 2 && static_cast<quint8>(bytes.at(2)) == bytes.size() && (bSecured || bytes.at(1) == 0) &&
           Word(bytes, bytes.size() - 2) == TransmitterDevicePayload::s_wNoChecksum;
}

// The mask is parsed into ten values, built back from them and parsed again, and each pair must
// match as unsigned integers. A mask that does not parse ends the check; one that parses but does
// not build is allowed only for NoUiInformation.
void CheckUiMask(UiType_e uiType, quint32 dwMask)
{
    // The ten values go to the builder in the same order the parser filled them.
    QVariant v[10];
    if (!Payload::ParseUiFeatureMask(uiType, dwMask, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]))
    {
        return;
    }
    quint32 dwRebuilt = 0;
    if (!Payload::BuildUiFeatureMask(uiType, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], dwRebuilt))
    {
        Require(uiType == UiType_e::NoUiInformation, "every other type that parses also builds");
        return;
    }
    QVariant again[10];
    Require(Payload::ParseUiFeatureMask(uiType, dwRebuilt, again[0], again[1], again[2], again[3], again[4], again[5],
                                        again[6], again[7], again[8], again[9]),
            "a rebuilt UI mask parses");
    for (int i = 0; i < 10; ++i)
    {
        Require(again[i].toUInt() == v[i].toUInt(), "a rebuilt UI mask reads the same");
    }
    if (uiType == UiType_e::FromMask)
    {
        // Only the low fifteen bits may survive: 0xFFFF8001 must rebuild to 0x0001.
        Require(dwRebuilt == (dwMask & 0x7FFFu), "the used bits of the mask survive");
    }
}

// The parser's verdict is ignored, but building from the original byte plus the parsed value must
// give that byte back, for any of the 256 values the fuzzer can reach.
void CheckFrequencyAllocMask(quint8 byMask)
{
    QVariant licenceExemptOnly;
    Payload::ParseFrequencyAllocFeatureMask(byMask, licenceExemptOnly);
    quint8 byRebuilt = 0;
    Require(Payload::BuildFrequencyAllocFeatureMask(byMask, licenceExemptOnly, byRebuilt), "the mask builds");
    Require(byRebuilt == byMask, "the frequency-allocation mask survives");
}

void CheckHeartbeat(const QByteArray& payload)
{
    Payload::Heartbeat_t heartbeat;
    if (!Payload::DecodeHeartbeat(payload, heartbeat))
    {
        // A failed decode is allowed only for an empty payload or one whose first byte names no
        // layout, so the first byte chooses the layout.
        Require(payload.isEmpty() || !Payload::HasHeartbeatLayout(static_cast<quint8>(payload.at(0))),
                "a product with a layout decodes");
        return;
    }
    const QByteArray record = Payload::EncodeHeartbeat(heartbeat);
    Require(record.size() == Payload::s_nCompactHeartbeatLength || record.size() == Payload::s_nFullHeartbeatLength,
            "a record has its layout's size");
    Payload::Heartbeat_t again;
    Require(Payload::DecodeHeartbeat(record, again) && again == heartbeat, "a heartbeat reads the same re-encoded");
    Require(!TransmitterHeartbeatValues::ItemValues(heartbeat).isEmpty(), "a heartbeat feeds items");
    // The result is discarded; the call is there so every decoded heartbeat is run through it.
    TransmitterHeartbeatValues::SubItemValues(heartbeat);
    CheckUiMask(static_cast<UiType_e>(heartbeat.byUiType), heartbeat.dwUiFeatureMask);
    CheckFrequencyAllocMask(heartbeat.byFrequencyAllocFeatureMask);
}

void CheckFrame(const QByteArray& bytes)
{
    Frame_t frame;
    if (!Parse(bytes, frame))
    {
        return;
    }
    // The first byte is the frame type: types 2 and 3 carry a command and payload, and any other
    // type the parser accepts must yield neither.
    const quint8 byType = static_cast<quint8>(bytes.at(0));
    if (byType != 2 && byType != 3)
    {
        Require(frame.command == CommandId_e::None && frame.payload.isEmpty(), "types 6 and 7 carry nothing");
        return;
    }
    // Header and trailer have a fixed combined size, so the payload length follows from the frame
    // length alone.
    Require(frame.payload.size() == bytes.size() - TransmitterDevicePayload::s_nFrameOverhead,
            "the payload is what lies between header and trailer");
    Require(frame.bSecured == (byType == 3), "the type decides the form");

    // Frame_t has no field for the words at offsets 6 and 8, so they are read from the input and
    // handed back to the builder unchanged.
    const QByteArray rebuilt =
        TransmitterPacketBuilder::BuildFramePacket(frame.command, frame.payload, Word(bytes, 6), Word(bytes, 8),
                                                   frame.wTransactionId, frame.wLinkId, frame.bSecured);
    // The parser may accept payloads longer than the builder will frame; for those only an empty
    // result is demanded.
    if (frame.payload.size() > TransmitterDevicePayload::s_nMaxPayloadLength)
    {
        Require(rebuilt.isEmpty(), "an over-long payload is not framed");
    }
    else
    {
        Frame_t again;
        Require(Parse(rebuilt, again) && again == frame, "a frame reads the same rebuilt");
        // Only frames in built form must come back byte for byte; any other accepted frame need
        // only read the same.
        Require(!IsBuiltForm(bytes, frame.bSecured) || rebuilt == bytes, "a built frame rebuilds byte-exact");
    }
    if (frame.command == CommandId_e::Heartbeat)
    {
        CheckHeartbeat(frame.payload);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The envelope gets type 1 and a known source so the gateway name the parser reports can be
    // checked against it.
    VRN::DevicePayload::Ptr_t pRelay(new VRN::DevicePayload);
    pRelay->type = 1;
    pRelay->sourceDeviceId = QStringLiteral("gateway");
    pRelay->data = bytes;
    QString sGateway;
    qint8 nRssi = 0;
    QByteArray inner;
    if (TransmitterPacketParser::ParseGatewayRelayPayload(pRelay, sGateway, nRssi, inner))
    {
        // On success the frame is the input minus its first two and last two bytes: a 10-byte
        // input gives the 6 bytes at offsets 2 to 7.
        Require(inner == bytes.mid(2, bytes.size() - 4), "the frame is the envelope's middle");
        Require(sGateway == pRelay->sourceDeviceId, "the gateway is the payload's source");
        CheckFrame(inner);
    }
    else
    {
        Require(bytes.size() <= 4, "only envelopes of at most four bytes are refused");
    }

    // The same bytes are also tried as a bare frame and a bare heartbeat, so those layers are
    // fuzzed without first needing a valid envelope around them.
    CheckFrame(bytes);
    CheckHeartbeat(bytes);
    // One byte for the UI type and four for the big-endian mask; data[4], the mask's last byte, is
    // reused as the frequency-allocation mask.
    if (size >= 5)
    {
        CheckUiMask(static_cast<UiType_e>(data[0]), qFromBigEndian<quint32>(data + 1));
        CheckFrequencyAllocMask(data[4]);
    }
    return 0;
}
