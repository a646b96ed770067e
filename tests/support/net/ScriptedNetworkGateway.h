#pragma once

#include "devices/zarn/GatewayDevicePayload.h"
#include "devices/zarn/GatewayPayloadRecords.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace VRN::Test
{

// A gateway on the network that does what the test tells it, for the paths the simulated gateway
// never takes. It answers every discovery query ("CQ") that reaches the gateways' port with the
// datagram it was given, unicast to the asker, from the source port it was given. Its TCP link
// answers in one of a few ways: as a gateway (configuration and metrics in application mode,
// register reads in terminal mode, the dummy packet in the bootloader), silently, with corrupted
// CRCs, or by closing every connection at once. It records every connection and every packet.
class ScriptedNetworkGateway : public QObject
{
    Q_OBJECT

public:
    using ConfigReply_t = Zarn::GatewayDevicePayload::Packet::Payload::BroadcastConfigReply_t;
    using Config_t = Zarn::GatewayDevicePayload::Packet::Payload::Config_t;
    using Metrics_t = Zarn::GatewayDevicePayload::Packet::Payload::Metrics_t;

    static constexpr quint16 s_wGatewayPort = 20789;

    enum class Link_e
    {
        Answer,
        Silent,
        BadCrc,
        Close,
    };

    struct Identity_t
    {
        Config_t config{QStringLiteral("SCRIPTED"), 7, 3, 2, 400, 0, 30, 45, 1};
        // Firmware 1.10, serial number 4321.
        Metrics_t metrics{1, 2, 0x010A, 4321, 0, 0};
    };

    explicit ScriptedNetworkGateway(const QHostAddress& address);
    ScriptedNetworkGateway(const QHostAddress& address, const Identity_t& identity);
    ~ScriptedNetworkGateway() override;

    // A "CR" datagram of the record, sequence number 1.
    static QByteArray ConfigReplyDatagram(const ConfigReply_t& reply);
    // The datagram with its CRC made wrong.
    static QByteArray WithBadCrc(const QByteArray& datagram);

    // Empty: discovery queries go unanswered.
    bool SetDiscoveryReply(const QByteArray& datagram, quint16 wSourcePort);
    bool Listen(quint16 wPort);
    void SetLink(Link_e link);
    void CloseConnections();

    int DiscoveryQueries() const;
    // Everything else that reached the gateways' port: broadcast commands.
    QList<QByteArray> BroadcastCommands() const;
    int Connections() const;
    int OpenConnections() const;
    // The packets of every connection as they arrived, whole: application packets, terminal
    // messages and bootloader lines.
    QList<QByteArray> Packets() const;
    // The command ids of the application packets among them, in order.
    QList<quint16> ApplicationCommands() const;

private:
    void OnDatagrams();
    void OnNewConnection();
    void OnReadyRead(QTcpSocket* pSocket);
    // The whole packet at the start of the buffer, taken out of it; empty while it is incomplete.
    static QByteArray TakePacket(QByteArray& buffer);
    QByteArray AnswerTo(const QByteArray& packet) const;

    QHostAddress m_Address;
    Identity_t m_Identity;
    QUdpSocket m_Listener;
    QUdpSocket m_Replier;
    QByteArray m_DiscoveryReply;
    QTcpServer m_Server;
    QHash<QTcpSocket*, QByteArray> m_Buffers;
    Link_e m_Link = Link_e::Answer;

    int m_nDiscoveryQueries = 0;
    QList<QByteArray> m_Commands;
    int m_nConnections = 0;
    QList<QByteArray> m_Packets;
};

} // namespace VRN::Test
