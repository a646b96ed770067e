/*
 * Sends gateway broadcast datagrams from one chosen local address and records every datagram that
 * reaches the reply port. The constructor binds the listener and connects its readyRead to
 * OnReadyRead. OnReadyRead drains all pending datagrams into m_Datagrams and parses each one with
 * the gateway parser, keeping it even when the parse fails. Every send uses a fresh socket, so
 * sending never touches the listener. ConfigReplies and DecodeConfigReply read that list, and
 * Clear empties it between steps of a test.
 */
#include "tests/support/net/GatewayUdpProber.h"

#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"

#include <QNetworkDatagram>

namespace VRN::Test
{

GatewayUdpProber::GatewayUdpProber(const QHostAddress& senderAddress, quint16 wReplyPort)
    : m_SenderAddress(senderAddress)
{
    // The bind result is not kept here; IsListening reports it later by checking the socket state.
    m_Listener.bind(QHostAddress::AnyIPv4, wReplyPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(&m_Listener, &QUdpSocket::readyRead, this, &GatewayUdpProber::OnReadyRead);
}

GatewayUdpProber::~GatewayUdpProber() = default;

bool GatewayUdpProber::IsListening() const
{
    return m_Listener.state() == QAbstractSocket::BoundState;
}

bool GatewayUdpProber::Send(const QByteArray& datagram, const QHostAddress& destination)
{
    QUdpSocket sender;
    // Port 0 lets the system choose the source port, while m_SenderAddress fixes the source
    // address of the datagram.
    if (!sender.bind(m_SenderAddress, 0))
    {
        return false;
    }
    // True only when the whole datagram went out in one write; an error returns -1, which never
    // equals a size.
    return sender.writeDatagram(datagram, destination, s_wGatewayPort) == datagram.size();
}

bool GatewayUdpProber::SendConfigQuery(quint16 wSequence)
{
    return Send(Zarn::GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(wSequence));
}

bool GatewayUdpProber::SendConfigSet(const ConfigSet_t& set, quint16 wSequence)
{
    return Send(Zarn::GatewayPacketBuilder::BuildBroadcastConfigSetPacket(&set, wSequence));
}

bool GatewayUdpProber::SendReboot(quint16 wSequence)
{
    return Send(Zarn::GatewayPacketBuilder::BuildBroadcastRebootPacket(wSequence));
}

void GatewayUdpProber::OnReadyRead()
{
    while (m_Listener.hasPendingDatagrams())
    {
        const QNetworkDatagram received = m_Listener.receiveDatagram();
        Datagram_t datagram;
        datagram.sender = received.senderAddress();
        datagram.wSenderPort = static_cast<quint16>(received.senderPort());
        datagram.bytes = received.data();
        // A datagram that fails to parse stays in the list so tests can still see malformed
        // traffic; its command, sequence and payload mean something only when bValid is set.
        datagram.bValid = Zarn::GatewayPacketParser::ParseBroadcastPacket(datagram.bytes, datagram.command,
                                                                         datagram.wSequence, datagram.payload);
        m_Datagrams.append(datagram);
    }
}

QList<GatewayUdpProber::Datagram_t> GatewayUdpProber::Datagrams() const
{
    return m_Datagrams;
}

QList<GatewayUdpProber::Datagram_t> GatewayUdpProber::ConfigReplies(quint16 wSequence) const
{
    QList<Datagram_t> replies;
    for (const Datagram_t& datagram : m_Datagrams)
    {
        // A match needs all three: a valid parse, the ConfigReply command and the same sequence
        // number, so answers to an earlier query are left out.
        if (datagram.bValid && datagram.command == Command_e::ConfigReply && datagram.wSequence == wSequence)
        {
            replies.append(datagram);
        }
    }
    return replies;
}

GatewayUdpProber::ConfigReply_t GatewayUdpProber::DecodeConfigReply(const Datagram_t& datagram)
{
    return ConfigReply_t(datagram.payload);
}

void GatewayUdpProber::Clear()
{
    m_Datagrams.clear();
}

} // namespace VRN::Test
