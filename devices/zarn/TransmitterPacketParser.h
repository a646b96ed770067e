#pragma once

#include "devices/DevicePayload.h"
#include "devices/zarn/TransmitterDevicePayload.h"

#include <QByteArray>
#include <QString>

namespace VRN::Zarn
{

// Opens the relay envelope a gateway puts around a frame it heard, and checks and opens
// transmitter frames. Stateless; a parser that fails returns false and leaves its outputs as they
// were.
class TransmitterPacketParser
{
public:
    using CommandId_e = TransmitterDevicePayload::CommandId_e;
    using SecuredHeader_t = TransmitterDevicePayload::Packet::Frame::SecuredHeader_t;

    TransmitterPacketParser() = delete;

    // Reads the transaction id and recovers the link ID obscured in bytes 1 and 10.
    static void UnscrambleLinkId(const SecuredHeader_t& header, quint16& wTransactionId, quint16& wLinkId);

    // The gateway that heard the frame, the level it heard it at, and the frame itself.
    static bool ParseGatewayRelayPayload(const DevicePayload::Ptr_t& pPayload, QString& sGatewayId, qint8& nRssi,
                                         QByteArray& frame);

    // The array's size decides the frame's extent; the length byte is not compared with it.
    // A trailer other than 0xFFFF must be the CRC-16/XMODEM of header and payload. Frame types 6
    // and 7 give command 0 and an empty payload and leave the other outputs untouched.
    static bool ParseFramePacket(const QByteArray& frame, CommandId_e& command, quint16& wTransactionId,
                                 quint16& wLinkId, bool& bSecured, QByteArray& payload);
};

} // namespace VRN::Zarn
