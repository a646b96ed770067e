/*
 * Builds the host's firmware-update packets. Each command's payload starts with the struct version
 * byte, followed by its fields in little-endian order. BuildFwUpdatePacket puts that payload
 * behind a head of struct version, 16-bit command, payload length and tag, the layout the firmware
 * packet parser reads back. It then wraps the result in a CRC-16 packet with the FwUpdate
 * sub-command and header byte 0. Versions go out as four 32-bit numbers taken from text.
 */
#include "devices/serial/Crc16FirmwarePacketBuilder.h"

#include "core/Utils.h"
#include "devices/serial/Crc16PacketBuilder.h"
#include "devices/serial/FwVersionInfo.h"

#include <QtEndian>

#include <algorithm>

namespace VRN
{

namespace
{

const QString s_sInvalidPayloadLength = QStringLiteral("Invalid firmware update payload length");

// Writes the value in little-endian order whatever the host's byte order; for example, a quint16
// 0x0102 becomes the bytes 02 01.
template <typename T>
void AppendLittleEndian(QByteArray& bytes, T value)
{
    char abValue[sizeof(T)];
    qToLittleEndian<T>(value, abValue);
    bytes.append(abValue, sizeof(T));
}

// Always adds 16 bytes: major, minor, revision and build as 32-bit values in that order.
void AppendVersion(QByteArray& bytes, const QString& sVersion)
{
    const FwVersionInfo_t version = FwVersionInfo_t::fromString(sVersion);
    AppendLittleEndian<quint32>(bytes, version.major);
    AppendLittleEndian<quint32>(bytes, version.minor);
    AppendLittleEndian<quint32>(bytes, version.revision);
    AppendLittleEndian<quint32>(bytes, version.build);
}

QByteArray BuildCommand(FwUpdate::Command_e command, quint8 byTag, const QByteArray& payload)
{
    return Crc16FirmwarePacketBuilder::BuildFwUpdatePacket(static_cast<quint16>(command), byTag, payload);
}

} // namespace

QByteArray Crc16FirmwarePacketBuilder::BuildFwUpdatePacket(quint16 wCommand, quint8 byTag, const QByteArray& payload)
{
    // An oversized payload gives an empty result with a warning, before any byte is built.
    if (payload.size() > FwUpdate::s_nMaxPayloadLength)
    {
        Utils::LogWarning({s_sInvalidPayloadLength, QString::number(payload.size())});
        return {};
    }
    QByteArray packet;
    packet.reserve(FwUpdate::s_nHeadLength + payload.size());
    // The head is struct version, command low and high byte, payload length, then tag; the parser
    // reads them at offsets 0, 1 to 2, 3 and 4.
    packet.append(static_cast<char>(FwUpdate::s_byStructVersion));
    AppendLittleEndian<quint16>(packet, wCommand);
    packet.append(static_cast<char>(payload.size()));
    packet.append(static_cast<char>(byTag));
    packet.append(payload);
    // The outer builder can still return empty, for example when the whole head and payload exceed
    // its own payload limit.
    return Crc16PacketBuilder::BuildPacket(ICrc16SerialProtocol::Command_e::Standard,
                                           ICrc16SerialProtocol::SubCommand_e::FwUpdate, 0, packet);
}

QByteArray Crc16FirmwarePacketBuilder::BuildConnectRequestPacket(const QString& sPackageVersion)
{
    // The connect request always carries tag 0; the payload is the version byte followed by the
    // package version.
    QByteArray payload(1, static_cast<char>(FwUpdate::s_byStructVersion));
    AppendVersion(payload, sPackageVersion);
    return BuildCommand(FwUpdate::Command_e::ConnectRequest, 0, payload);
}

QByteArray Crc16FirmwarePacketBuilder::BuildImageDescriptorResponsePacket(quint16 wImage, quint32 dwSize, quint8 byTag,
                                                                          const QString& sImageVersion)
{
    QByteArray payload(1, static_cast<char>(FwUpdate::s_byStructVersion));
    AppendLittleEndian<quint16>(payload, wImage);
    AppendLittleEndian<quint32>(payload, dwSize);
    AppendVersion(payload, sImageVersion);
    return BuildCommand(FwUpdate::Command_e::DescriptorResponse, byTag, payload);
}

// Reply layout: version byte, offset, image, count, then the image bytes. For example, a 1000-byte
// image, offset 990 and max count 64 give min(64, 137, 10) = 10 bytes.
QByteArray Crc16FirmwarePacketBuilder::BuildImageDataResponsePacket(quint16 wImage, quint8 byTag, quint32 dwOffset,
                                                                    quint8 byMaxCount, const QByteArray& imageBytes,
                                                                    quint32& dwSentCount)
{
    const qint64 nImageSize = imageBytes.size();
    // The offset is widened to 64 bits so it compares with the image size without overflow.
    if (qint64(dwOffset) >= nImageSize)
    {
        return {};
    }
    const qint64 nCount = std::min<qint64>({byMaxCount, FwUpdate::s_byMaxImageDataCount, nImageSize - dwOffset});
    QByteArray payload(1, static_cast<char>(FwUpdate::s_byStructVersion));
    AppendLittleEndian<quint32>(payload, dwOffset);
    AppendLittleEndian<quint16>(payload, wImage);
    payload.append(static_cast<char>(nCount));
    payload.append(imageBytes.constData() + dwOffset, static_cast<qsizetype>(nCount));
    QByteArray packet = BuildCommand(FwUpdate::Command_e::ImageDataResponse, byTag, payload);
    dwSentCount = static_cast<quint32>(nCount);
    return packet;
}

QByteArray Crc16FirmwarePacketBuilder::BuildDisconnectionAckPacket(quint8 byTag)
{
    // Acknowledges with the device's tag and an empty payload.
    return BuildCommand(FwUpdate::Command_e::DisconnectionAck, byTag, {});
}

} // namespace VRN
