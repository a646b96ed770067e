/*
 * A test TCP client that connects to a gateway, writes raw bytes, and splits whatever the gateway
 * sends into application-mode packets using the gateway parser. Incoming data is appended to a
 * buffer, and each whole packet found is stored with its decoded fields and raw bytes. Only the
 * consumed prefix is removed, so a packet split across reads is completed on a later readyRead.
 */
#include "tests/support/net/GatewayTcpClient.h"

#include "devices/zarn/GatewayPacketParser.h"

namespace VRN::Test
{

GatewayTcpClient::GatewayTcpClient()
{
    connect(&m_Socket, &QTcpSocket::readyRead, this, &GatewayTcpClient::OnReadyRead);
}

GatewayTcpClient::~GatewayTcpClient() = default;

void GatewayTcpClient::ConnectTo(const QHostAddress& address, quint16 wPort)
{
    m_Socket.connectToHost(address, wPort);
}

bool GatewayTcpClient::IsConnected() const
{
    return m_Socket.state() == QAbstractSocket::ConnectedState;
}

QTcpSocket& GatewayTcpClient::Socket()
{
    return m_Socket;
}

bool GatewayTcpClient::Write(const QByteArray& bytes)
{
    // A short write returns false; flush hands buffered data to the socket now instead of waiting
    // for the event loop.
    const bool bWritten = m_Socket.write(bytes) == bytes.size();
    m_Socket.flush();
    return bWritten;
}

void GatewayTcpClient::OnReadyRead()
{
    using Mode_e = Zarn::GatewayDevicePayload::OperationMode_e;
    m_Buffer.append(m_Socket.readAll());
    quint32 dwOffset = 0;
    for (;;)
    {
        Packet_t packet;
        Mode_e mode = Mode_e::Application;
        quint32 dwNext = 0;
        // Parsing stops as soon as the parser finds no further packet from dwOffset.
        if (!Zarn::GatewayPacketParser::ParseNextApplicationModePacket(m_Buffer, dwOffset, mode, packet.command,
                                                                       packet.wSequence, packet.payload, dwNext))
        {
            break;
        }
        // The raw bytes are recovered backwards from dwNext: the payload length plus the fixed
        // overhead. Example: a 6-byte payload ending at dwNext starts at dwNext - 6 - nOverhead.
        const int nLength = packet.payload.size() + Zarn::GatewayDevicePayload::ApplicationMode::Constants_t::nOverhead;
        packet.bytes = m_Buffer.mid(static_cast<qsizetype>(dwNext) - nLength, nLength);
        m_Packets.append(packet);
        dwOffset = dwNext;
    }
    // Only parsed bytes are removed; the rest waits for more data and can be seen through
    // Unparsed.
    m_Buffer.remove(0, dwOffset);
}

QList<GatewayTcpClient::Packet_t> GatewayTcpClient::Packets() const
{
    return m_Packets;
}

QList<GatewayTcpClient::Packet_t> GatewayTcpClient::Packets(Command_e command) const
{
    QList<Packet_t> packets;
    for (const Packet_t& packet : m_Packets)
    {
        if (packet.command == command)
        {
            packets.append(packet);
        }
    }
    return packets;
}

QByteArray GatewayTcpClient::Unparsed() const
{
    return m_Buffer;
}

void GatewayTcpClient::Clear()
{
    // Only the packets are cleared; buffered partial data stays.
    m_Packets.clear();
}

} // namespace VRN::Test
