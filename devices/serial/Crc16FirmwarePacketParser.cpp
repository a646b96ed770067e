/*
 * Reads the firmware-update packets that the device sends inside a CRC-16 packet. The head holds
 * the struct version at offset 0, a little-endian command at offsets 1 to 2, the payload length at
 * 3 and the tag at 4. Each check on length and version runs before the bytes it guards are read,
 * and the outputs are only written once all checks have passed. The request parsers then read
 * their fields from the payload at fixed offsets.
 */
#include "devices/serial/Crc16FirmwarePacketParser.h"

#include "core/Utils.h"
#include "devices/serial/CliPacketParser.h"

#include <QtEndian>

namespace VRN
{

namespace
{

const QString s_sInvalidPacketLength = QStringLiteral("Invalid firmware update packet length");
const QString s_sInvalidStructVersion = QStringLiteral("Invalid struct version");
const QString s_sUnrecognizedCommand = QStringLiteral("Unrecognized firmware update command");

constexpr int s_nDescriptorRequestLength = 2;

// Reads without a bounds check; every caller checks the size first.
template <typename T>
T ReadLittleEndian(const QByteArray& bytes, qsizetype nOffset)
{
    return qFromLittleEndian<T>(bytes.constData() + nOffset);
}

quint8 ByteAt(const QByteArray& bytes, qsizetype nOffset)
{
    return static_cast<quint8>(bytes[nOffset]);
}

} // namespace

bool Crc16FirmwarePacketParser::ParseFwUpdatePacket(const QByteArray& data, FwUpdate::Command_e& command,
                                                    quint8& byTag, QByteArray& payload)
{
    // The head length is checked before any byte is read.
    if (data.size() < FwUpdate::s_nHeadLength)
    {
        Utils::LogWarning({s_sInvalidPacketLength, QString::number(data.size())});
        return false;
    }
    const quint8 byVersion = ByteAt(data, 0);
    if (byVersion != FwUpdate::s_byStructVersion)
    {
        Utils::LogWarning({s_sInvalidStructVersion, QString::number(byVersion)});
        return false;
    }
    const quint8 byLength = ByteAt(data, 3);
    // The size must match exactly: a packet with bytes missing or left over is refused, as is a
    // length byte above the limit.
    if (byLength > FwUpdate::s_nMaxPayloadLength || data.size() != FwUpdate::s_nHeadLength + byLength)
    {
        Utils::LogWarning({s_sInvalidPacketLength, QString::number(data.size()), QString::number(byLength)});
        return false;
    }
    const quint16 wCommand = ReadLittleEndian<quint16>(data, 1);
    // Commands up to s_wMaxCommand are accepted; higher values are refused before the cast to the
    // enum.
    if (wCommand > FwUpdate::s_wMaxCommand)
    {
        Utils::LogWarning({s_sUnrecognizedCommand, QString::number(wCommand)});
        return false;
    }
    command = static_cast<FwUpdate::Command_e>(wCommand);
    byTag = ByteAt(data, 4);
    payload = data.mid(FwUpdate::s_nHeadLength, byLength);
    return true;
}

// Only the first two bytes are read; anything after them is ignored.
bool Crc16FirmwarePacketParser::RarseDescriptorRequest(const QByteArray& payload, quint16& wImage)
{
    if (payload.size() < s_nDescriptorRequestLength)
    {
        return false;
    }
    wImage = ReadLittleEndian<quint16>(payload, 0);
    return true;
}

bool Crc16FirmwarePacketParser::RarseImageDataRequest(const QByteArray& payload, quint16& wImage, quint32& dwOffset,
                                                      quint8& byMaxCount)
{
    if (payload.size() < FwUpdate::s_nImageDataHeadLength)
    {
        return false;
    }
    // Layout: struct version at 0, offset at 1 to 4, image at 5 to 6, count at 7.
    const quint8 byVersion = ByteAt(payload, 0);
    if (byVersion != FwUpdate::s_byStructVersion)
    {
        Utils::LogWarning({s_sInvalidStructVersion, QString::number(byVersion)});
        return false;
    }
    dwOffset = ReadLittleEndian<quint32>(payload, 1);
    wImage = ReadLittleEndian<quint16>(payload, 5);
    const quint8 byCount = ByteAt(payload, 7);
    // A count of 0 becomes s_byDefaultImageDataCount; any other count is passed on unchanged.
    byMaxCount = byCount == 0 ? FwUpdate::s_byDefaultImageDataCount : byCount;
    return true;
}

bool Crc16FirmwarePacketParser::ParseMessageString(const QByteArray& payload, QString& sText)
{
    // Decoding always succeeds, so this never returns false.
    sText = CliPacketParser::DecodePayloadText(payload);
    return true;
}

} // namespace VRN
