/*
 * Builds the byte frames sent to a transmitter. Payload builders turn a command's arguments into
 * big-endian bytes. BuildFramePacket checks the payload length, prepends a plain or secured header
 * filled by BuildFrameHeader, and appends a two-byte s_wNoChecksum trailer. The secured header
 * stores the link id XORed with the transaction and destination ids, so those ids must be written
 * before ScrambleLinkId runs. The *FramePacket entry points add checks, such as refusing broadcast
 * destinations for identify, link id and configuration commands. BuildConfigSetFramePacket maps an
 * item name either to the name payload or to a property with a fixed value width.
 */
#include "devices/zarn/TransmitterPacketBuilder.h"

#include "core/TransmitterDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/zarn/WireField.h"

#include <QHash>

namespace VRN::Zarn
{

namespace
{

using ProductId_e = TransmitterDevicePayload::ProductId_e;
using PropertyId_e = TransmitterDevicePayload::PropertyId_e;
using FrameType_e = TransmitterDevicePayload::FrameType_e;
using Payload = TransmitterDevicePayload::Packet::Payload;
using TxItem = TransmitterDeviceAttributes::Attributes::Item;

// Log prefixes; each is followed in the log line by the offending id, size or item.
const QString s_sHeartbeatProduct = QStringLiteral("Cannot build heartbeat packet for ZARN transmitter product id");
const QString s_sNameProduct =
    QStringLiteral("Cannot build config set name payload for ZARN transmitter product id");
const QString s_sUnknownProperty = QStringLiteral("Unknown Transmitter ConfigSet property");
const QString s_sIdentifyBroadcast = QStringLiteral("Cannot request identification for a broadcast group id");
const QString s_sLinkIdBroadcast = QStringLiteral("Cannot set LinkId value for a broadcast group id");
const QString s_sConfigBroadcast = QStringLiteral("Cannot set Config value for a broadcast group id");
const QString s_sPayloadTooLong = QStringLiteral("Cannot build ZARN transmitter frame: payload too long");

// Written into the version byte of both plain and secured headers.
constexpr quint8 s_byHeaderVersion = 2;
// The name is sent as exactly this many bytes after the property byte.
constexpr int s_nNameLength = 16;

// Width of the value behind each property byte; 0 for a property without a known value.
int PropertyValueWidth(PropertyId_e property)
{
    // Name, and any value outside the listed cases, falls through to 0. A width of 0 makes
    // BuildConfigSetPropertyPacket drop the frame; the name is sent by its own builder instead.
    switch (property)
    {
    case PropertyId_e::AudioMicGain:
    case PropertyId_e::RfModemChannel:
    case PropertyId_e::Unassigned3:
    case PropertyId_e::PaPowerSelected:
    case PropertyId_e::CompandingTableSelected:
    case PropertyId_e::LowFreqRolloffSelected:
    case PropertyId_e::RecordingMode:
    case PropertyId_e::FrameRate:
    case PropertyId_e::TimeCodeAutoForgetWhenIdle:
    case PropertyId_e::ActiveJammers:
    case PropertyId_e::FrequencyAllocFeatureMask:
    case PropertyId_e::DebugFunction:
        // One-byte values; a larger value keeps only its low byte.
        return 1;
    case PropertyId_e::SleepWakeInterval:
    case PropertyId_e::SleepWakeDuration:
    case PropertyId_e::FrequencyAllocGroupId:
        return 2;
    case PropertyId_e::Frequency:
    case PropertyId_e::GroupMask:
    case PropertyId_e::UiFeatureBitMask:
    case PropertyId_e::SamplesSinceMidnight:
    case PropertyId_e::TimeCodeUserBits:
        return 4;
    case PropertyId_e::Name:
        break;
    }
    return 0;
}

// The property that carries each item in a configuration set ("name" has a payload of its own).
const QHash<QString, PropertyId_e>& PropertyOfItem()
{
    // Built once, on first use. An item missing from this map cannot be set:
    // BuildConfigSetFramePacket returns an empty frame for it without logging. Two keys come from
    // TransmitterDevicePayload::Item rather than from the attribute item names.
    static const QHash<QString, PropertyId_e> s_Properties{
        {TxItem::sAudioMicGain, PropertyId_e::AudioMicGain},
        {TxItem::sRfModemChannel, PropertyId_e::RfModemChannel},
        {TxItem::sSleepWakeInterval, PropertyId_e::SleepWakeInterval},
        {TxItem::sSleepWakeDuration, PropertyId_e::SleepWakeDuration},
        {TxItem::sFrequency, PropertyId_e::Frequency},
        {TxItem::sGroupMask, PropertyId_e::GroupMask},
        {TxItem::sPaPowerSelected, PropertyId_e::PaPowerSelected},
        {TxItem::sCompandingTableSelected, PropertyId_e::CompandingTableSelected},
        {TransmitterDevicePayload::Item::sUiFeatureBitMask, PropertyId_e::UiFeatureBitMask},
        {TxItem::sLowFreqRolloffSelected, PropertyId_e::LowFreqRolloffSelected},
        {TxItem::sRecordingMode, PropertyId_e::RecordingMode},
        {TxItem::sFrameRate, PropertyId_e::FrameRate},
        {TxItem::sSamplesSinceMidnight, PropertyId_e::SamplesSinceMidnight},
        {TxItem::sTimeCodeUserBits, PropertyId_e::TimeCodeUserBits},
        {TxItem::sTimeCodeAutoForgetWhenIdle, PropertyId_e::TimeCodeAutoForgetWhenIdle},
        {TxItem::sActiveJammers, PropertyId_e::ActiveJammers},
        {TxItem::sFrequencyAllocGroupId, PropertyId_e::FrequencyAllocGroupId},
        {TransmitterDevicePayload::Item::sFrequencyAllocFeatureMask, PropertyId_e::FrequencyAllocFeatureMask},
        {TxItem::sDebugFunction, PropertyId_e::DebugFunction},
    };
    return s_Properties;
}

bool HasName(quint8 byProductId)
{
    // Only these three products take a name payload; any other id makes BuildConfigSetNamePayload
    // return empty.
    return byProductId == static_cast<quint8>(ProductId_e::Compact) ||
           byProductId == static_cast<quint8>(ProductId_e::Full) ||
           byProductId == static_cast<quint8>(ProductId_e::FullWithFrequencyAlloc);
}

// The value's low bytes, big-endian.
QByteArray BigEndianValue(quint32 dwValue, int nWidth)
{
    QByteArray bytes;
    // Shifts from the top byte of the width down to 0. For 0x00012345 at width 2, shifts 8 and 0
    // give 0x23 then 0x45. Bytes above the width are dropped, and width 0 gives an empty array.
    for (int nShift = (nWidth - 1) * 8; nShift >= 0; nShift -= 8)
    {
        // The char cast keeps the low eight bits of the shifted value.
        bytes.append(static_cast<char>(dwValue >> nShift));
    }
    return bytes;
}

QByteArray OneByte(const QVariant& value)
{
    // QVariant::toUInt yields 0 when the value cannot convert, so a non-numeric value is sent as
    // 0.
    return BigEndianValue(value.toUInt(), 1);
}

bool RefuseBroadcast(quint16 wDestinationId, const QStringList& parts)
{
    // Returns true to mean refused, and the caller then returns an empty frame.
    if (!TransmitterDevicePayload::IsBroadcastGroupId(wDestinationId))
    {
        return false;
    }
    // The log line is the given parts followed by the destination id.
    Utils::LogWarning(parts + QStringList{QString::number(wDestinationId)});
    return true;
}

template <typename Header>
QByteArray HeaderBytes(const Header& header)
{
    return WireField::CopyOut(header);
}

} // namespace

void TransmitterPacketBuilder::BuildFrameHeader(Header_t& header, CommandId_e command, quint32 dwPayloadLength,
                                                quint16 wSourceId, quint16 wDestinationId, quint16 wTransactionId)
{
    // Plain frames carry a 16-bit command id and a two-byte length whose high byte is set to 0
    // here.
    header.byFrameType = static_cast<quint8>(FrameType_e::Plain);
    header.byLengthHigh = 0;
    // The length counts the payload plus s_nFrameOverhead, cast to 8 bits.
    header.byLength = static_cast<quint8>(dwPayloadLength + TransmitterDevicePayload::s_nFrameOverhead);
    header.byVersion = s_byHeaderVersion;
    // Multi-byte ids are written big-endian.
    WireField::WriteBig(header.abTransactionId, wTransactionId);
    WireField::WriteBig(header.abSourceId, wSourceId);
    WireField::WriteBig(header.abDestinationId, wDestinationId);
    WireField::WriteBig(header.abCommandId, static_cast<quint16>(command));
}

void TransmitterPacketBuilder::BuildFrameHeader(SecuredHeader_t& header, CommandId_e command, quint32 dwPayloadLength,
                                                quint16 wSourceId, quint16 wDestinationId, quint16 wTransactionId,
                                                quint16 wLinkId)
{
    // In the secured header, length and command are each written as one byte, and no high length
    // byte is set.
    header.byFrameType = static_cast<quint8>(FrameType_e::Secured);
    header.byLength = static_cast<quint8>(dwPayloadLength + TransmitterDevicePayload::s_nFrameOverhead);
    header.byVersion = s_byHeaderVersion;
    WireField::WriteBig(header.abTransactionId, wTransactionId);
    WireField::WriteBig(header.abSourceId, wSourceId);
    WireField::WriteBig(header.abDestinationId, wDestinationId);
    header.byCommandId = static_cast<quint8>(command);
    // Must stay after the transaction and destination ids are written, because ScrambleLinkId
    // reads them back from the header.
    ScrambleLinkId(header, wLinkId);
}

void TransmitterPacketBuilder::ScrambleLinkId(SecuredHeader_t& header, quint16 wLinkId)
{
    // XOR with both ids: link 0x1234, transaction 0x0001 and destination 0x0100 give 0x1335,
    // stored as 0x13 then 0x35. XORing with the same two ids again restores the link id.
    const quint16 wObscured = wLinkId ^ WireField::ReadBig<quint16>(header.abTransactionId) ^
                              WireField::ReadBig<quint16>(header.abDestinationId);
    header.byLinkIdHigh = static_cast<quint8>(wObscured >> 8);
    header.byLinkIdLow = static_cast<quint8>(wObscured);
}

QByteArray TransmitterPacketBuilder::BuildFramePacket(CommandId_e command, const QByteArray& payload,
                                                      quint16 wSourceId, quint16 wDestinationId,
                                                      quint16 wTransactionId, quint16 wLinkId, bool bSecured)
{
    // Checked before any header is built. A payload that is too long gives an empty frame and a
    // warning with the size.
    if (payload.size() > TransmitterDevicePayload::s_nMaxPayloadLength)
    {
        Utils::LogWarning({s_sPayloadTooLong, QString::number(payload.size())});
        return {};
    }
    const quint32 dwLength = static_cast<quint32>(payload.size());
    QByteArray frame;
    // Reserves the payload plus s_nFrameOverhead, the same amount BuildFrameHeader adds to the
    // length byte.
    frame.reserve(payload.size() + TransmitterDevicePayload::s_nFrameOverhead);
    // bSecured picks the header type; wLinkId is used only in the secured branch.
    if (bSecured)
    {
        SecuredHeader_t header;
        BuildFrameHeader(header, command, dwLength, wSourceId, wDestinationId, wTransactionId, wLinkId);
        frame.append(HeaderBytes(header));
    }
    else
    {
        Header_t header;
        BuildFrameHeader(header, command, dwLength, wSourceId, wDestinationId, wTransactionId);
        frame.append(HeaderBytes(header));
    }
    frame.append(payload);
    // Two-byte big-endian trailer, always holding the s_wNoChecksum value.
    frame.append(BigEndianValue(TransmitterDevicePayload::s_wNoChecksum, 2));
    return frame;
}

QByteArray TransmitterPacketBuilder::BuildIdentifyMePayload()
{
    // IdentifyMe carries no payload; the command id alone makes the request.
    return {};
}

QByteArray TransmitterPacketBuilder::BuildLinkIdSetPayload(const QVariant& linkId, const QVariant& rfChannel)
{
    // Three bytes: link id high, link id low, then the RF channel. Link 0x0A0B on channel 7 gives
    // 0A 0B 07.
    return BigEndianValue(linkId.toUInt(), 2) + OneByte(rfChannel);
}

QByteArray TransmitterPacketBuilder::BuildPowerModeSetPayload(const QVariant& mode)
{
    // One byte; values above 255 keep only their low byte.
    return OneByte(mode);
}

QByteArray TransmitterPacketBuilder::BuildMuteModeSetPayload(const QVariant& mode)
{
    // Same single-byte rule as the power mode payload.
    return OneByte(mode);
}

QByteArray TransmitterPacketBuilder::BuildConfigSetNamePayload(quint8 byProductId, const QString& sName)
{
    // Logged at debug level only, unlike the warnings for broadcast and length. The empty result
    // makes BuildConfigSetNamePacket return no frame.
    if (!HasName(byProductId))
    {
        Utils::LogDebug({s_sNameProduct, QString::number(byProductId)});
        return {};
    }
    // Zero-initialised, so any bytes WriteText leaves untouched are sent as 0.
    quint8 abName[s_nNameLength] = {};
    WireField::WriteText(abName, sName);
    // The payload is the Name property byte followed by the 16 name bytes, 17 bytes in all.
    QByteArray payload(1, static_cast<char>(PropertyId_e::Name));
    payload.append(reinterpret_cast<const char*>(abName), s_nNameLength);
    return payload;
}

QByteArray TransmitterPacketBuilder::BuildConfigSetPropertyPayload(PropertyId_e property, const QVariant& value)
{
    // The property byte comes first, then the value at the width PropertyValueWidth gives.
    // Frequency with 0x01020304 gives the id byte, then 01 02 03 04.
    QByteArray payload(1, static_cast<char>(property));
    const int nWidth = PropertyValueWidth(property);
    if (nWidth == 0)
    {
        Utils::LogDebug({s_sUnknownProperty, QString::number(static_cast<quint8>(property))});
        // Returns the lone property byte, not an empty array, so callers cannot use isEmpty to
        // detect an unknown property.
        return payload;
    }
    return payload + BigEndianValue(value.toUInt(), nWidth);
}

QByteArray TransmitterPacketBuilder::BuildIdentifyMePacket(quint16 wSourceId, quint16 wDestinationId,
                                                           quint16 wTransactionId, quint16 wLinkId, bool bSecured)
{
    // No broadcast check here; BuildIdentifyMeFramePacket adds it.
    return BuildFramePacket(CommandId_e::IdentifyMe, BuildIdentifyMePayload(), wSourceId, wDestinationId,
                            wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildIdentifyMeFramePacket(quint16 wSourceId, quint16 wDestinationId,
                                                                quint16 wTransactionId, quint16 wLinkId,
                                                                bool bSecured)
{
    // Identify requests to a broadcast group id are refused before any bytes are built.
    if (RefuseBroadcast(wDestinationId, {s_sIdentifyBroadcast}))
    {
        return {};
    }
    return BuildIdentifyMePacket(wSourceId, wDestinationId, wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildLinkIdSetPacket(const QVariant& newLinkId, const QVariant& rfChannel,
                                                          quint16 wSourceId, quint16 wDestinationId,
                                                          quint16 wTransactionId, quint16 wLinkId, bool bSecured)
{
    return BuildFramePacket(CommandId_e::LinkIdSet, BuildLinkIdSetPayload(newLinkId, rfChannel), wSourceId,
                            wDestinationId, wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildLinkIdSetFramePacket(const QVariant& newLinkId, const QVariant& rfChannel,
                                                               quint16 wSourceId, quint16 wDestinationId,
                                                               quint16 wTransactionId, quint16 wLinkId, bool bSecured)
{
    // A link id change addressed to a broadcast group id is refused, with a warning.
    if (RefuseBroadcast(wDestinationId, {s_sLinkIdBroadcast}))
    {
        return {};
    }
    return BuildLinkIdSetPacket(newLinkId, rfChannel, wSourceId, wDestinationId, wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildPowerModeSetPacket(const QVariant& mode, quint16 wSourceId,
                                                             quint16 wDestinationId, quint16 wTransactionId,
                                                             quint16 wLinkId, bool bSecured)
{
    return BuildFramePacket(CommandId_e::PowerModeSet, BuildPowerModeSetPayload(mode), wSourceId, wDestinationId,
                            wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildPowerModeSetFramePacket(const QVariant& mode, quint16 wSourceId,
                                                                  quint16 wDestinationId, quint16 wTransactionId,
                                                                  quint16 wLinkId, bool bSecured)
{
    // Unlike identify, link id and configuration frames, power mode frames are not refused for a
    // broadcast destination.
    return BuildPowerModeSetPacket(mode, wSourceId, wDestinationId, wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildMuteModeSetPacket(const QVariant& mode, quint16 wSourceId,
                                                            quint16 wDestinationId, quint16 wTransactionId,
                                                            quint16 wLinkId, bool bSecured)
{
    return BuildFramePacket(CommandId_e::MuteModeSet, BuildMuteModeSetPayload(mode), wSourceId, wDestinationId,
                            wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildMuteModeSetFramePacket(const QVariant& mode, quint16 wSourceId,
                                                                 quint16 wDestinationId, quint16 wTransactionId,
                                                                 quint16 wLinkId, bool bSecured)
{
    // As with power mode, no broadcast check is made before forwarding.
    return BuildMuteModeSetPacket(mode, wSourceId, wDestinationId, wTransactionId, wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildFormatRecorderMemoryFramePacket(quint16 wSourceId, quint16 wDestinationId,
                                                                          quint16 wTransactionId, quint16 wLinkId,
                                                                          bool bSecured)
{
    // No payload, so the frame is only the header and the trailer.
    return BuildFramePacket(CommandId_e::FormatRecorderMemory, {}, wSourceId, wDestinationId, wTransactionId,
                            wLinkId, bSecured);
}

QByteArray TransmitterPacketBuilder::BuildForgetTimeCodeFramePacket(quint16 wSourceId, quint16 wDestinationId,
                                                                    quint16 wTransactionId, quint16 wLinkId,
                                                                    bool bSecured)
{
    // Empty payload, as for the recorder memory format command.
    return BuildFramePacket(CommandId_e::ForgetTimeCode, {}, wSourceId, wDestinationId, wTransactionId, wLinkId,
                            bSecured);
}

QByteArray TransmitterPacketBuilder::BuildHeartbeatFramePacket(const Heartbeat_t* pHeartbeat, quint16 wSourceId,
                                                               quint16 wDestinationId, quint16 wTransactionId,
                                                               quint16 wLinkId, bool bSecured)
{
    // A null heartbeat returns empty without logging.
    if (pHeartbeat == nullptr)
    {
        return {};
    }
    // An empty encoding is treated as an unsupported product id and logged with that id.
    const QByteArray record = Payload::EncodeHeartbeat(*pHeartbeat);
    if (record.isEmpty())
    {
        Utils::LogWarning({s_sHeartbeatProduct, QString::number(pHeartbeat->byProductId)});
        return {};
    }
    return BuildFramePacket(CommandId_e::Heartbeat, record, wSourceId, wDestinationId, wTransactionId, wLinkId,
                            bSecured);
}

QByteArray TransmitterPacketBuilder::BuildConfigSetNamePacket(const QVariant& name, quint8 byProductId,
                                                              quint16 wSourceId, quint16 wDestinationId,
                                                              quint16 wTransactionId, quint16 wLinkId, bool bSecured)
{
    // name is read with QVariant::toString. An empty payload means the product takes no name.
    const QByteArray payload = BuildConfigSetNamePayload(byProductId, name.toString());
    if (payload.isEmpty())
    {
        return {};
    }
    return BuildFramePacket(CommandId_e::ConfigSet, payload, wSourceId, wDestinationId, wTransactionId, wLinkId,
                            bSecured);
}

QByteArray TransmitterPacketBuilder::BuildConfigSetPropertyPacket(PropertyId_e property, const QVariant& value,
                                                                  quint16 wSourceId, quint16 wDestinationId,
                                                                  quint16 wTransactionId, quint16 wLinkId,
                                                                  bool bSecured)
{
    // The width is checked again because the payload for an unknown property still holds one byte
    // and so is never empty.
    const QByteArray payload = BuildConfigSetPropertyPayload(property, value);
    if (PropertyValueWidth(property) == 0)
    {
        return {};
    }
    return BuildFramePacket(CommandId_e::ConfigSet, payload, wSourceId, wDestinationId, wTransactionId, wLinkId,
                            bSecured);
}

QByteArray TransmitterPacketBuilder::BuildConfigSetFramePacket(const QString& sItem, const QVariant& value,
                                                               quint8 byProductId, quint16 wSourceId,
                                                               quint16 wDestinationId, quint16 wTransactionId,
                                                               quint16 wLinkId, bool bSecured)
{
    // Broadcast refusal comes first, before the item is looked up, and the warning names the item
    // along with the id.
    if (RefuseBroadcast(wDestinationId, {s_sConfigBroadcast, sItem}))
    {
        return {};
    }
    // name uses its own payload, which includes the product check; every other item goes through
    // PropertyOfItem.
    if (sItem == TxItem::sName)
    {
        return BuildConfigSetNamePacket(value, byProductId, wSourceId, wDestinationId, wTransactionId, wLinkId,
                                        bSecured);
    }
    const auto property = PropertyOfItem().constFind(sItem);
    // An item without a property gives an empty frame and no log line.
    if (property == PropertyOfItem().constEnd())
    {
        return {};
    }
    return BuildConfigSetPropertyPacket(property.value(), value, wSourceId, wDestinationId, wTransactionId, wLinkId,
                                        bSecured);
}

} // namespace VRN::Zarn
