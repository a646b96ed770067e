#pragma once

#include <QtGlobal>

namespace VRN
{

// Definitions of the CRC-16 framed packet shared by the serial devices and the charge docks:
// 0x11 0x22, header byte, command, sub-command, payload length, payload, CRC-16/ARC high byte first.
class ICrc16SerialProtocol
{
public:
    ICrc16SerialProtocol() = delete;

    // A one-byte command code. Only the standard command is ever sent; received command bytes may
    // hold any value and are carried through unchecked.
    enum class Command_e : quint8
    {
        Standard = 3,
        Max = 12,
    };

    enum class SubCommand_e : quint8
    {
        Cli = 0x0B,
        FwUpdate = 0x10,
        ChargeDock = 0x11,
    };

    static constexpr quint8 s_byFirstSync = 0x11;
    static constexpr quint8 s_bySecondSync = 0x22;
    static constexpr quint8 s_byMaxPayloadLength = 150;
    static constexpr int s_nHeadLength = 6;
    static constexpr int s_nCrcLength = 2;

    // The packet as a fixed record. The CRC sits behind the full payload area; only the serialised
    // form is contiguous.
    struct Packet_t
    {
        quint8 byFirstSync = 0;
        quint8 bySecondSync = 0;
        quint8 byHeader = 0;
        quint8 byCommand = 0;
        quint8 bySubCommand = 0;
        quint8 byLength = 0;
        quint8 abPayload[s_byMaxPayloadLength] = {};
        quint8 abCrc[s_nCrcLength] = {}; // high byte first

        quint16 GetCrc() const;
        void SetCrc(quint16 wCrc);
    };

    // One CRC-16/ARC step (reflected polynomial 0xA001, initial value 0).
    static quint16 Crc16(quint16 wCrc, quint8 byByte);

    // Writes the sync bytes and the CRC over head and payload. False for a null packet, a command
    // above Max or a payload length above the limit.
    static bool PreparePacket(Packet_t* pPacket);
};

static_assert(sizeof(ICrc16SerialProtocol::Packet_t) == 158, "the packet record is 158 bytes");

} // namespace VRN
