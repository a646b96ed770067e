#pragma once

#include "devices/zarn/GatewayDevicePayload.h"

#include <QByteArray>

namespace VRN::Zarn
{

// Finds packets of the gateway link in received bytes. Stateless and callable from any thread.
//
// A ParseNext… operation searches the buffer from the given offset for the first complete packet
// and returns true with its fields and the offset just behind it. On false the next offset tells
// the caller what it may drop: every byte before it is garbage or consumed, the bytes from it on
// may still complete a packet. The mode argument changes only when a packet is accepted, to the
// mode that packet belongs to. No framing keeps more than its longest packet waiting.
class GatewayPacketParser
{
public:
    using OperationMode_e = GatewayDevicePayload::OperationMode_e;
    using ApplicationCommand_e = GatewayDevicePayload::ApplicationMode::CommandId_e;
    using BroadcastCommand_e = GatewayDevicePayload::Broadcast::CommandId_e;
    using TerminalCommand_e = GatewayDevicePayload::TerminalMode::CommandId_e;
    using BootloaderCommand_e = GatewayDevicePayload::BootloaderMode::CommandId_e;
    using AckCode_e = GatewayDevicePayload::BootloaderMode::AckCode_e;

    GatewayPacketParser() = delete;

    // A CRC field of FF FF is accepted unchecked.
    static bool ParseNextApplicationModePacket(const QByteArray& buffer, quint32 dwOffset, OperationMode_e& mode,
                                               ApplicationCommand_e& command, quint16& wSequence,
                                               QByteArray& payload, quint32& dwNextOffset);
    static bool ParseApplicationModePacket(const QByteArray& buffer, OperationMode_e& mode,
                                           ApplicationCommand_e& command, quint16& wSequence, QByteArray& payload);

    // The value is the register value's decimal digits as received; empty for a read.
    static bool ParseNextTerminalModePacket(const QByteArray& buffer, quint32 dwOffset, OperationMode_e& mode,
                                            TerminalCommand_e& command, quint16& wRegister, QByteArray& value,
                                            quint32& dwNextOffset);
    static bool ParseTerminalModePacket(const QByteArray& buffer, OperationMode_e& mode, TerminalCommand_e& command,
                                        quint16& wRegister, QByteArray& value);

    static bool ParseNextBootloaderModePacket(const QByteArray& buffer, quint32 dwOffset, OperationMode_e& mode,
                                              BootloaderCommand_e& command, AckCode_e& ackCode,
                                              quint32& dwNextOffset);
    static bool ParseBootloaderModePacket(const QByteArray& buffer, OperationMode_e& mode,
                                          BootloaderCommand_e& command, AckCode_e& ackCode);

    // One datagram is one packet: its length field must equal its size.
    static bool ParseBroadcastPacket(const QByteArray& datagram, BroadcastCommand_e& command, quint16& wSequence,
                                     QByteArray& payload);
};

} // namespace VRN::Zarn
