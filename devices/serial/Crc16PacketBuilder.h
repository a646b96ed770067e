#pragma once

#include "devices/serial/ICrc16SerialProtocol.h"

#include <QByteArray>

namespace VRN
{

// Turns a payload into the wire bytes of one CRC-16 packet. Stateless; callable from any thread.
class Crc16PacketBuilder
{
public:
    Crc16PacketBuilder() = delete;

    // Empty on failure (payload above the limit, command above the maximum), with a warning.
    static QByteArray BuildPacket(ICrc16SerialProtocol::Command_e command,
                                  ICrc16SerialProtocol::SubCommand_e subCommand, quint8 byHeader,
                                  const QByteArray& payload);
};

} // namespace VRN
