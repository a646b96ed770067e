#pragma once

#include "devices/zarn/ChargeDockDevicePayload.h"

#include <QByteArray>

namespace VRN::Zarn
{

// Reads charge-dock frames (the payload of a CRC-16 packet with sub-command 0x11) and the
// discovery datagram. Stateless; a parser that fails returns false and leaves its outputs as they
// were.
class ChargeDockPacketParser
{
public:
    using CommandId_e = ChargeDockDevicePayload::CommandId_e;
    using Discovery_t = ChargeDockDevicePayload::Packet::Payload::Discovery_t;

    ChargeDockPacketParser() = delete;

    // Turns the obscured value in place back into the link ID.
    static void UnscrambleLinkId(quint8 byTotalLength, quint16 wTransactionId, quint16& wValue);

    // The total-length byte must equal the frame's size. The version byte and the dock id are
    // not examined.
    static bool ParseFramePacket(const QByteArray& frame, CommandId_e& command, quint16& wTransactionId,
                                 quint16& wLinkId, QByteArray& payload);

    // The dock id in the frame header of a datagram that holds one CRC-16 packet with a frame,
    // read without parsing the packet or the frame; false when the datagram is too short for a
    // frame header or carries no frame.
    static bool PeekDockId(const QByteArray& datagram, quint32& dwDockId);

    // Exactly 44 bytes; the description is read up to its first zero byte.
    static bool ParseDiscoveryDatagram(const QByteArray& datagram, Discovery_t& discovery);
};

} // namespace VRN::Zarn
