/*
 * Reads charge-dock frames and datagrams back into values. ParseFramePacket checks a bare frame's
 * length, reads the header fields, unscrambles the link ID and separates the payload. PeekDockId
 * reads only the dock ID from a whole CRC-16 packet, and ParseDiscoveryDatagram reads the
 * fixed-size discovery datagram.
 */
#include "devices/zarn/ChargeDockPacketParser.h"

#include "core/Utils.h"
#include "devices/serial/ICrc16SerialProtocol.h"
#include "devices/zarn/WireField.h"

namespace VRN::Zarn
{

namespace
{

using Header_t = ChargeDockDevicePayload::Packet::Frame::Header_t;
using Payload = ChargeDockDevicePayload::Packet::Payload;

const QString s_sInvalidFrameSize = QStringLiteral("Invalid frame packet size");

} // namespace

void ChargeDockPacketParser::UnscrambleLinkId(quint8 byTotalLength, quint16 wTransactionId, quint16& wValue)
{
    // Same XOR as ScrambleLinkId, so it restores the link ID the builder put in.
    wValue = wValue ^ wTransactionId ^ static_cast<quint16>(byTotalLength);
}

bool ChargeDockPacketParser::ParseFramePacket(const QByteArray& frame, CommandId_e& command, quint16& wTransactionId,
                                              quint16& wLinkId, QByteArray& payload)
{
    // Byte 1 of the frame must equal the frame's exact size, so a frame saying 20 but holding 21
    // bytes is rejected. A frame over 255 bytes can never pass.
    if (frame.size() < ChargeDockDevicePayload::s_nHeaderLength ||
        static_cast<quint8>(frame.at(1)) != frame.size())
    {
        Utils::LogDebug({s_sInvalidFrameSize});
        return false;
    }
    Header_t header;
    WireField::CopyIn(header, frame.constData());
    command = static_cast<CommandId_e>(WireField::ReadLittle<quint16>(header.abCommand));
    wTransactionId = WireField::ReadLittle<quint16>(header.abTransactionId);
    wLinkId = WireField::ReadLittle<quint16>(header.abLinkId);
    // Uses the transaction ID read just above, so the order of these reads matters.
    UnscrambleLinkId(header.byTotalLength, wTransactionId, wLinkId);
    // Everything after the header is payload, which is empty for commands that carry none.
    payload = frame.mid(ChargeDockDevicePayload::s_nHeaderLength);
    return true;
}

bool ChargeDockPacketParser::PeekDockId(const QByteArray& datagram, quint32& dwDockId)
{
    // Checks only the sub-command byte and the length. The CRC and the frame's length byte are not
    // checked before the dock ID is read.
    constexpr int nSubCommandOffset = 4;
    constexpr int nFrameOffset = ICrc16SerialProtocol::s_nHeadLength;
    if (datagram.size() < nFrameOffset + ChargeDockDevicePayload::s_nHeaderLength ||
        static_cast<quint8>(datagram.at(nSubCommandOffset)) !=
            static_cast<quint8>(ICrc16SerialProtocol::SubCommand_e::ChargeDock))
    {
        return false;
    }
    Header_t header;
    WireField::CopyIn(header, datagram.constData() + nFrameOffset);
    dwDockId = WireField::ReadLittle<quint32>(header.abDockId);
    return true;
}

bool ChargeDockPacketParser::ParseDiscoveryDatagram(const QByteArray& datagram, Discovery_t& discovery)
{
    // The datagram must be exactly the discovery length; shorter or longer input is rejected.
    if (datagram.size() != Payload::s_nDiscoveryLength)
    {
        return false;
    }
    Payload::RawDiscovery_t raw;
    WireField::CopyIn(raw, datagram.constData());
    discovery.sDescription = WireField::ReadText(raw.abDescription);
    discovery.dwDockId = WireField::ReadLittle<quint32>(raw.abDockId);
    discovery.dwPartNumberCategory = WireField::ReadLittle<quint32>(raw.abPartNumberCategory);
    discovery.dwPartNumberItem = WireField::ReadLittle<quint32>(raw.abPartNumberItem);
    return true;
}

} // namespace VRN::Zarn
