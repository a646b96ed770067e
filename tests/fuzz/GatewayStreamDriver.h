#pragma once

#include "devices/zarn/GatewayDevicePayload.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace VRN::Fuzz
{

// Feeds bytes to one of the gateway's stream parsers the way the gateway device does: append
// what arrived, parse from offset 0 while packets are found, then drop the bytes before the last
// next offset. Checks what every stream parser promises on the way, and collects the packets,
// each with the bytes its call consumed (garbage before it included).
template <typename Packet_t>
class GatewayStreamDriver
{
public:
    using Mode_e = VRN::Zarn::GatewayDevicePayload::OperationMode_e;
    // One parse call: buffer, offset, mode (in/out), packet (out), next offset (out).
    using Parse_t = std::function<bool(const QByteArray&, quint32, Mode_e&, Packet_t&, quint32&)>;

    GatewayStreamDriver(Parse_t parse, Mode_e acceptedMode, quint32 dwMaxKept)
        : m_Parse(std::move(parse))
        , m_AcceptedMode(acceptedMode)
        , m_dwMaxKept(dwMaxKept)
    {
    }

    void Feed(const QByteArray& bytes)
    {
        m_Buffer.append(bytes);
        quint32 dwOffset = 0;
        while (true)
        {
            const Mode_e before = m_Mode;
            Packet_t packet{};
            quint32 dwNext = 0;
            const bool fFound = m_Parse(m_Buffer, dwOffset, m_Mode, packet, dwNext);
            Require(dwNext >= dwOffset && dwNext <= static_cast<quint32>(m_Buffer.size()),
                    "next offset within [offset, size]");
            if (!fFound)
            {
                Require(m_Mode == before, "the mode changes only with an accepted packet");
                m_Buffer.remove(0, dwNext);
                Require(static_cast<quint32>(m_Buffer.size()) < m_dwMaxKept, "bytes kept below the framing's cap");
                return;
            }
            Require(m_Mode == m_AcceptedMode, "an accepted packet sets its mode");
            Require(dwNext > dwOffset, "an accepted packet consumes bytes");
            packet.consumed = m_Buffer.mid(dwOffset, dwNext - dwOffset);
            m_Packets.append(packet);
            dwOffset = dwNext;
        }
    }

    // The input at once, and again in pieces of changing size: the packets found must not depend
    // on how the bytes arrived. Each packet of the whole input then goes through the framing's own
    // checks.
    static void FeedWholeAndInPieces(const uint8_t* data, size_t size, Parse_t parse, Mode_e acceptedMode,
                                     quint32 dwMaxKept, const std::function<void(const Packet_t&)>& check)
    {
        const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        GatewayStreamDriver whole(parse, acceptedMode, dwMaxKept);
        whole.Feed(input);
        GatewayStreamDriver pieces(parse, acceptedMode, dwMaxKept);
        static constexpr qsizetype s_anPieceSizes[] = {1, 1, 2, 3, 5, 8, 13, 1, 64, 7, 300};
        qsizetype nPosition = 0;
        for (size_t i = 0; nPosition < input.size(); ++i)
        {
            const qsizetype nPiece = s_anPieceSizes[i % std::size(s_anPieceSizes)];
            pieces.Feed(input.mid(nPosition, nPiece));
            nPosition += nPiece;
        }
        Require(whole.m_Packets.size() == pieces.m_Packets.size(), "the same packets whatever the pieces");
        for (qsizetype i = 0; i < whole.m_Packets.size(); ++i)
        {
            Require(whole.m_Packets.at(i).SameFields(pieces.m_Packets.at(i)), "the same packets whatever the pieces");
            check(whole.m_Packets.at(i));
        }
    }

private:
    Parse_t m_Parse;
    Mode_e m_AcceptedMode;
    quint32 m_dwMaxKept;
    Mode_e m_Mode = Mode_e::None;
    QByteArray m_Buffer;
    QList<Packet_t> m_Packets;
};

} // namespace VRN::Fuzz
