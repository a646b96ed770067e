#pragma once

#include "devices/serial/ICrc16SerialProtocol.h"

namespace VRN
{

// Finds CRC-16 packets in a byte stream, one byte per call, in a fixed record (no allocation per
// byte). Belongs to exactly one stream; not thread-safe. There is no time-out between bytes.
class Crc16SerialReceiver
{
public:
    enum class State_e : quint8
    {
        Hunting,
        SecondSync,
        Header,
        Command,
        SubCommand,
        Length,
        Payload,
        CrcHigh,
        CrcLow,
    };

    enum class Result_e : quint8
    {
        Taken = 0,    // byte taken, packet not complete
        Dropped = 1,  // byte dropped or packet abandoned
        Complete = 2, // a packet with a good CRC is complete
    };

    Result_e ReceivedCharHandler(quint8 byByte);

    // Holds the complete packet right after Complete, until the next byte is fed.
    const ICrc16SerialProtocol::Packet_t* GetPacket() const;

    State_e GetState() const;

private:
    Result_e Restart(Result_e result);
    Result_e Store(quint8& byField, quint8 byByte, State_e next);

    State_e m_State = State_e::Hunting;
    ICrc16SerialProtocol::Packet_t m_Packet;
    quint16 m_wCrc = 0;
    quint8 m_byExpected = 0;
    quint8 m_byIndex = 0;
};

} // namespace VRN
