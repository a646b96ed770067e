#pragma once

#include "devices/zarn/ChargeDockDevicePayload.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace VRN::Zarn
{

// Builds the frames the host sends to a charge dock (and the heartbeats a simulated dock sends),
// each wrapped in one CRC-16 serial packet with sub-command 0x11. Stateless: the transaction ID is
// always the caller's. Every builder returns an empty array when it refuses.
class ChargeDockPacketBuilder
{
public:
    using CommandId_e = ChargeDockDevicePayload::CommandId_e;
    using DeviceHeartbeat_t = ChargeDockDevicePayload::Packet::Payload::DeviceHeartbeat_t;
    using BayHeartbeat_t = ChargeDockDevicePayload::Packet::Payload::BayHeartbeat_t;
    using Discovery_t = ChargeDockDevicePayload::Packet::Payload::Discovery_t;

    ChargeDockPacketBuilder() = delete;

    // The bare frame, header and payload, without the CRC-16 packet. Refuses a payload that the
    // one-byte total length cannot describe.
    static QByteArray BuildFramePacket(CommandId_e command, const QByteArray& payload, quint32 dwDockId,
                                       quint16 wTransactionId, quint16 wLinkId);
    static quint16 ScrambleLinkId(quint16 wLinkId, quint8 byTotalLength, quint16 wTransactionId);

    static QByteArray BuildRequestHeartbeatCmdFramePacket(quint32 dwDockId, quint16 wTransactionId, quint16 wLinkId);
    static QByteArray BuildDeviceIdentifyMeCmdFramePacket(quint32 dwDockId, quint16 wTransactionId, quint16 wLinkId);
    static QByteArray BuildStartTimeCodeJamCmdFramePacket(quint32 dwDockId, quint16 wTransactionId, quint16 wLinkId);
    static QByteArray BuildStopTimeCodeJamCmdFramePacket(quint32 dwDockId, quint16 wTransactionId, quint16 wLinkId);
    static QByteArray BuildBayIdentifyMeCmdFramePacket(quint32 dwDockId, quint8 byBay, quint16 wTransactionId,
                                                       quint16 wLinkId);
    static QByteArray BuildForgetTimeCodeCmdFramePacket(quint32 dwDockId, quint8 byBay, quint16 wTransactionId,
                                                        quint16 wLinkId);
    static QByteArray BuildFormatRecorderMemoryCmdFramePacket(quint32 dwDockId, quint8 byBay, quint16 wTransactionId,
                                                              quint16 wLinkId);
    static QByteArray BuildSetTimeCodeAutoForgetCmdFramePacket(quint32 dwDockId, quint8 byBay, quint8 byHours,
                                                               quint16 wTransactionId, quint16 wLinkId);
    // "name", "linkId", "dhcpEnabled", "ethIpAddress", "ethGatewayIp" and "ethSubnetMask"; an
    // address that is not dotted IPv4 gives no packet.
    static QByteArray BuildDeviceConfigSetFramePacket(const QString& sItem, const QVariant& value, quint32 dwDockId,
                                                      quint16 wTransactionId, quint16 wLinkId);
    // "mode", "storageSoc", "cycleTarget", "chargeRate" and "dischargeRate" of one bay.
    static QByteArray BuildBayConfigSetFramePacket(const QString& sItem, const QVariant& value, quint32 dwDockId,
                                                   quint8 byBay, quint16 wTransactionId, quint16 wLinkId);
    static QByteArray BuildHeartbeatFramePacket(const DeviceHeartbeat_t* pHeartbeat, quint32 dwDockId,
                                                quint16 wTransactionId, quint16 wLinkId);
    static QByteArray BuildBayHeartbeatFramePacket(const BayHeartbeat_t* pHeartbeat, quint32 dwDockId,
                                                   quint16 wTransactionId, quint16 wLinkId);

    // The 44-byte datagram a dock on the network announces itself with; no frame, no CRC.
    static QByteArray BuildDiscoveryDatagram(const Discovery_t& discovery);
};

} // namespace VRN::Zarn
