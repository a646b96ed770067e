/*
 * Builds the command frames sent to a charge dock and the heartbeats and discovery datagram a
 * simulated dock sends. Each frame is a fixed header followed by a payload; the header holds the
 * total length, the dock ID, the caller's transaction ID, the command, and the link ID
 * XOR-scrambled with that transaction ID and length. BuildFramePacket makes the bare frame, and
 * the local helper FramedPacket wraps it in one CRC-16 serial packet. Config setters map an item
 * name to a command and payload. Every refusal, whether from an unknown item, a bad address, a
 * missing heartbeat or an oversized frame, comes back as an empty array.
 */
#include "devices/zarn/ChargeDockPacketBuilder.h"

#include "core/ChargeDockAttributes.h"
#include "core/Utils.h"
#include "devices/serial/Crc16PacketBuilder.h"
#include "devices/zarn/WireField.h"

#include <QStringList>

#include <algorithm>

namespace VRN::Zarn
{

namespace
{

using Payload = ChargeDockDevicePayload::Packet::Payload;
using Header_t = ChargeDockDevicePayload::Packet::Frame::Header_t;
using CommandId_e = ChargeDockDevicePayload::CommandId_e;
using DockItem = ChargeDockAttributes::Attributes::Item;
using BayItem = ChargeDockAttributes::Attributes::Item::BayItem;

const QString s_sUnknownCommand = QStringLiteral("Unknown Charge Dock device Command ID");
const QString s_sFrameTooLong = QStringLiteral("Cannot build charge dock frame: payload too long");

// Header byte passed to every CRC-16 packet this builder makes.
constexpr quint8 s_byPacketHeader = 0;

// Keeps only the low 16 bits of the value, so 0x12345 is written as 0x2345 by
// WireField::WriteLittle.
QByteArray LittleEndian16(quint32 dwValue)
{
    quint8 abValue[2] = {};
    WireField::WriteLittle(abValue, static_cast<quint16>(dwValue));
    return QByteArray(reinterpret_cast<const char*>(abValue), sizeof abValue);
}

// Keeps only the low byte, so 300 is sent as 44.
QByteArray OneByte(quint32 dwValue)
{
    return QByteArray(1, static_cast<char>(dwValue));
}

// Four decimal parts of 0 to 255 separated by dots, nothing else.
bool ParseDottedIpv4(const QString& sText, QByteArray& address)
{
    // Needs exactly four dot-separated parts, so "1.2.3" and "1.2.3.4." both fail.
    const QStringList parts = sText.split(QLatin1Char('.'));
    if (parts.size() != 4)
    {
        return false;
    }
    QByteArray bytes;
    for (const QString& sPart : parts)
    {
        bool bOk = false;
        const uint nPart = sPart.toUInt(&bOk);
        // Each part may only be one to three digit characters, which rejects signs, spaces and
        // empty parts. Leading zeros pass and are read as decimal, so "010" is 10.
        const bool bDigitsOnly = !sPart.isEmpty() && sPart.size() <= 3 &&
                                 std::all_of(sPart.begin(), sPart.end(), [](QChar c) { return c.isDigit(); });
        if (!bOk || !bDigitsOnly || nPart > 255)
        {
            return false;
        }
        bytes.append(static_cast<char>(nPart));
    }
    // The caller's array is written only on success, so a rejected address leaves it as it was.
    address = bytes;
    return true;
}

QByteArray Packet(const QByteArray& frame)
{
    // BuildFramePacket signals refusal with an empty frame, so the refusal is passed on instead of
    // being wrapped in a packet.
    if (frame.isEmpty())
    {
        return {};
    }
    return Crc16PacketBuilder::BuildPacket(ICrc16SerialProtocol::Command_e::Standard,
                                           ICrc16SerialProtocol::SubCommand_e::ChargeDock, s_byPacketHeader, frame);
}

QByteArray FramedPacket(CommandId_e command, const QByteArray& payload, quint32 dwDockId, quint16 wTransactionId,
                        quint16 wLinkId)
{
    return Packet(ChargeDockPacketBuilder::BuildFramePacket(command, payload, dwDockId, wTransactionId, wLinkId));
}

// Logs and returns an empty array so config setters can reject an item name in one step.
QByteArray UnknownItem()
{
    Utils::LogDebug({s_sUnknownCommand, QStringLiteral("0")});
    return {};
}

} // namespace

QByteArray ChargeDockPacketBuilder::BuildFramePacket(CommandId_e command, const QByteArray& payload, quint32 dwDockId,
                                                     quint16 wTransactionId, quint16 wLinkId)
{
    // The total length is stored in one byte of the header, so the size is checked against the
    // frame maximum before the narrowing cast below.
    const qsizetype nTotalLength = ChargeDockDevicePayload::s_nHeaderLength + payload.size();
    if (nTotalLength > ChargeDockDevicePayload::s_nMaxFrameLength)
    {
        Utils::LogWarning({s_sFrameTooLong, QString::number(payload.size())});
        return {};
    }
    Header_t header;
    header.byVersion = ChargeDockDevicePayload::s_byFrameVersion;
    header.byTotalLength = static_cast<quint8>(nTotalLength);
    // The total length must be known first, because the link ID is scrambled with it and with the
    // transaction ID.
    WireField::WriteLittle(header.abLinkId, ScrambleLinkId(wLinkId, header.byTotalLength, wTransactionId));
    WireField::WriteLittle(header.abDockId, dwDockId);
    WireField::WriteLittle(header.abTransactionId, wTransactionId);
    WireField::WriteLittle(header.abCommand, static_cast<quint16>(command));
    // The header goes on the wire first, followed directly by the payload bytes.
    return WireField::CopyOut(header) + payload;
}

quint16 ChargeDockPacketBuilder::ScrambleLinkId(quint16 wLinkId, quint8 byTotalLength, quint16 wTransactionId)
{
    // XOR with the same transaction ID and length undoes itself, which UnscrambleLinkId depends
    // on. For example, link 0x1234, transaction 0x0001 and length 0x0C give 0x1239, and scrambling
    // 0x1239 again returns 0x1234.
    return wLinkId ^ wTransactionId ^ static_cast<quint16>(byTotalLength);
}

QByteArray ChargeDockPacketBuilder::BuildRequestHeartbeatCmdFramePacket(quint32 dwDockId, quint16 wTransactionId,
                                                                        quint16 wLinkId)
{
    return FramedPacket(CommandId_e::RequestHeartbeat, {}, dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildDeviceIdentifyMeCmdFramePacket(quint32 dwDockId, quint16 wTransactionId,
                                                                        quint16 wLinkId)
{
    return FramedPacket(CommandId_e::IdentifyDock, {}, dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildStartTimeCodeJamCmdFramePacket(quint32 dwDockId, quint16 wTransactionId,
                                                                        quint16 wLinkId)
{
    return FramedPacket(CommandId_e::StartTimeCodeJam, {}, dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildStopTimeCodeJamCmdFramePacket(quint32 dwDockId, quint16 wTransactionId,
                                                                       quint16 wLinkId)
{
    return FramedPacket(CommandId_e::StopTimeCodeJam, {}, dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildBayIdentifyMeCmdFramePacket(quint32 dwDockId, quint8 byBay,
                                                                     quint16 wTransactionId, quint16 wLinkId)
{
    // The bay commands that follow carry the bay number as the only payload byte.
    return FramedPacket(CommandId_e::IdentifyBay, OneByte(byBay), dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildForgetTimeCodeCmdFramePacket(quint32 dwDockId, quint8 byBay,
                                                                      quint16 wTransactionId, quint16 wLinkId)
{
    return FramedPacket(CommandId_e::ForgetTimeCode, OneByte(byBay), dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildFormatRecorderMemoryCmdFramePacket(quint32 dwDockId, quint8 byBay,
                                                                            quint16 wTransactionId, quint16 wLinkId)
{
    return FramedPacket(CommandId_e::FormatRecorderMemory, OneByte(byBay), dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildSetTimeCodeAutoForgetCmdFramePacket(quint32 dwDockId, quint8 byBay,
                                                                             quint8 byHours, quint16 wTransactionId,
                                                                             quint16 wLinkId)
{
    // Two-byte payload: first the bay, then the hours.
    return FramedPacket(CommandId_e::SetTimeCodeAutoForget, OneByte(byBay) + OneByte(byHours), dwDockId,
                        wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildDeviceConfigSetFramePacket(const QString& sItem, const QVariant& value,
                                                                    quint32 dwDockId, quint16 wTransactionId,
                                                                    quint16 wLinkId)
{
    CommandId_e command{};
    QByteArray payload;
    if (sItem == DockItem::sName)
    {
        // Zero-filled first, so bytes that WriteText does not write stay zero. The payload is
        // always the full fixed name length.
        quint8 abName[ChargeDockDevicePayload::s_nDockNameLength] = {};
        WireField::WriteText(abName, value.toString());
        command = CommandId_e::SetDockName;
        payload = QByteArray(reinterpret_cast<const char*>(abName), sizeof abName);
    }
    else if (sItem == DockItem::sLinkId)
    {
        command = CommandId_e::SetLinkId;
        payload = LittleEndian16(value.toUInt());
    }
    else if (sItem == DockItem::sDhcpEnabled)
    {
        command = CommandId_e::SetDhcp;
        // A bool value converts to 1 or 0 here.
        payload = OneByte(value.toUInt());
    }
    else if (sItem == DockItem::sEthIpAddress || sItem == DockItem::sEthGatewayIp || sItem == DockItem::sEthSubnetMask)
    {
        command = sItem == DockItem::sEthIpAddress    ? CommandId_e::SetEthIpAddress
                  : sItem == DockItem::sEthGatewayIp ? CommandId_e::SetGatewayIpAddress
                                                      : CommandId_e::SetSubnetMask;
        // An unparsable address returns an empty array without the unknown-item log.
        if (!ParseDottedIpv4(value.toString(), payload))
        {
            return {};
        }
    }
    else
    {
        return UnknownItem();
    }
    return FramedPacket(command, payload, dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildBayConfigSetFramePacket(const QString& sItem, const QVariant& value,
                                                                 quint32 dwDockId, quint8 byBay,
                                                                 quint16 wTransactionId, quint16 wLinkId)
{
    CommandId_e command{};
    // Every bay setting starts with the bay number, so chargeRate 500 for bay 2 gives three
    // payload bytes: 2, then 500 as 16 bits.
    QByteArray payload = OneByte(byBay);
    if (sItem == BayItem::sMode || sItem == BayItem::sStorageSoc)
    {
        command = sItem == BayItem::sMode ? CommandId_e::SetBayMode : CommandId_e::SetBayStorageSoc;
        payload += OneByte(value.toUInt());
    }
    else if (sItem == BayItem::sCycleTarget || sItem == BayItem::sChargeRate || sItem == BayItem::sDischargeRate)
    {
        command = sItem == BayItem::sCycleTarget  ? CommandId_e::SetBayCycleTarget
                  : sItem == BayItem::sChargeRate ? CommandId_e::SetBayChargeRate
                                                  : CommandId_e::SetBayDischargeRate;
        payload += LittleEndian16(value.toUInt());
    }
    else
    {
        return UnknownItem();
    }
    return FramedPacket(command, payload, dwDockId, wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildHeartbeatFramePacket(const DeviceHeartbeat_t* pHeartbeat, quint32 dwDockId,
                                                              quint16 wTransactionId, quint16 wLinkId)
{
    // A null heartbeat gives no packet instead of being dereferenced.
    if (pHeartbeat == nullptr)
    {
        return {};
    }
    // The decoded heartbeat is converted back to its raw layout and serialised to become the
    // payload.
    return FramedPacket(CommandId_e::DeviceHeartbeat, Payload::RawDeviceHeartbeat_t(*pHeartbeat).ToBytes(), dwDockId,
                        wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildBayHeartbeatFramePacket(const BayHeartbeat_t* pHeartbeat, quint32 dwDockId,
                                                                 quint16 wTransactionId, quint16 wLinkId)
{
    if (pHeartbeat == nullptr)
    {
        return {};
    }
    return FramedPacket(CommandId_e::BayHeartbeat, Payload::RawBayHeartbeat_t(*pHeartbeat).ToBytes(), dwDockId,
                        wTransactionId, wLinkId);
}

QByteArray ChargeDockPacketBuilder::BuildDiscoveryDatagram(const Discovery_t& discovery)
{
    // Filled field by field and copied out as it is, without the frame header or CRC packet the
    // other builders add.
    Payload::RawDiscovery_t raw;
    WireField::WriteText(raw.abDescription, discovery.sDescription);
    WireField::WriteLittle(raw.abDockId, discovery.dwDockId);
    WireField::WriteLittle(raw.abPartNumberCategory, discovery.dwPartNumberCategory);
    WireField::WriteLittle(raw.abPartNumberItem, discovery.dwPartNumberItem);
    return WireField::CopyOut(raw);
}

} // namespace VRN::Zarn
