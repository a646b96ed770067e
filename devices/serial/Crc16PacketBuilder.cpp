/*
 * Serializes one CRC-16 packet. It fills a Packet_t, lets ICrc16SerialProtocol::PreparePacket
 * complete it, and writes the fields in wire order: first sync, second sync, header, command,
 * sub-command, length, payload and the two CRC bytes.
 */
#include "devices/serial/Crc16PacketBuilder.h"

#include "core/Utils.h"

#include <cstring>

namespace VRN
{

namespace
{

const QString s_sInvalidPayloadLength = QStringLiteral("Invalid CRC16 payload length");
const QString s_sFailedToPrepare = QStringLiteral("Failed to prepare CRC16 packet");

} // namespace

QByteArray Crc16PacketBuilder::BuildPacket(ICrc16SerialProtocol::Command_e command,
                                           ICrc16SerialProtocol::SubCommand_e subCommand, quint8 byHeader,
                                           const QByteArray& payload)
{
    // The size is checked before memcpy copies the payload into the packet's payload array.
    if (payload.size() > ICrc16SerialProtocol::s_byMaxPayloadLength)
    {
        Utils::LogWarning({s_sInvalidPayloadLength, QString::number(payload.size())});
        return {};
    }
    ICrc16SerialProtocol::Packet_t packet;
    packet.byHeader = byHeader;
    packet.byCommand = static_cast<quint8>(command);
    packet.bySubCommand = static_cast<quint8>(subCommand);
    packet.byLength = static_cast<quint8>(payload.size());
    std::memcpy(packet.abPayload, payload.constData(), static_cast<size_t>(payload.size()));
    // The sync bytes and CRC are taken from the prepared packet, so only a successful
    // PreparePacket gives bytes.
    if (!ICrc16SerialProtocol::PreparePacket(&packet))
    {
        Utils::LogWarning({s_sFailedToPrepare});
        return {};
    }
    QByteArray bytes;
    // Reserves the exact wire size: head, payload and CRC.
    bytes.reserve(ICrc16SerialProtocol::s_nHeadLength + packet.byLength + ICrc16SerialProtocol::s_nCrcLength);
    bytes.append(static_cast<char>(packet.byFirstSync));
    bytes.append(static_cast<char>(packet.bySecondSync));
    bytes.append(static_cast<char>(packet.byHeader));
    bytes.append(static_cast<char>(packet.byCommand));
    bytes.append(static_cast<char>(packet.bySubCommand));
    bytes.append(static_cast<char>(packet.byLength));
    bytes.append(payload);
    // CRC bytes go out in array order, which is the order the receiver stores them.
    bytes.append(static_cast<char>(packet.abCrc[0]));
    bytes.append(static_cast<char>(packet.abCrc[1]));
    return bytes;
}

} // namespace VRN
