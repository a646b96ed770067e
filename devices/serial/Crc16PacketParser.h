#pragma once

#include "devices/serial/Crc16SerialReceiver.h"

#include <QByteArray>

namespace VRN
{

// The receiver as a second base class of a device: hands out each complete packet's command,
// sub-command and payload.
class Crc16PacketParser : public Crc16SerialReceiver
{
public:
    virtual ~Crc16PacketParser() = default;

    // True when the byte completed a packet with a good CRC; the outputs are then replaced. On any
    // other byte they are left untouched.
    bool ParseNextCrc16Packet(char byte, ICrc16SerialProtocol::Command_e& command,
                              ICrc16SerialProtocol::SubCommand_e& subCommand, QByteArray& payload);
};

} // namespace VRN
