/*
 * Scans received bytes for the gateway link's three serial framings and checks single broadcast
 * datagrams. Each ParseNext… routine runs the same loop: memchr finds the next start byte from the
 * current position, the bytes around it are checked against the framing, and on any mismatch the
 * search resumes one byte after that start, so a false start in noise cannot hide a real packet
 * behind it. When the tail may still grow into a packet, the routine stops and reports where that
 * tail begins as the next offset; when no start byte remains, it reports the buffer size. The
 * Parse… wrappers search from offset 0 and drop the next offset.
 */
#include "devices/zarn/GatewayPacketParser.h"

#include "core/Utils.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace VRN::Zarn
{

namespace
{

using ApplicationConstants_t = GatewayDevicePayload::ApplicationMode::Constants_t;
using BroadcastConstants_t = GatewayDevicePayload::Broadcast::Constants_t;
using BootloaderConstants_t = GatewayDevicePayload::BootloaderMode::Constants_t;
using TerminalConstants_t = GatewayDevicePayload::TerminalMode::Constants_t;
namespace TerminalMode = GatewayDevicePayload::TerminalMode;

// Sentinel for "no position". SizeOf caps sizes at one below it, so no real offset can equal it.
constexpr quint32 s_dwNotFound = std::numeric_limits<quint32>::max();

// Offsets are 32 bits wide; a larger buffer is searched over its first 4 GiB only.
quint32 SizeOf(const QByteArray& buffer)
{
    return static_cast<quint32>(std::min<qsizetype>(buffer.size(), std::numeric_limits<quint32>::max() - 1));
}

// Unsigned view of the bytes, so comparisons with the byte constants and the big-endian reads see
// values 0 to 255 rather than signed chars.
const quint8* BytesOf(const QByteArray& buffer)
{
    return reinterpret_cast<const quint8*>(buffer.constData());
}

// Position of the first byte of that value in [dwFrom, dwEnd), or s_dwNotFound.
quint32 Find(const quint8* pbBytes, quint32 dwFrom, quint32 dwEnd, quint8 byValue)
{
    // An empty or inverted range, such as a caller offset at or past the end, returns the sentinel
    // without touching memory.
    if (dwFrom >= dwEnd)
    {
        return s_dwNotFound;
    }
    const void* pFound = std::memchr(pbBytes + dwFrom, byValue, dwEnd - dwFrom);
    // The match is turned back into an offset from the buffer start, not from dwFrom.
    return pFound == nullptr ? s_dwNotFound : static_cast<quint32>(static_cast<const quint8*>(pFound) - pbBytes);
}

quint16 ReadWord(const quint8* pbBytes)
{
    // The first byte is the high one: bytes 01 02 give 0x0102, which is 258. The caller must make
    // sure both bytes exist.
    return qFromBigEndian<quint16>(pbBytes);
}

// A CRC field of FF FF is taken on trust; otherwise CRC-16/XMODEM over header and payload.
bool CrcMatches(const quint8* pbPacket, quint32 dwLength)
{
    // The CRC field is the packet's last two bytes; the checked range is everything before it. For
    // a 10-byte packet, bytes 0 to 7 are summed and compared with bytes 8 and 9.
    const quint16 wField = ReadWord(pbPacket + dwLength - 2);
    return wField == 0xFFFF || Utils::Crc16(pbPacket, static_cast<uint16_t>(dwLength - 2), 0) == wField;
}

// Collects one terminal message before anything is copied out, so a rejected candidate leaves the
// caller's outputs untouched.
struct TerminalMessage_t
{
    GatewayPacketParser::TerminalCommand_e command;
    quint16 wRegister;
    QByteArray value;
};

// Classifies one candidate from "$" through the carriage return by its header and reads it with
// the record's pattern. False when no header fits or the pattern does not give its groups.
bool ReadTerminalMessage(const QString& sCandidate, TerminalMessage_t& message)
{
    using Command_e = GatewayPacketParser::TerminalCommand_e;
    QString sPattern;
    // Register and value by default; a read request carries only the register, so it expects one
    // group.
    int nGroups = 2;
    if (sCandidate.startsWith(TerminalMode::RegisterValue_t::sHeader))
    {
        message.command = Command_e::RegisterValue;
        sPattern = TerminalMode::RegisterValue_t::sPattern;
    }
    else if (sCandidate.startsWith(TerminalMode::ReadRegister_t::sHeader))
    {
        message.command = Command_e::ReadRegister;
        sPattern = TerminalMode::ReadRegister_t::sPattern;
        nGroups = 1;
    }
    else if (sCandidate.startsWith(TerminalMode::WriteRegister_t::sHeader))
    {
        message.command = Command_e::WriteRegister;
        sPattern = TerminalMode::WriteRegister_t::sPattern;
    }
    else
    {
        return false;
    }
    // A capture count other than the expected one, including a failed match, rejects the
    // candidate.
    const QStringList groups = Utils::QMatch(sCandidate, sPattern);
    if (groups.size() != nGroups)
    {
        return false;
    }
    // An empty or unreadable number counts as 0.
    message.wRegister = static_cast<quint16>(groups.at(0).toUInt(nullptr, 10));
    // A read yields an empty value, so callers can tell it apart from a write only by the command.
    message.value = nGroups == 2 ? groups.at(1).toLatin1() : QByteArray();
    return true;
}

} // namespace

// From the code, an application packet starts with byStart. The length word at offsets 1 and 2
// counts the whole packet, including the start byte and the CRC. The marker is at offset 3, the
// sequence at offsets 4 and 5, and the command at offsets 6 and 7. The payload runs from
// nHeaderLength up to the CRC.
bool GatewayPacketParser::ParseNextApplicationModePacket(const QByteArray& buffer, quint32 dwOffset,
                                                         OperationMode_e& mode, ApplicationCommand_e& command,
                                                         quint16& wSequence, QByteArray& payload,
                                                         quint32& dwNextOffset)
{
    const quint32 dwSize = SizeOf(buffer);
    const quint8* pbBytes = BytesOf(buffer);
    quint32 dwFrom = dwOffset;
    while (true)
    {
        const quint32 p = Find(pbBytes, dwFrom, dwSize, ApplicationConstants_t::byStart);
        if (p == s_dwNotFound)
        {
            dwNextOffset = dwSize;
            return false;
        }
        const quint32 dwRemaining = dwSize - p;
        // Too few bytes to hold a header: a packet may still be arriving here, so the caller keeps
        // the bytes from p on.
        if (dwRemaining < static_cast<quint32>(ApplicationConstants_t::nHeaderLength))
        {
            dwNextOffset = p;
            return false;
        }
        // Advancing past this start before any check means every continue below moves on to the
        // next candidate.
        dwFrom = p + 1;
        if (pbBytes[p + 3] != ApplicationConstants_t::byMarker)
        {
            continue;
        }
        const quint32 dwLength = ReadWord(pbBytes + p + 1);
        // A length above the maximum cannot be a packet, so this start is dropped instead of
        // waiting for bytes that would never form one.
        if (dwLength > ApplicationConstants_t::dwMaxReceivedPacketLength)
        {
            continue;
        }
        // The packet is not complete yet. A length of 20 with 12 bytes remaining reports p, so the
        // caller keeps those 12 bytes and calls again later.
        if (dwLength > dwRemaining)
        {
            dwNextOffset = p;
            return false;
        }
        // The short-length test comes first: it keeps the CRC read and the payload size from
        // running before the start byte.
        if (dwLength < static_cast<quint32>(ApplicationConstants_t::nOverhead) || !CrcMatches(pbBytes + p, dwLength))
        {
            continue;
        }
        mode = OperationMode_e::Application;
        command = static_cast<ApplicationCommand_e>(ReadWord(pbBytes + p + 6));
        wSequence = ReadWord(pbBytes + p + 4);
        payload = buffer.mid(p + ApplicationConstants_t::nHeaderLength, dwLength - ApplicationConstants_t::nOverhead);
        // Points just past the CRC, where the next packet may begin.
        dwNextOffset = p + dwLength;
        return true;
    }
}

// Single-shot form: searches the whole buffer and discards where parsing stopped.
bool GatewayPacketParser::ParseApplicationModePacket(const QByteArray& buffer, OperationMode_e& mode,
                                                     ApplicationCommand_e& command, quint16& wSequence,
                                                     QByteArray& payload)
{
    quint32 dwNextOffset = 0;
    return ParseNextApplicationModePacket(buffer, 0, mode, command, wSequence, payload, dwNextOffset);
}

// A terminal message is text from chStart through chEnd inclusive, no longer than
// dwMaxMessageLength bytes, classified and split by ReadTerminalMessage.
bool GatewayPacketParser::ParseNextTerminalModePacket(const QByteArray& buffer, quint32 dwOffset,
                                                      OperationMode_e& mode, TerminalCommand_e& command,
                                                      quint16& wRegister, QByteArray& value, quint32& dwNextOffset)
{
    const quint32 dwSize = SizeOf(buffer);
    const quint8* pbBytes = BytesOf(buffer);
    quint32 dwFrom = dwOffset;
    while (true)
    {
        const quint32 p = Find(pbBytes, dwFrom, dwSize, TerminalConstants_t::chStart);
        if (p == s_dwNotFound)
        {
            dwNextOffset = dwSize;
            return false;
        }
        dwFrom = p + 1;
        // The end search is limited to the longest message. With 5 bytes left after p and a
        // 64-byte limit, the window stops at the buffer end, not 64 bytes on.
        const quint32 dwWindowEnd = p + std::min(dwSize - p, TerminalConstants_t::dwMaxMessageLength);
        const quint32 dwEnd = Find(pbBytes, p, dwWindowEnd, TerminalConstants_t::chEnd);
        if (dwEnd == s_dwNotFound)
        {
            if (dwWindowEnd - p == TerminalConstants_t::dwMaxMessageLength)
            {
                // Never closed within the longest message: noise, not a message still arriving.
                continue;
            }
            // The buffer ended inside the window, so the terminator may still come: the caller
            // keeps the bytes from p on.
            dwNextOffset = p;
            return false;
        }
        TerminalMessage_t message{};
        // Decoded as UTF-8, terminator included, because the record patterns match against the
        // whole candidate.
        const QString sCandidate =
            QString::fromUtf8(reinterpret_cast<const char*>(pbBytes + p), static_cast<qsizetype>(dwEnd - p + 1));
        if (!ReadTerminalMessage(sCandidate, message))
        {
            // An unknown header or a text that does not fit its pattern drops only this start; a
            // later start character inside the same span is still tried.
            continue;
        }
        mode = OperationMode_e::Terminal;
        command = message.command;
        wRegister = message.wRegister;
        value = message.value;
        // Resumes just after the terminator.
        dwNextOffset = dwEnd + 1;
        return true;
    }
}

bool GatewayPacketParser::ParseTerminalModePacket(const QByteArray& buffer, OperationMode_e& mode,
                                                  TerminalCommand_e& command, quint16& wRegister, QByteArray& value)
{
    quint32 dwNextOffset = 0;
    return ParseNextTerminalModePacket(buffer, 0, mode, command, wRegister, value, dwNextOffset);
}

// A bootloader acknowledgement is a fixed frame: a start byte, an ack marker, the ack code, two
// filler bytes and an end byte, read up to offset p + 5.
bool GatewayPacketParser::ParseNextBootloaderModePacket(const QByteArray& buffer, quint32 dwOffset,
                                                        OperationMode_e& mode, BootloaderCommand_e& command,
                                                        AckCode_e& ackCode, quint32& dwNextOffset)
{
    const quint32 dwSize = SizeOf(buffer);
    const quint8* pbBytes = BytesOf(buffer);
    quint32 dwFrom = dwOffset;
    while (true)
    {
        const quint32 p = Find(pbBytes, dwFrom, dwSize, BootloaderConstants_t::byStart);
        if (p == s_dwNotFound)
        {
            dwNextOffset = dwSize;
            return false;
        }
        const quint32 dwRemaining = dwSize - p;
        // Two bytes are enough to judge the marker; with fewer, the frame may still be arriving.
        if (dwRemaining < 2)
        {
            dwNextOffset = p;
            return false;
        }
        dwFrom = p + 1;
        if (pbBytes[p + 1] != BootloaderConstants_t::byAckMarker)
        {
            continue;
        }
        // The marker fits, but the rest of the frame has not arrived yet.
        if (dwRemaining < BootloaderConstants_t::dwAckLength)
        {
            dwNextOffset = p;
            return false;
        }
        if (pbBytes[p + 3] != BootloaderConstants_t::byAckFiller || pbBytes[p + 4] != BootloaderConstants_t::byAckFiller
            || pbBytes[p + 5] != BootloaderConstants_t::byAckEnd)
        {
            // Wrong fillers or a wrong end byte mark a false start.
            continue;
        }
        mode = OperationMode_e::Bootloader;
        // Every accepted acknowledgement reports the Data command; the frame itself carries only
        // the ack code.
        command = BootloaderCommand_e::Data;
        // The code byte is cast unchecked, so values outside the enumerators come through as they
        // are.
        ackCode = static_cast<AckCode_e>(pbBytes[p + 2]);
        dwNextOffset = p + BootloaderConstants_t::dwAckLength;
        return true;
    }
}

bool GatewayPacketParser::ParseBootloaderModePacket(const QByteArray& buffer, OperationMode_e& mode,
                                                    BootloaderCommand_e& command, AckCode_e& ackCode)
{
    quint32 dwNextOffset = 0;
    return ParseNextBootloaderModePacket(buffer, 0, mode, command, ackCode, dwNextOffset);
}

// Unlike the stream framings, a datagram must be exactly one packet. No search is made, and the
// mode is neither taken nor set.
bool GatewayPacketParser::ParseBroadcastPacket(const QByteArray& datagram, BroadcastCommand_e& command,
                                               quint16& wSequence, QByteArray& payload)
{
    // The size test comes first, so the ID comparison and the field reads below stay inside the
    // datagram.
    if (datagram.size() < BroadcastConstants_t::nOverhead
        || std::memcmp(datagram.constData(), BroadcastConstants_t::szId, BroadcastConstants_t::nIdLength) != 0)
    {
        return false;
    }
    const quint8* pbBytes = BytesOf(datagram);
    const quint32 dwLength = ReadWord(pbBytes + BroadcastConstants_t::nIdLength);
    // A length differing from the datagram size in either direction rejects the datagram, trailing
    // bytes included.
    if (static_cast<qsizetype>(dwLength) != datagram.size() || !CrcMatches(pbBytes, dwLength))
    {
        return false;
    }
    // The command is read at offset 9 and the sequence at offset 6, both big-endian.
    command = static_cast<BroadcastCommand_e>(ReadWord(pbBytes + 9));
    wSequence = ReadWord(pbBytes + 6);
    payload = datagram.mid(BroadcastConstants_t::nHeaderLength, dwLength - BroadcastConstants_t::nOverhead);
    return true;
}

} // namespace VRN::Zarn
