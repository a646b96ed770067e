#pragma once

#include "devices/serial/FwUpdate.h"

#include <QByteArray>
#include <QString>

namespace VRN
{

// Builds the host's firmware-update packets as complete CRC-16 packets; empty on failure.
// Stateless; callable from any thread.
class Crc16FirmwarePacketBuilder
{
public:
    Crc16FirmwarePacketBuilder() = delete;

    static QByteArray BuildFwUpdatePacket(quint16 wCommand, quint8 byTag, const QByteArray& payload);
    static QByteArray BuildConnectRequestPacket(const QString& sPackageVersion);
    static QByteArray BuildImageDescriptorResponsePacket(quint16 wImage, quint32 dwSize, quint8 byTag,
                                                         const QString& sImageVersion);

    // Answers with up to min(maxCount, 137) bytes from the offset and sets sentCount to their number.
    // Empty, and sentCount untouched, when the offset lies at or past the end of the image.
    static QByteArray BuildImageDataResponsePacket(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount,
                                                   const QByteArray& imageBytes, quint32& dwSentCount);
    static QByteArray BuildDisconnectionAckPacket(quint8 byTag);
};

} // namespace VRN
