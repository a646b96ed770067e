/*
 * Plays a gateway for tests. A UDP listener on the gateways' port counts discovery queries and
 * answers them through a separate replier socket, bound by SetDiscoveryReply; every other datagram
 * is stored as a broadcast command. A TCP server started by Listen keeps one byte buffer per
 * accepted socket in m_Buffers. OnReadyRead appends incoming bytes, TakePacket cuts whole packets
 * off the front, and each packet is recorded and answered as m_Link allows. m_Link is read at
 * every connection and every packet, so SetLink also changes behaviour on connections already
 * open.
 */
#include "tests/support/net/ScriptedNetworkGateway.h"

#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace VRN::Test
{

namespace
{

using GatewayPacketBuilder = Zarn::GatewayPacketBuilder;
using BroadcastCommand_e = Zarn::GatewayDevicePayload::Broadcast::CommandId_e;

constexpr char s_chStart = 0x02;
constexpr char s_chTerminalStart = '$';
constexpr char s_chTerminalEnd = '\r';
constexpr char s_chLineEnd = '\n';
constexpr char s_chBootloaderRecord = 'S';
// This is the smallest length an application packet may declare; any declared length below it or
// above s_nMaxApplicationPacket makes TakePacket drop the start byte.
constexpr int s_nApplicationOverhead = 10;
constexpr int s_nMaxApplicationPacket = 1024;
// A terminal message with no carriage return within this many bytes is treated as noise.
constexpr int s_nMaxTerminalMessage = 64;

constexpr quint16 s_wConfigQuery = 30;
constexpr quint16 s_wConfigSet = 32;
constexpr quint16 s_wMetricsQuery = 56;

quint16 Word(const QByteArray& bytes, qsizetype nOffset)
{
    // Reads the big-endian 16-bit word at nOffset, which is how the length, sequence and command
    // fields are stored.
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + nOffset);
}

bool IsApplicationPacket(const QByteArray& packet)
{
    // An application packet has the start byte at offset 0 and again at offset 3, after the
    // two-byte length; together with the 10-byte minimum this tells it apart from bootloader
    // lines, which also begin with 0x02.
    return packet.size() >= s_nApplicationOverhead && packet.at(0) == s_chStart && packet.at(3) == s_chStart;
}

} // namespace

ScriptedNetworkGateway::ScriptedNetworkGateway(const QHostAddress& address)
    : ScriptedNetworkGateway(address, Identity_t())
{
}

