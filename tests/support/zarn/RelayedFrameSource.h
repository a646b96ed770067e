#pragma once

#include "devices/DevicePayload.h"
#include "devices/zarn/TransmitterDevicePayload.h"

#include <QObject>

namespace VRN::Test
{

// Who relays a frame, how loud it heard it and on which RF channel it works.
struct RelayingGateway_t
{
    QString sId = QStringLiteral("gw-1");
    qint8 nRssi = -60;
    quint8 byRfChannel = 14;
};

// Plays the gateways' side for the transmitter device and controller: it hands out relayed
// payloads (type 1) as a gateway device would, around frames built here or crafted byte by byte
// (heartbeats of any product and counter, other commands, frame types the host ignores or
// refuses, broken checksums, short relay data).
class RelayedFrameSource : public QObject
{
    Q_OBJECT

public:
    using Heartbeat_t = Zarn::TransmitterDevicePayload::Packet::Payload::Heartbeat_t;

    using Gateway_t = RelayingGateway_t;

    static constexpr quint16 s_wHostId = 1;

    // A heartbeat of the product with plausible values and the given counter.
    static Heartbeat_t Heartbeat(quint8 byProductId, quint16 wCounter);
    // The heartbeat in a frame from the transmitter; a product without a layout gets a record of
    // the full length that starts with its id.
    static QByteArray HeartbeatFrame(const Heartbeat_t& heartbeat, quint16 wTransmitterId, quint16 wLinkId = 0,
                                     bool bSecured = true);
    // A frame of the command with the payload, from the transmitter to the host.
    static QByteArray CommandFrame(Zarn::TransmitterDevicePayload::CommandId_e command, quint16 wTransmitterId,
                                   const QByteArray& payload = {});
    // A 14-byte frame of any type byte from the transmitter.
    static QByteArray TypedFrame(quint8 byType, quint16 wTransmitterId);
    // The frame with its trailer replaced by its CRC-16, or by a wrong one.
    static QByteArray WithChecksum(const QByteArray& frame);
    static QByteArray WithBadChecksum(const QByteArray& frame);

    // The relay envelope around a frame, addressed as a gateway addresses it: to the frame's
    // source id.
    static DevicePayload::Ptr_t Relay(const QByteArray& frame, const Gateway_t& gateway = Gateway_t());
    // Relay data as given, addressed to the transmitter id.
    static DevicePayload::Ptr_t RawRelay(const QByteArray& data, const QString& sTransmitterId,
                                         const Gateway_t& gateway = Gateway_t());

    void Send(const DevicePayload::Ptr_t& pPayload);
    void SendHeartbeat(quint16 wTransmitterId, quint16 wCounter, const Gateway_t& gateway = Gateway_t(),
                       quint8 byProductId = 98);

Q_SIGNALS:
    void DevicePayloadAvailable(VRN::DevicePayload::Ptr_t pPayload);
};

} // namespace VRN::Test
