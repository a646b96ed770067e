/*
 * Checks and opens what a gateway relays. ParseGatewayRelayPayload strips the relay envelope to
 * get the frame. ParseFramePacket then checks the frame's size and trailer and decodes its header
 * by frame type. The trailer check uses a chunked CRC helper, and secured headers go through
 * UnscrambleLinkId to recover the link ID. No state is kept between calls, and every refusal is
 * logged at debug level and returns false.
 */
#include "devices/zarn/TransmitterPacketParser.h"

#include "core/Utils.h"
#include "devices/zarn/WireField.h"

#include <algorithm>
#include <limits>

namespace VRN::Zarn
{

namespace
{

using FrameType_e = TransmitterDevicePayload::FrameType_e;
using Header_t = TransmitterDevicePayload::Packet::Frame::Header_t;

const QString s_sInvalidFrameSize = QStringLiteral("Invalid frame packet size");
const QString s_sInvalidFrameChecksum = QStringLiteral("Invalid frame packet cheksum");
const QString s_sInvalidFrameType = QStringLiteral("Invalid frame packet type");
const QString s_sInvalidRelaySize = QStringLiteral("Invalid relay packet size");
const QString s_sInvalidRelayPayloadSize = QStringLiteral("Invalid relay payload size");

// Level byte and envelope byte before the frame, two bytes after it.
constexpr int s_nRelayLeadLength = 2;
// Two lead bytes plus two trailing bytes, so a 10-byte relay payload yields a 6-byte frame taken
// from indices 2 to 7.
constexpr int s_nRelayOverhead = 4;

// CRC-16/XMODEM of any length, in steps the 16-bit length of the register update can take.
quint16 Crc16(const QByteArray& bytes, int nLength)
{
    quint16 wCrc = 0;
    const uint8_t* pData = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int nDone = 0; nDone < nLength;)
    {
        // Utils::Crc16 takes a 16-bit length, so longer input is fed in chunks of at most 65535
        // bytes, each seeded with the running CRC; for example, 70000 bytes go in as 65535 and
        // then 4465.
        const int nStep = std::min(nLength - nDone, static_cast<int>(std::numeric_limits<uint16_t>::max()));
        wCrc = Utils::Crc16(pData + nDone, static_cast<uint16_t>(nStep), wCrc);
        nDone += nStep;
    }
    return wCrc;
}

bool HasValidTrailer(const QByteArray& frame)
{
    // The caller has already checked the size against the frame overhead, so the covered length is
    // never negative; the trailer is the last two bytes, read big-endian.
    const int nCovered = frame.size() - TransmitterDevicePayload::s_nTrailerLength;
    const quint16 wTrailer = qFromBigEndian<quint16>(frame.constData() + nCovered);
    // A trailer equal to s_wNoChecksum is accepted without computing the CRC at all.
    return wTrailer == TransmitterDevicePayload::s_wNoChecksum || wTrailer == Crc16(frame, nCovered);
}

} // namespace

void TransmitterPacketParser::UnscrambleLinkId(const SecuredHeader_t& header, quint16& wTransactionId,
                                               quint16& wLinkId)
{
    wTransactionId = WireField::ReadBig<quint16>(header.abTransactionId);
    // The obscured value is the high and low link bytes joined; XOR with the transaction id and
    // the destination recovers the link ID, e.g. 0x0506 ^ 0x0102 ^ 0x0304 = 0x0700.
    const quint16 wObscured = static_cast<quint16>((header.byLinkIdHigh << 8) | header.byLinkIdLow);
    wLinkId = wObscured ^ wTransactionId ^ WireField::ReadBig<quint16>(header.abDestinationId);
}

bool TransmitterPacketParser::ParseGatewayRelayPayload(const DevicePayload::Ptr_t& pPayload, QString& sGatewayId,
                                                       qint8& nRssi, QByteArray& frame)
{
    // A null pointer counts as size zero and is refused like a short payload.
    const qsizetype nSize = pPayload ? pPayload->data.size() : 0;
    if (nSize < s_nRelayOverhead)
    {
        Utils::LogDebug({s_sInvalidRelaySize});
        return false;
    }
    // Exactly the overhead would leave an empty frame, so it is refused separately.
    if (nSize == s_nRelayOverhead)
    {
        Utils::LogDebug({s_sInvalidRelayPayloadSize});
        return false;
    }
    nRssi = static_cast<qint8>(pPayload->data.at(1));
    sGatewayId = pPayload->sourceDeviceId;
    // The frame runs from index 2 up to, but not including, the last two bytes.
    frame = pPayload->data.mid(s_nRelayLeadLength, nSize - s_nRelayOverhead);
    return true;
}

bool TransmitterPacketParser::ParseFramePacket(const QByteArray& frame, CommandId_e& command, quint16& wTransactionId,
                                               quint16& wLinkId, bool& bSecured, QByteArray& payload)
{
    if (frame.size() < TransmitterDevicePayload::s_nFrameOverhead)
    {
        Utils::LogDebug({s_sInvalidFrameSize});
        return false;
    }
    if (!HasValidTrailer(frame))
    {
        Utils::LogDebug({s_sInvalidFrameChecksum});
        return false;
    }

    const quint8 byType = static_cast<quint8>(frame.at(0));
    // Both plain and secured frames take their payload from the same offset, between the header
    // and the trailer.
    const QByteArray framePayload =
        frame.mid(TransmitterDevicePayload::s_nHeaderLength, frame.size() - TransmitterDevicePayload::s_nFrameOverhead);
    switch (static_cast<FrameType_e>(byType))
    {
    case FrameType_e::Plain:
    {
        Header_t header;
        WireField::CopyIn(header, frame.constData());
        bSecured = false;
        // A plain header carries a two-byte big-endian command and no link ID, so the link ID is
        // reported as 0.
        command = static_cast<CommandId_e>(WireField::ReadBig<quint16>(header.abCommandId));
        wTransactionId = WireField::ReadBig<quint16>(header.abTransactionId);
        wLinkId = 0;
        payload = framePayload;
        return true;
    }
    case FrameType_e::Secured:
    {
        SecuredHeader_t header;
        WireField::CopyIn(header, frame.constData());
        bSecured = true;
        // The secured header has a one-byte command, and its transaction id and link ID both come
        // from the unscrambling.
        command = static_cast<CommandId_e>(header.byCommandId);
        UnscrambleLinkId(header, wTransactionId, wLinkId);
        payload = framePayload;
        return true;
    }
    // These types carry nothing to decode, so the transaction id, link ID and secured flag keep
    // whatever values they had.
    case FrameType_e::Type6:
    case FrameType_e::Type7:
        command = CommandId_e::None;
        payload.clear();
        return true;
    }
    // Any type byte outside the listed cases ends here and is logged with its numeric value.
    Utils::LogDebug({s_sInvalidFrameType, QString::number(byType)});
    return false;
}

} // namespace VRN::Zarn
