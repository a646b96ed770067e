/*
 * Binds one UDP socket to each dock port, joins the multicast group on each interface the utility
 * returns, and stores every datagram received, valid or not, for the test to inspect. Discovery
 * datagrams go straight to the dock parser. Heartbeat datagrams are first fed byte by byte through
 * a CRC-16 receiver and then parsed as frames. Both lists keep growing until Clear.
 */
#include "tests/support/net/ChargeDockListener.h"

#include "core/Utils.h"
#include "devices/serial/Crc16SerialReceiver.h"
#include "devices/zarn/ChargeDockPacketParser.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace VRN::Test
{

namespace
{

// The dock id field of the frame header, little-endian.
constexpr int s_nDockIdOffset = 4;

} // namespace

ChargeDockListener::ChargeDockListener()
{
    // Short-circuit: if the discovery port fails, the heartbeat socket is never bound, and
    // listening is false either way. The signals are connected regardless, and an unbound socket
    // has no datagrams to report.
    m_bListening = Join(m_DiscoverySocket, s_wDiscoveryPort) && Join(m_HeartbeatSocket, s_wHeartbeatPort);
    connect(&m_DiscoverySocket, &QUdpSocket::readyRead, this, &ChargeDockListener::OnDiscovery);
    connect(&m_HeartbeatSocket, &QUdpSocket::readyRead, this, &ChargeDockListener::OnHeartbeat);
}

ChargeDockListener::~ChargeDockListener() = default;

bool ChargeDockListener::Join(QUdpSocket& socket, quint16 wPort)
{
    // ShareAddress and ReuseAddressHint let other sockets bind the same port while this one holds
    // it.
    if (!socket.bind(QHostAddress::AnyIPv4, wPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
    {
        return false;
    }
    bool bJoined = false;
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        // Joining is tried on every interface; putting bJoined on the right keeps the call from
        // being skipped after the first success. One successful join is enough for true.
        bJoined = socket.joinMulticastGroup(QHostAddress(s_sGroup), networkInterface) || bJoined;
    }
    return bJoined;
}

bool ChargeDockListener::IsListening() const
{
    return m_bListening;
}

void ChargeDockListener::OnDiscovery()
{
    while (m_DiscoverySocket.hasPendingDatagrams())
    {
        const QNetworkDatagram datagram = m_DiscoverySocket.receiveDatagram();
        Announcement_t received;
        received.sender = datagram.senderAddress();
        received.datagram = datagram.data();
        // The raw datagram is kept whatever the parser says; bValid records only whether it
        // parsed.
        received.bValid = Zarn::ChargeDockPacketParser::ParseDiscoveryDatagram(received.datagram, received.discovery);
        m_Discoveries.append(received);
    }
}

void ChargeDockListener::OnHeartbeat()
{
    while (m_HeartbeatSocket.hasPendingDatagrams())
    {
        const QNetworkDatagram datagram = m_HeartbeatSocket.receiveDatagram();
        Frame_t frame;
        frame.sender = datagram.senderAddress();
        frame.packet = datagram.data();
        frame.bValid = DecodePacket(frame.packet, frame);
        m_Frames.append(frame);
    }
}

bool ChargeDockListener::DecodePacket(const QByteArray& packet, Frame_t& frame)
{
    Crc16SerialReceiver receiver;
    for (qsizetype i = 0; i < packet.size(); ++i)
    {
        // Bytes before a packet completes are only fed to the receiver.
        if (receiver.ReceivedCharHandler(static_cast<quint8>(packet.at(i))) != Crc16SerialReceiver::Result_e::Complete)
        {
            continue;
        }
        // A completed packet must end the datagram: any trailing byte, even a second packet, makes
        // the whole datagram invalid.
        if (i + 1 != packet.size())
        {
            return false;
        }
        const ICrc16SerialProtocol::Packet_t* pPacket = receiver.GetPacket();
        const QByteArray bytes(reinterpret_cast<const char*>(pPacket->abPayload), pPacket->byLength);
        // The header must be present before the dock id is read from it.
        if (bytes.size() < Zarn::ChargeDockDevicePayload::s_nHeaderLength)
        {
            return false;
        }
        // Example: header bytes 4 to 7 of 01 00 00 00 give dwDockId 1. The id is set even when
        // ParseFramePacket then fails.
        frame.dwDockId = qFromLittleEndian<quint32>(bytes.constData() + s_nDockIdOffset);
        return Zarn::ChargeDockPacketParser::ParseFramePacket(bytes, frame.command, frame.wTransactionId,
                                                              frame.wLinkId, frame.record);
    }
    // No complete packet was found in the datagram.
    return false;
}

QList<ChargeDockListener::Announcement_t> ChargeDockListener::Discoveries() const
{
    return m_Discoveries;
}

QList<ChargeDockListener::Frame_t> ChargeDockListener::Frames() const
{
    return m_Frames;
}

QList<ChargeDockListener::Frame_t> ChargeDockListener::Frames(quint32 dwDockId) const
{
    QList<Frame_t> frames;
    for (const Frame_t& frame : m_Frames)
    {
        // Invalid frames are skipped even if their dwDockId matches, because their default of 0
        // would otherwise match dock 0.
        if (frame.bValid && frame.dwDockId == dwDockId)
        {
            frames.append(frame);
        }
    }
    return frames;
}

void ChargeDockListener::Clear()
{
    // The sockets stay bound; only the collected data is dropped.
    m_Discoveries.clear();
    m_Frames.clear();
}

} // namespace VRN::Test
