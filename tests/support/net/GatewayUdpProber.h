#pragma once

#include "devices/zarn/GatewayDevicePayload.h"
#include "devices/zarn/GatewayPayloadRecords.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

namespace VRN::Test
{

// The host side of gateway discovery on UDP, without any of the application's code: it sends
// broadcast datagrams (well-formed or not) to the gateways' port and collects every datagram
// that reaches the reply port, decoded where it is a broadcast packet.
class GatewayUdpProber : public QObject
{
    Q_OBJECT

public:
    using Command_e = Zarn::GatewayDevicePayload::Broadcast::CommandId_e;
    using ConfigReply_t = Zarn::GatewayDevicePayload::Packet::Payload::BroadcastConfigReply_t;
    using ConfigSet_t = Zarn::GatewayDevicePayload::Packet::Payload::BroadcastConfigSet_t;

    static constexpr quint16 s_wGatewayPort = 20789;
    static constexpr quint16 s_wReplyPort = 20790;

    struct Datagram_t
    {
        QHostAddress sender;
        quint16 wSenderPort = 0;
        QByteArray bytes;
        // Set when the bytes are a valid broadcast packet.
        bool bValid = false;
        Command_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
    };

    // Listens on the reply port of every address; sends from the given address.
    explicit GatewayUdpProber(const QHostAddress& senderAddress, quint16 wReplyPort = s_wReplyPort);
    ~GatewayUdpProber() override;

    bool IsListening() const;

    // One datagram to the broadcast address (or the given one) on the gateways' port.
    bool Send(const QByteArray& datagram, const QHostAddress& destination = QHostAddress::Broadcast);
    bool SendConfigQuery(quint16 wSequence);
    bool SendConfigSet(const ConfigSet_t& set, quint16 wSequence);
    bool SendReboot(quint16 wSequence);

    QList<Datagram_t> Datagrams() const;
    // The "CR" answers carrying the given sequence number.
    QList<Datagram_t> ConfigReplies(quint16 wSequence) const;
    static ConfigReply_t DecodeConfigReply(const Datagram_t& datagram);
    void Clear();

private:
    void OnReadyRead();

    QHostAddress m_SenderAddress;
    QUdpSocket m_Listener;
    QList<Datagram_t> m_Datagrams;
};

} // namespace VRN::Test
