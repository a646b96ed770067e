#pragma once

#include "devices/zarn/ChargeDockDevicePayload.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>

namespace VRN::Test
{

// The host side of charge-dock discovery and heartbeats on the dock multicast group, without any
// of the application's code: collects the discovery datagrams on 8524 and the frames on 8525,
// each frame taken out of its CRC-16 packet and decoded with the dock frame parser.
class ChargeDockListener : public QObject
{
    Q_OBJECT

public:
    using CommandId_e = Zarn::ChargeDockDevicePayload::CommandId_e;
    using Discovery_t = Zarn::ChargeDockDevicePayload::Packet::Payload::Discovery_t;

    static inline const QString s_sGroup = QStringLiteral("239.255.254.253");
    static constexpr quint16 s_wDiscoveryPort = 8524;
    static constexpr quint16 s_wHeartbeatPort = 8525;

    struct Frame_t
    {
        QHostAddress sender;
        // The whole datagram.
        QByteArray packet;
        // Set when the datagram is one CRC-16 packet holding a valid frame.
        bool bValid = false;
        CommandId_e command{};
        quint32 dwDockId = 0;
        quint16 wTransactionId = 0;
        quint16 wLinkId = 0;
        QByteArray record;
    };

    struct Announcement_t
    {
        QHostAddress sender;
        QByteArray datagram;
        bool bValid = false;
        Discovery_t discovery;
    };

    ChargeDockListener();
    ~ChargeDockListener() override;

    // Both ports bound and the group joined on every multicast-capable interface.
    bool IsListening() const;

    QList<Announcement_t> Discoveries() const;
    QList<Frame_t> Frames() const;
    // The frames of one dock.
    QList<Frame_t> Frames(quint32 dwDockId) const;
    void Clear();

    // The frame inside one CRC-16 packet; false when the bytes are no such packet.
    static bool DecodePacket(const QByteArray& packet, Frame_t& frame);

private:
    bool Join(QUdpSocket& socket, quint16 wPort);
    void OnDiscovery();
    void OnHeartbeat();

    QUdpSocket m_DiscoverySocket;
    QUdpSocket m_HeartbeatSocket;
    bool m_bListening = false;
    QList<Announcement_t> m_Discoveries;
    QList<Frame_t> m_Frames;
};

} // namespace VRN::Test
