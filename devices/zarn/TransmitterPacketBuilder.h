#pragma once

#include "devices/zarn/TransmitterDevicePayload.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace VRN::Zarn
{

// Builds the frames the host sends to ZARN transmitters through a gateway: 12-byte header,
// payload, trailer 0xFFFF. Stateless; every operation returns an empty array when it refuses.
// The trailing arguments of every frame builder are source id, destination id, transaction id,
// link ID and the secured flag; only a secured frame carries the link ID.
class TransmitterPacketBuilder
{
public:
    using CommandId_e = TransmitterDevicePayload::CommandId_e;
    using PropertyId_e = TransmitterDevicePayload::PropertyId_e;
    using Header_t = TransmitterDevicePayload::Packet::Frame::Header_t;
    using SecuredHeader_t = TransmitterDevicePayload::Packet::Frame::SecuredHeader_t;
    using Heartbeat_t = TransmitterDevicePayload::Packet::Payload::Heartbeat_t;

    TransmitterPacketBuilder() = delete;

    // The frame length (payload length + 14) is kept in one byte; callers check the payload first.
    static void BuildFrameHeader(Header_t& header, CommandId_e command, quint32 dwPayloadLength, quint16 wSourceId,
                                 quint16 wDestinationId, quint16 wTransactionId);
    static void BuildFrameHeader(SecuredHeader_t& header, CommandId_e command, quint32 dwPayloadLength,
                                 quint16 wSourceId, quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId);
    // Obscures the link ID into bytes 1 and 10 of a header whose transaction id and destination
    // are already in place.
    static void ScrambleLinkId(SecuredHeader_t& header, quint16 wLinkId);

    // Refuses a payload longer than the one-byte frame length can describe.
    static QByteArray BuildFramePacket(CommandId_e command, const QByteArray& payload, quint16 wSourceId,
                                       quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId, bool bSecured);

    static QByteArray BuildIdentifyMePayload();
    static QByteArray BuildLinkIdSetPayload(const QVariant& linkId, const QVariant& rfChannel);
    static QByteArray BuildPowerModeSetPayload(const QVariant& mode);
    static QByteArray BuildMuteModeSetPayload(const QVariant& mode);
    // Byte 11 and the name in 16 Latin-1 bytes; empty for a product without a name.
    static QByteArray BuildConfigSetNamePayload(quint8 byProductId, const QString& sName);
    // The property byte and the value in the property's width; the property byte alone for an
    // unknown property.
    static QByteArray BuildConfigSetPropertyPayload(PropertyId_e property, const QVariant& value);

    static QByteArray BuildIdentifyMePacket(quint16 wSourceId, quint16 wDestinationId, quint16 wTransactionId,
                                            quint16 wLinkId, bool bSecured);
    static QByteArray BuildIdentifyMeFramePacket(quint16 wSourceId, quint16 wDestinationId, quint16 wTransactionId,
                                                 quint16 wLinkId, bool bSecured);
    static QByteArray BuildLinkIdSetPacket(const QVariant& newLinkId, const QVariant& rfChannel, quint16 wSourceId,
                                           quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId,
                                           bool bSecured);
    static QByteArray BuildLinkIdSetFramePacket(const QVariant& newLinkId, const QVariant& rfChannel, quint16 wSourceId,
                                                quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId,
                                                bool bSecured);
    static QByteArray BuildPowerModeSetPacket(const QVariant& mode, quint16 wSourceId, quint16 wDestinationId,
                                              quint16 wTransactionId, quint16 wLinkId, bool bSecured);
    static QByteArray BuildPowerModeSetFramePacket(const QVariant& mode, quint16 wSourceId, quint16 wDestinationId,
                                                   quint16 wTransactionId, quint16 wLinkId, bool bSecured);
    static QByteArray BuildMuteModeSetPacket(const QVariant& mode, quint16 wSourceId, quint16 wDestinationId,
                                             quint16 wTransactionId, quint16 wLinkId, bool bSecured);
    static QByteArray BuildMuteModeSetFramePacket(const QVariant& mode, quint16 wSourceId, quint16 wDestinationId,
                                                  quint16 wTransactionId, quint16 wLinkId, bool bSecured);
    static QByteArray BuildFormatRecorderMemoryFramePacket(quint16 wSourceId, quint16 wDestinationId,
                                                           quint16 wTransactionId, quint16 wLinkId, bool bSecured);
    static QByteArray BuildForgetTimeCodeFramePacket(quint16 wSourceId, quint16 wDestinationId,
                                                     quint16 wTransactionId, quint16 wLinkId, bool bSecured);
    // Empty, with a warning, for a product without a heartbeat layout.
    static QByteArray BuildHeartbeatFramePacket(const Heartbeat_t* pHeartbeat, quint16 wSourceId,
                                                quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId,
                                                bool bSecured);
    static QByteArray BuildConfigSetNamePacket(const QVariant& name, quint8 byProductId, quint16 wSourceId,
                                               quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId,
                                               bool bSecured);
    // Empty for an unknown property: the transmitter would take the trailer for its value.
    static QByteArray BuildConfigSetPropertyPacket(PropertyId_e property, const QVariant& value, quint16 wSourceId,
                                                   quint16 wDestinationId, quint16 wTransactionId, quint16 wLinkId,
                                                   bool bSecured);
    // The configuration set of one transmitter item; empty for an item without a property.
    static QByteArray BuildConfigSetFramePacket(const QString& sItem, const QVariant& value, quint8 byProductId,
                                                quint16 wSourceId, quint16 wDestinationId, quint16 wTransactionId,
                                                quint16 wLinkId, bool bSecured);
};

} // namespace VRN::Zarn
