#pragma once

#include "devices/serial/FwUpdate.h"

#include <QByteArray>
#include <QString>

namespace VRN
{

// Checks and reads the device's firmware-update packets (the payload of a CRC-16 packet). Every
// length is checked before a byte is read; malformed packets are refused. Stateless.
class Crc16FirmwarePacketParser
{
public:
    Crc16FirmwarePacketParser() = delete;

    // False, with a warning, for a short packet, a wrong struct version, a length that does not
    // match the packet or a command above ErrorMessage; the outputs are then untouched.
    static bool ParseFwUpdatePacket(const QByteArray& data, FwUpdate::Command_e& command, quint8& byTag,
                                    QByteArray& payload);

    // False, silently, for fewer than 2 bytes.
    static bool RarseDescriptorRequest(const QByteArray& payload, quint16& wImage);

    // False, silently, for fewer than 8 bytes, and with a warning for a wrong struct version. A
    // count of 0 asks for 64 bytes.
    static bool RarseImageDataRequest(const QByteArray& payload, quint16& wImage, quint32& dwOffset,
                                      quint8& byMaxCount);

    static bool ParseMessageString(const QByteArray& payload, QString& sText);
};

} // namespace VRN
