/*
 * Turns commands and records into the gateway's wire packets, and every public builder ends in one
 * of three internal assemblers. Application-mode and broadcast packets get a big-endian header,
 * the payload and a trailing CRC. Bootloader packets get only a start byte before the data, and
 * terminal packets are formatted text. Builders taking a raw pointer and length first wrap it
 * without copying, record builders convert a record to its raw wire form, and fixed commands pass
 * an empty payload. Every failure logs a warning led by one of the texts below and returns an
 * empty QByteArray.
 */
#include "devices/zarn/GatewayPacketBuilder.h"

#include "core/Utils.h"

namespace VRN::Zarn
{

namespace
{

namespace Payload = GatewayDevicePayload::Packet::Payload;
using ApplicationConstants_t = GatewayDevicePayload::ApplicationMode::Constants_t;
using BroadcastConstants_t = GatewayDevicePayload::Broadcast::Constants_t;
using BootloaderConstants_t = GatewayDevicePayload::BootloaderMode::Constants_t;
namespace TerminalMode = GatewayDevicePayload::TerminalMode;

// Each of these four texts leads a warning; the two short reasons below follow it in the same
// list, and for an oversize payload the actual length comes last.
const QString s_sApplicationModeFailed = QStringLiteral("Failed to build ZARN Gateway application mode packet");
const QString s_sBroadcastFailed = QStringLiteral("Failed to build ZARN Gateway broadcast packet");
const QString s_sTerminalModeFailed = QStringLiteral("Failed to build ZARN Gateway terminal mode packet");
const QString s_sBootloaderModeFailed = QStringLiteral("Failed to build ZARN Gateway bootloader mode packet");
const QString s_sPayloadTooLong = QStringLiteral("payload too long");
const QString s_sNoPayload = QStringLiteral("no payload");

// Big-endian: 0x1234 is appended as 0x12 then 0x34. Every length, sequence number, command and CRC
// in these packets goes through here.
void AppendWord(QByteArray& bytes, quint16 wValue)
{
    bytes.append(static_cast<char>(wValue >> 8));
    bytes.append(static_cast<char>(wValue & 0xFF));
}

// CRC-16/XMODEM over everything built so far, appended high byte first.
void AppendCrc(QByteArray& bytes)
{
    // Must stay the last append of a packet, because the checksum covers the start byte, length,
    // sequence, command and payload already in the array. Bootloader and terminal packets get no
    // CRC.
    AppendWord(bytes, Utils::Crc16(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<uint16_t>(bytes.size()), 0));
}

// Lengths travel in 16 bits: a longer payload would wrap the length field.
bool FitsLength(const QString& sFailure, qsizetype nLength, int nMaxLength)
{
    if (nLength <= nMaxLength)
    {
        return true;
    }
    // The warning names the packet kind, the reason and the size that was refused, so a 70000-byte
    // payload logs 70000.
    Utils::LogWarning({sFailure, s_sPayloadTooLong, QString::number(nLength)});
    return false;
}

// A null pointer is only an empty payload.
bool WrapPayload(const QString& sFailure, const quint8* pbPayload, quint16 wLength, QByteArray& payload)
{
    // Null with zero length and non-null with zero length both give an empty payload; only a null
    // pointer that claims bytes is refused.
    if (pbPayload == nullptr && wLength != 0)
    {
        Utils::LogWarning({sFailure, s_sNoPayload});
        return false;
    }
    // fromRawData wraps the caller's memory without copying, so pbPayload must stay valid until
    // the assembler appends it into the packet, which happens before the public Build method
    // returns.
    payload = QByteArray::fromRawData(reinterpret_cast<const char*>(pbPayload), wLength);
    return true;
}

// 0x01, then the lifetime of a load message or the signal level of a reply, then the frame.
QByteArray TransmitterMessagePayload(const QByteArray& frame, quint8 bySecond)
{
    QByteArray payload;
    // Capacity includes the reply trailer, so the reply builder's zero padding appends without
    // regrowing; the load message leaves that room unused.
    payload.reserve(2 + frame.size() + ApplicationConstants_t::nReplyMessageTrailerLength);
    payload.append(static_cast<char>(ApplicationConstants_t::byTransmitterMessageMarker));
    // A negative signal level arrives cast to its bit pattern, so -70 is sent as 0xBA.
    payload.append(static_cast<char>(bySecond));
    payload.append(frame);
    return payload;
}

QByteArray ApplicationModePacket(GatewayPacketBuilder::ApplicationCommand_e command, const QByteArray& payload,
                                 quint16 wSequence)
{
    // Checked before anything is written, so an oversize payload yields an empty array rather than
    // a truncated packet.
    if (!FitsLength(s_sApplicationModeFailed, payload.size(), ApplicationConstants_t::nMaxPayloadLength))
    {
        return {};
    }
    QByteArray bytes;
    bytes.reserve(ApplicationConstants_t::nOverhead + payload.size());
    // Besides the payload, this function writes ten bytes: start, two-byte length, marker,
    // two-byte sequence, two-byte command and the two-byte CRC.
    bytes.append(static_cast<char>(ApplicationConstants_t::byStart));
    // The length field carries the payload size plus nOverhead, the same sum reserved above as the
    // packet's capacity.
    AppendWord(bytes, static_cast<quint16>(payload.size() + ApplicationConstants_t::nOverhead));
    bytes.append(static_cast<char>(ApplicationConstants_t::byMarker));
    AppendWord(bytes, wSequence);
    AppendWord(bytes, static_cast<quint16>(command));
    bytes.append(payload);
    AppendCrc(bytes);
    return bytes;
}

QByteArray BroadcastPacket(GatewayPacketBuilder::BroadcastCommand_e command, const QByteArray& payload,
                           quint16 wSequence)
{
    if (!FitsLength(s_sBroadcastFailed, payload.size(), BroadcastConstants_t::nMaxPayloadLength))
    {
        return {};
    }
    QByteArray bytes;
    bytes.reserve(BroadcastConstants_t::nOverhead + payload.size());
    // The identifier is copied by its fixed length and needs no terminator. The fields after it
    // are length, sequence, one zero byte, command, payload and CRC.
    bytes.append(BroadcastConstants_t::szId, BroadcastConstants_t::nIdLength);
    AppendWord(bytes, static_cast<quint16>(payload.size() + BroadcastConstants_t::nOverhead));
    AppendWord(bytes, wSequence);
    bytes.append('\0');
    AppendWord(bytes, static_cast<quint16>(command));
    bytes.append(payload);
    AppendCrc(bytes);
    return bytes;
}

QByteArray BootloaderModePacket(GatewayPacketBuilder::BootloaderCommand_e command, const QByteArray& data)
{
    // Data is the only bootloader command built here; any other command logs and returns empty
    // before the length check.
    if (command != GatewayPacketBuilder::BootloaderCommand_e::Data)
    {
        Utils::LogWarning({s_sBootloaderModeFailed});
        return {};
    }
    if (!FitsLength(s_sBootloaderModeFailed, data.size(), BootloaderConstants_t::nMaxDataLength))
    {
        return {};
    }
    QByteArray bytes;
    bytes.reserve(1 + data.size());
    // The packet is just this start byte followed by the data as given.
    bytes.append(static_cast<char>(BootloaderConstants_t::byStart));
    bytes.append(data);
    return bytes;
}

// An application-mode packet carrying a record's wire form; nothing for a null record.
template <typename Raw_t, typename Record_t>
QByteArray ApplicationRecordPacket(GatewayPacketBuilder::ApplicationCommand_e command, const Record_t* pRecord,
                                   quint16 wSequence)
{
    // The null check runs before Raw_t is constructed from the pointer. Record_t is deduced from
    // the argument, so callers name only Raw_t.
    if (pRecord == nullptr)
    {
        Utils::LogWarning({s_sApplicationModeFailed, s_sNoPayload});
        return {};
    }
    // Payload::ToBytes turns the raw wire form into bytes, which ApplicationModePacket then
    // length-checks and frames.
    return ApplicationModePacket(command, Payload::ToBytes(Raw_t(pRecord)), wSequence);
}

template <typename Raw_t, typename Record_t>
QByteArray BroadcastRecordPacket(GatewayPacketBuilder::BroadcastCommand_e command, const Record_t* pRecord,
                                 quint16 wSequence)
{
    // Same as the application-mode version, except the record goes into a broadcast datagram and a
    // null record logs the broadcast failure text.
    if (pRecord == nullptr)
    {
        Utils::LogWarning({s_sBroadcastFailed, s_sNoPayload});
        return {};
    }
    return BroadcastPacket(command, Payload::ToBytes(Raw_t(pRecord)), wSequence);
}

} // namespace

QByteArray GatewayPacketBuilder::BuildApplicationModePacket(ApplicationCommand_e command, const quint8* pbPayload,
                                                            quint16 wPayloadLength, quint16 wSequence)
{
    QByteArray payload;
    // A null pointer with a nonzero length stops here, before any framing.
    if (!WrapPayload(s_sApplicationModeFailed, pbPayload, wPayloadLength, payload))
    {
        return {};
    }
    return ApplicationModePacket(command, payload, wSequence);
}

QByteArray GatewayPacketBuilder::BuildConfigQueryPacket(quint16 wSequence)
{
    // Fixed commands carry an empty payload, so the packet holds only the header and CRC.
    return ApplicationModePacket(ApplicationCommand_e::ConfigQuery, QByteArray(), wSequence);
}

QByteArray GatewayPacketBuilder::BuildConfigSetPacket(const Config_t* pConfig, quint16 wSequence)
{
    return ApplicationRecordPacket<Payload::RawConfig_t>(ApplicationCommand_e::ConfigSet, pConfig, wSequence);
}

QByteArray GatewayPacketBuilder::BuildConfigReplyPacket(const Config_t* pConfig, quint16 wSequence)
{
    return ApplicationRecordPacket<Payload::RawConfig_t>(ApplicationCommand_e::ConfigReply, pConfig, wSequence);
}

QByteArray GatewayPacketBuilder::BuildTransmitterMessageKillPacket(const MessageKill_t* pMessageKill,
                                                                   quint16 wSequence)
{
    return ApplicationRecordPacket<Payload::RawMessageKill_t>(ApplicationCommand_e::TransmitterMessageKill,
                                                              pMessageKill, wSequence);
}

QByteArray GatewayPacketBuilder::BuildSetTerminalModePacket(quint16 wSequence)
{
    // The command that leaves application mode is itself an application-mode packet, because the
    // mode switcher writes each switch command in the mode the gateway is leaving.
    return ApplicationModePacket(ApplicationCommand_e::SetTerminalMode, QByteArray(), wSequence);
}

QByteArray GatewayPacketBuilder::BuildSetBootloaderModePacket(quint16 wSequence)
{
    return ApplicationModePacket(ApplicationCommand_e::SetBootloaderMode, QByteArray(), wSequence);
}

QByteArray GatewayPacketBuilder::BuildMetricsQueryPacket(quint16 wSequence)
{
    return ApplicationModePacket(ApplicationCommand_e::MetricsQuery, QByteArray(), wSequence);
}

QByteArray GatewayPacketBuilder::BuildMetricsReplyPacket(const Metrics_t* pMetrics, quint16 wSequence)
{
    return ApplicationRecordPacket<Payload::RawMetrics_t>(ApplicationCommand_e::MetricsReply, pMetrics, wSequence);
}

QByteArray GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(const QByteArray& frame, quint16 wSequence,
                                                                   quint8 byLifetime)
{
    return ApplicationModePacket(ApplicationCommand_e::TransmitterLoadMessage,
                                 TransmitterMessagePayload(frame, byLifetime), wSequence);
}

QByteArray GatewayPacketBuilder::BuildTransmitterReplyMessagePacket(const QByteArray& frame, quint16 wSequence,
                                                                    qint8 chSignalLevel)
{
    QByteArray payload = TransmitterMessagePayload(frame, static_cast<quint8>(chSignalLevel));
    // The reply ends in nReplyMessageTrailerLength zero bytes after the frame, which the load
    // message does not have.
    payload.append(ApplicationConstants_t::nReplyMessageTrailerLength, '\0');
    return ApplicationModePacket(ApplicationCommand_e::TransmitterReplyMessage, payload, wSequence);
}

QByteArray GatewayPacketBuilder::BuildBroadcastPacket(BroadcastCommand_e command, const quint8* pbPayload,
                                                      quint16 wPayloadLength, quint16 wSequence)
{
    QByteArray payload;
    if (!WrapPayload(s_sBroadcastFailed, pbPayload, wPayloadLength, payload))
    {
        return {};
    }
    return BroadcastPacket(command, payload, wSequence);
}

QByteArray GatewayPacketBuilder::BuildBroadcastRebootPacket(quint16 wSequence)
{
    return BroadcastPacket(BroadcastCommand_e::Reboot, QByteArray(), wSequence);
}

QByteArray GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(quint16 wSequence)
{
    return BroadcastPacket(BroadcastCommand_e::ConfigQuery, QByteArray(), wSequence);
}

QByteArray GatewayPacketBuilder::BuildBroadcastConfigSetPacket(const BroadcastConfigSet_t* pSet, quint16 wSequence)
{
    return BroadcastRecordPacket<Payload::RawBroadcastConfigSet_t>(BroadcastCommand_e::ConfigSet, pSet, wSequence);
}

QByteArray GatewayPacketBuilder::BuildBroadcastConfigReplyPacket(const BroadcastConfigReply_t* pReply,
                                                                 quint16 wSequence)
{
    return BroadcastRecordPacket<Payload::RawBroadcastConfigReply_t>(BroadcastCommand_e::ConfigReply, pReply,
                                                                     wSequence);
}

QByteArray GatewayPacketBuilder::BuildTerminalModePacket(TerminalCommand_e command, Register_e reg, quint8 byValue)
{
    // Register and value are written as decimal text, so register 12 with value 5 fills the format
    // with "12" and "5".
    const QString sRegister = QString::number(static_cast<quint8>(reg), 10);
    const QString sValue = QString::number(byValue, 10);
    switch (command)
    {
    case TerminalCommand_e::ReadRegister:
        // A read names only the register, so byValue is not used here.
        return TerminalMode::ReadRegister_t::sFormat.arg(sRegister).toLatin1();
    case TerminalCommand_e::WriteRegister:
        return TerminalMode::WriteRegister_t::sFormat.arg(sRegister, sValue).toLatin1();
    case TerminalCommand_e::RegisterValue:
        // RegisterValue builds the gateway's own answer to a read, with the value filled in.
        return TerminalMode::RegisterValue_t::sFormat.arg(sRegister, sValue).toLatin1();
    }
    // Reached only for a command value outside the three cases, since the switch has no default;
    // the result is then empty.
    Utils::LogWarning({s_sTerminalModeFailed});
    return {};
}

QByteArray GatewayPacketBuilder::BuildReadRegisterPacket(Register_e reg)
{
    return BuildTerminalModePacket(TerminalCommand_e::ReadRegister, reg, 0);
}

QByteArray GatewayPacketBuilder::BuildWriteRegisterPacket(Register_e reg, quint8 byValue)
{
    return BuildTerminalModePacket(TerminalCommand_e::WriteRegister, reg, byValue);
}

QByteArray GatewayPacketBuilder::BuildSetApplicationModePacket()
{
    // Leaving terminal mode for application mode is a terminal-mode register write, sent in the
    // mode the gateway is leaving.
    return BuildWriteRegisterPacket(Register_e::Mode, 0);
}

QByteArray GatewayPacketBuilder::BuildBootloaderModePacket(BootloaderCommand_e command, const quint8* pbData,
                                                           quint16 wDataLength)
{
    QByteArray data;
    if (!WrapPayload(s_sBootloaderModeFailed, pbData, wDataLength, data))
    {
        return {};
    }
    return BootloaderModePacket(command, data);
}

QByteArray GatewayPacketBuilder::BuildFirmwareUpdateDataPacket(const QByteArray& data)
{
    // Image data goes straight to the Data command and gets the same nMaxDataLength check as any
    // other bootloader packet.
    return BootloaderModePacket(BootloaderCommand_e::Data, data);
}

QByteArray GatewayPacketBuilder::BuildDummyPacket()
{
    // The constant payload is wrapped without copying, takes its length from sizeof of that
    // constant, and is framed like any image line.
    return BuildBootloaderModePacket(BootloaderCommand_e::Data, BootloaderConstants_t::pbPokePacketPayload,
                                     sizeof(BootloaderConstants_t::pbPokePacketPayload));
}

} // namespace VRN::Zarn
