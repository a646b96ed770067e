/*
 * State machine that finds CRC-16 packets in a byte stream. It hunts for the first sync byte, then
 * takes the second sync byte, header, command, sub-command, length, payload and two CRC bytes.
 * Store keeps a running CRC over every byte from the first sync through the payload, and it is
 * checked against the received CRC on the last byte. Every outcome ends in Hunting, ready for the
 * next packet.
 */
#include "devices/serial/Crc16SerialReceiver.h"

namespace VRN
{

Crc16SerialReceiver::Result_e Crc16SerialReceiver::ReceivedCharHandler(quint8 byByte)
{
    switch (m_State)
    {
    case State_e::Hunting:
        if (byByte != ICrc16SerialProtocol::s_byFirstSync)
        {
            return Result_e::Dropped;
        }
        // The running CRC restarts with each new candidate packet.
        m_wCrc = 0;
        return Store(m_Packet.byFirstSync, byByte, State_e::SecondSync);
    case State_e::SecondSync:
        if (byByte == ICrc16SerialProtocol::s_byFirstSync)
        {
            // A repeated first sync byte: the earlier one stays, and so does the running CRC.
            return Result_e::Dropped;
        }
        if (byByte != ICrc16SerialProtocol::s_bySecondSync)
        {
            // The byte cannot start a packet, since a first sync byte was handled above, so it is
            // dropped and the hunt starts again.
            return Restart(Result_e::Dropped);
        }
        return Store(m_Packet.bySecondSync, byByte, State_e::Header);
    case State_e::Header:
        return Store(m_Packet.byHeader, byByte, State_e::Command);
    case State_e::Command:
        return Store(m_Packet.byCommand, byByte, State_e::SubCommand);
    case State_e::SubCommand:
        return Store(m_Packet.bySubCommand, byByte, State_e::Length);
    case State_e::Length:
        // A length above the limit drops the packet before any payload byte is stored.
        if (byByte > ICrc16SerialProtocol::s_byMaxPayloadLength)
        {
            return Restart(Result_e::Dropped);
        }
        m_byExpected = byByte;
        m_byIndex = 0;
        // An empty payload goes straight to the CRC bytes.
        return Store(m_Packet.byLength, byByte, byByte == 0 ? State_e::CrcHigh : State_e::Payload);
    case State_e::Payload:
        Store(m_Packet.abPayload[m_byIndex], byByte, State_e::Payload);
        ++m_byIndex;
        --m_byExpected;
        if (m_byExpected == 0)
        {
            m_State = State_e::CrcHigh;
        }
        return Result_e::Taken;
    // The CRC bytes are stored without being fed into the running CRC.
    case State_e::CrcHigh:
        m_Packet.abCrc[0] = byByte;
        m_State = State_e::CrcLow;
        return Result_e::Taken;
    case State_e::CrcLow:
        m_Packet.abCrc[1] = byByte;
        // On a match, GetPacket holds the packet until the next packet's bytes overwrite it.
        return Restart(m_Packet.GetCrc() == m_wCrc ? Result_e::Complete : Result_e::Dropped);
    }
    // Only reached for a state outside the enum; it drops the byte and starts hunting again.
    return Restart(Result_e::Dropped);
}

const ICrc16SerialProtocol::Packet_t* Crc16SerialReceiver::GetPacket() const
{
    return &m_Packet;
}

Crc16SerialReceiver::State_e Crc16SerialReceiver::GetState() const
{
    return m_State;
}

Crc16SerialReceiver::Result_e Crc16SerialReceiver::Restart(Result_e result)
{
    m_State = State_e::Hunting;
    return result;
}

Crc16SerialReceiver::Result_e Crc16SerialReceiver::Store(quint8& byField, quint8 byByte, State_e next)
{
    byField = byByte;
    m_wCrc = ICrc16SerialProtocol::Crc16(m_wCrc, byByte);
    m_State = next;
    return Result_e::Taken;
}

} // namespace VRN