ScriptedNetworkGateway::ScriptedNetworkGateway(const QHostAddress& address, const Identity_t& identity)
    : m_Address(address)
    , m_Identity(identity)
{
    m_Listener.bind(QHostAddress::AnyIPv4, s_wGatewayPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(&m_Listener, &QUdpSocket::readyRead, this, &ScriptedNetworkGateway::OnDatagrams);
    connect(&m_Server, &QTcpServer::newConnection, this, &ScriptedNetworkGateway::OnNewConnection);
}

ScriptedNetworkGateway::~ScriptedNetworkGateway()
{
    CloseConnections();
}

QByteArray ScriptedNetworkGateway::ConfigReplyDatagram(const ConfigReply_t& reply)
{
    // The sequence number is always 1.
    return GatewayPacketBuilder::BuildBroadcastConfigReplyPacket(&reply, 1);
}

QByteArray ScriptedNetworkGateway::WithBadCrc(const QByteArray& datagram)
{
    QByteArray bad = datagram;
    const qsizetype nLast = bad.size() - 1;
    // Flipping the lowest bit of the last byte changes the CRC field, which is held in the last
    // two bytes.
    bad[nLast] = static_cast<char>(bad.at(nLast) ^ 0x01);
    // FF FF in the CRC field means "not checked": that would be no bad CRC at all.
    if (Word(bad, nLast - 1) == 0xFFFF)
    {
        // Example: a CRC of FF FE becomes FF FF after the first flip, so the byte before it is
        // flipped too, giving FE FF.
        bad[nLast - 1] = static_cast<char>(bad.at(nLast - 1) ^ 0x01);
    }
    return bad;
}

bool ScriptedNetworkGateway::SetDiscoveryReply(const QByteArray& datagram, quint16 wSourcePort)
{
    m_DiscoveryReply = datagram;
    // abort drops any earlier binding so the replier can bind again with the new source port.
    m_Replier.abort();
    // The datagram is stored before the bind, so it is kept even when the bind fails; only the
    // bind result is returned.
    return m_Replier.bind(m_Address, wSourcePort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

bool ScriptedNetworkGateway::Listen(quint16 wPort)
{
    return m_Server.listen(m_Address, wPort);
}

void ScriptedNetworkGateway::SetLink(Link_e link)
{
    m_Link = link;
}

void ScriptedNetworkGateway::CloseConnections()
{
    // The keys are copied and the hash is cleared first, and each socket's connections to this
    // object are cut before abort, so no disconnected or readyRead handler touches m_Buffers
    // during this loop.
    const QList<QTcpSocket*> sockets = m_Buffers.keys();
    m_Buffers.clear();
    for (QTcpSocket* pSocket : sockets)
    {
        pSocket->disconnect(this);
        pSocket->abort();
        pSocket->deleteLater();
    }
}

int ScriptedNetworkGateway::DiscoveryQueries() const
{
    return m_nDiscoveryQueries;
}

QList<QByteArray> ScriptedNetworkGateway::BroadcastCommands() const
{
    return m_Commands;
}

int ScriptedNetworkGateway::Connections() const
{
    return m_nConnections;
}

int ScriptedNetworkGateway::OpenConnections() const
{
    // Counts the sockets still in m_Buffers: those accepted under a link other than Close that
    // have not yet disconnected or been closed here.
    return static_cast<int>(m_Buffers.size());
}

QList<QByteArray> ScriptedNetworkGateway::Packets() const
{
    return m_Packets;
}

QList<quint16> ScriptedNetworkGateway::ApplicationCommands() const
{
    QList<quint16> commands;
    for (const QByteArray& packet : m_Packets)
    {
        if (IsApplicationPacket(packet))
        {
            // Offset 6 holds the command id and offset 4 the sequence number, as AnswerTo also
            // reads them.
            commands.append(Word(packet, 6));
        }
    }
    return commands;
}

void ScriptedNetworkGateway::OnDatagrams()
{
    while (m_Listener.hasPendingDatagrams())
    {
        const QNetworkDatagram datagram = m_Listener.receiveDatagram();
        BroadcastCommand_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
        const bool bValid = Zarn::GatewayPacketParser::ParseBroadcastPacket(datagram.data(), command, wSequence, payload);
        // Every datagram that fails to parse or is not a config query goes to m_Commands,
        // malformed bytes included.
        if (!bValid || command != BroadcastCommand_e::ConfigQuery)
        {
            m_Commands.append(datagram.data());
            continue;
        }
        ++m_nDiscoveryQueries;
        // With an empty reply the query is still counted, but nothing is sent.
        if (!m_DiscoveryReply.isEmpty())
        {
            // The reply is unicast to the asker's address and port, from the replier's address and
            // source port rather than the listener's.
            m_Replier.writeDatagram(m_DiscoveryReply, datagram.senderAddress(),
                                    static_cast<quint16>(datagram.senderPort()));
        }
    }
}

void ScriptedNetworkGateway::OnNewConnection()
{
    while (QTcpSocket* pSocket = m_Server.nextPendingConnection())
    {
        ++m_nConnections;
        // Under Close each connection is accepted and counted, then cut at once, so Connections
        // grows while OpenConnections stays at zero.
        if (m_Link == Link_e::Close)
        {
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
        m_Buffers.insert(pSocket, QByteArray());
        connect(pSocket, &QTcpSocket::readyRead, this, [this, pSocket] { OnReadyRead(pSocket); });
        // Removing the buffer on disconnect limits OpenConnections to live sockets.
        connect(pSocket, &QTcpSocket::disconnected, this, [this, pSocket] {
            m_Buffers.remove(pSocket);
            pSocket->deleteLater();
        });
    }
}

void ScriptedNetworkGateway::OnReadyRead(QTcpSocket* pSocket)
{
    // Each socket has its own buffer, so a packet split over several reads is joined here.
    QByteArray& buffer = m_Buffers[pSocket];
    buffer.append(pSocket->readAll());
    for (QByteArray packet = TakePacket(buffer); !packet.isEmpty(); packet = TakePacket(buffer))
    {
        m_Packets.append(packet);
        const QByteArray answer = AnswerTo(packet);
        // Silent still records the packet and builds the answer but writes nothing; BadCrc writes
        // the answer with its CRC broken.
        if (m_Link == Link_e::Silent || answer.isEmpty())
        {
            continue;
        }
        pSocket->write(m_Link == Link_e::BadCrc ? WithBadCrc(answer) : answer);
    }
}

// The first byte decides the kind of packet. '$' starts a terminal message that runs to the
// carriage return. 0x02 followed by 'S' starts a bootloader record that runs to the newline. Any
// other 0x02 starts an application packet whose length is the word at offset 1. A byte that starts
// none of these, or a declared length out of range, is dropped one byte at a time, so garbage in
// front of a packet never blocks it.
QByteArray ScriptedNetworkGateway::TakePacket(QByteArray& buffer)
{
    while (!buffer.isEmpty())
    {
        qsizetype nLength = 0;
        if (buffer.at(0) == s_chTerminalStart)
        {
            nLength = buffer.indexOf(s_chTerminalEnd) + 1;
            // Example: "$RR 5" with no '\r' yet waits as long as the buffer holds at most 64
            // bytes; once a 65th byte arrives without one, the '$' is dropped and scanning goes
            // on.
            if (nLength == 0 && buffer.size() <= s_nMaxTerminalMessage)
            {
                return {};
            }
        }
        else if (buffer.at(0) == s_chStart && buffer.size() >= 2 && buffer.at(1) == s_chBootloaderRecord)
        {
            // Bootloader lines have no length limit: without a newline this waits however large
            // the buffer grows.
            nLength = buffer.indexOf(s_chLineEnd) + 1;
            if (nLength == 0)
            {
                return {};
            }
        }
        else if (buffer.at(0) == s_chStart)
        {
            if (buffer.size() < 3)
            {
                return {};
            }
            nLength = Word(buffer, 1);
            // Example: the bytes 02 00 0C declare 12 bytes. With 8 bytes buffered it waits; with
            // 12 or more it takes exactly 12 and leaves the rest for the next call.
            if (nLength >= s_nApplicationOverhead && nLength <= s_nMaxApplicationPacket && buffer.size() < nLength)
            {
                return {};
            }
            // A declared length such as 5 or 2000 is no packet, so only the 0x02 is dropped.
            if (nLength < s_nApplicationOverhead || nLength > s_nMaxApplicationPacket)
            {
                nLength = 0;
            }
        }
        if (nLength == 0)
        {
            buffer.remove(0, 1);
            continue;
        }
        const QByteArray packet = buffer.left(nLength);
        buffer.remove(0, nLength);
        return packet;
    }
    return {};
}

QByteArray ScriptedNetworkGateway::AnswerTo(const QByteArray& packet) const
{
    if (packet.startsWith(s_chTerminalStart))
    {
        // "$RR n": the register's value, always 1.
        const QByteArray reg = packet.mid(4).trimmed();
        // mid(4) skips "$RR " and trimmed strips the carriage return, so "$RR 12\r" is answered
        // with "$REG,12,1\r".
        return "$REG," + reg + ",1\r";
    }
    // Every packet that fails the application check gets the bootloader answer, whether it is a
    // bootloader line or a 0x02 packet without the second start byte.
    if (!IsApplicationPacket(packet))
    {
        // The bootloader's answer to the dummy packet.
        return QByteArrayLiteral("\x02" "A.FF\n");
    }
    // The answer carries the request's sequence number so the client can match it.
    const quint16 wSequence = Word(packet, 4);
    switch (Word(packet, 6))
    {
    case s_wConfigQuery:
    // A config set is answered with the unchanged configuration, because m_Identity is only set at
    // construction.
    case s_wConfigSet:
        return GatewayPacketBuilder::BuildConfigReplyPacket(&m_Identity.config, wSequence);
    case s_wMetricsQuery:
        return GatewayPacketBuilder::BuildMetricsReplyPacket(&m_Identity.metrics, wSequence);
    // Other command ids get an empty answer, and OnReadyRead writes nothing for it.
    default:
        return {};
    }
}

} // namespace VRN::Test
