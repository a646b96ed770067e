/*
 * Connects the byte-at-a-time receiver to the device: it feeds one byte and, once that byte
 * completes a packet with a good CRC, copies out the packet's command, sub-command and payload.
 */
#include "devices/serial/Crc16PacketParser.h"

namespace VRN
{

bool Crc16PacketParser::ParseNextCrc16Packet(char byte, ICrc16SerialProtocol::Command_e& command,
                                             ICrc16SerialProtocol::SubCommand_e& subCommand, QByteArray& payload)
{
    if (ReceivedCharHandler(static_cast<quint8>(byte)) != Result_e::Complete)
    {
        return false;
    }
    const ICrc16SerialProtocol::Packet_t* pPacket = GetPacket();
    command = static_cast<ICrc16SerialProtocol::Command_e>(pPacket->byCommand);
    subCommand = static_cast<ICrc16SerialProtocol::SubCommand_e>(pPacket->bySubCommand);
    // The payload is copied because the receiver's packet buffer is overwritten by the next
    // packet.
    payload = QByteArray(reinterpret_cast<const char*>(pPacket->abPayload), pPacket->byLength);
    return true;
}

} // namespace VRN
