/*
 * Computes the CRC-16/ARC of framed packets and fills in the sync bytes and CRC before sending. It
 * works one nibble-parity step per byte, with no lookup table of CRC values.
 */
#include "devices/serial/ICrc16SerialProtocol.h"

namespace VRN
{

namespace
{

// Parity of each 4-bit value: an odd number of one bits in a byte selects the polynomial term.
constexpr quint8 abOddparity[16] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0};

} // namespace

quint16 ICrc16SerialProtocol::Packet_t::GetCrc() const
{
    return static_cast<quint16>((abCrc[0] << 8) | abCrc[1]);
}

void ICrc16SerialProtocol::Packet_t::SetCrc(quint16 wCrc)
{
    abCrc[0] = static_cast<quint8>(wCrc >> 8);
    abCrc[1] = static_cast<quint8>(wCrc & 0xFF);
}

quint16 ICrc16SerialProtocol::Crc16(quint16 wCrc, quint8 byByte)
{
    // c is the byte mixed into the low half of the running CRC.
    const quint16 c = (byByte ^ wCrc) & 0xFF;
    quint16 r = wCrc >> 8;
    // Unequal nibble parities mean c has an odd number of one bits.
    if (abOddparity[c & 0x0F] != abOddparity[c >> 4])
    {
        r ^= 0xC001;
    }
    return static_cast<quint16>(r ^ (c << 7) ^ (c << 6));
}

bool ICrc16SerialProtocol::PreparePacket(Packet_t* pPacket)
{
    // Invalid packets are rejected before any field is written.
    if (pPacket == nullptr || pPacket->byCommand > static_cast<quint8>(Command_e::Max) ||
        pPacket->byLength > s_byMaxPayloadLength)
    {
        return false;
    }
    pPacket->byFirstSync = s_byFirstSync;
    pPacket->bySecondSync = s_bySecondSync;
    // The CRC covers the sync bytes and the whole head, in wire order.
    const quint8 abHead[s_nHeadLength] = {pPacket->byFirstSync, pPacket->bySecondSync, pPacket->byHeader,
                                          pPacket->byCommand,   pPacket->bySubCommand, pPacket->byLength};
    quint16 wCrc = 0;
    for (const quint8 byByte : abHead)
    {
        wCrc = Crc16(wCrc, byByte);
    }
    // Only byLength payload bytes are included; the rest of the payload area is not.
    for (int i = 0; i < pPacket->byLength; ++i)
    {
        wCrc = Crc16(wCrc, pPacket->abPayload[i]);
    }
    pPacket->SetCrc(wCrc);
    return true;
}

} // namespace VRN
