#pragma once

#include "devices/zarn/GatewayDevicePayload.h"
#include "devices/zarn/GatewayPayloadRecords.h"

#include <QByteArray>

namespace VRN::Zarn
{

// Builds every packet of the gateway link: application mode, terminal mode, bootloader mode and
// the UDP broadcast datagrams. Stateless and callable from any thread. Callers draw the sequence
// number from the shared counter and pass it in. An empty result means the packet could not be
// built; the reason is logged as a warning.
class GatewayPacketBuilder
{
public:
    using Config_t = GatewayDevicePayload::Packet::Payload::Config_t;
    using Metrics_t = GatewayDevicePayload::Packet::Payload::Metrics_t;
    using MessageKill_t = GatewayDevicePayload::Packet::Payload::MessageKill_t;
    using BroadcastConfigReply_t = GatewayDevicePayload::Packet::Payload::BroadcastConfigReply_t;
    using BroadcastConfigSet_t = GatewayDevicePayload::Packet::Payload::BroadcastConfigSet_t;
    using ApplicationCommand_e = GatewayDevicePayload::ApplicationMode::CommandId_e;
    using BroadcastCommand_e = GatewayDevicePayload::Broadcast::CommandId_e;
    using TerminalCommand_e = GatewayDevicePayload::TerminalMode::CommandId_e;
    using Register_e = GatewayDevicePayload::TerminalMode::Register_e;
    using BootloaderCommand_e = GatewayDevicePayload::BootloaderMode::CommandId_e;

    GatewayPacketBuilder() = delete;

    // Application mode. A payload above the 16-bit length field's room is refused.
    static QByteArray BuildApplicationModePacket(ApplicationCommand_e command, const quint8* pbPayload,
                                                 quint16 wPayloadLength, quint16 wSequence);
    static QByteArray BuildConfigQueryPacket(quint16 wSequence);
    static QByteArray BuildConfigSetPacket(const Config_t* pConfig, quint16 wSequence);
    static QByteArray BuildConfigReplyPacket(const Config_t* pConfig, quint16 wSequence);
    static QByteArray BuildTransmitterMessageKillPacket(const MessageKill_t* pMessageKill, quint16 wSequence);
    static QByteArray BuildSetTerminalModePacket(quint16 wSequence);
    static QByteArray BuildSetBootloaderModePacket(quint16 wSequence);
    static QByteArray BuildMetricsQueryPacket(quint16 wSequence);
    static QByteArray BuildMetricsReplyPacket(const Metrics_t* pMetrics, quint16 wSequence);
    // A transmitter frame for the gateway to keep sending over its radio for the given lifetime.
    static QByteArray BuildTransmitterLoadMessagePacket(const QByteArray& frame, quint16 wSequence,
                                                        quint8 byLifetime);
    // A transmitter frame as the gateway reports it heard: the gateway's side of the link.
    static QByteArray BuildTransmitterReplyMessagePacket(const QByteArray& frame, quint16 wSequence,
                                                         qint8 chSignalLevel);

    // UDP broadcast datagrams.
    static QByteArray BuildBroadcastPacket(BroadcastCommand_e command, const quint8* pbPayload,
                                           quint16 wPayloadLength, quint16 wSequence);
    static QByteArray BuildBroadcastRebootPacket(quint16 wSequence);
    static QByteArray BuildBroadcastConfigQueryPacket(quint16 wSequence);
    static QByteArray BuildBroadcastConfigSetPacket(const BroadcastConfigSet_t* pSet, quint16 wSequence);
    static QByteArray BuildBroadcastConfigReplyPacket(const BroadcastConfigReply_t* pReply, quint16 wSequence);

    // Terminal mode: ASCII text closed by a carriage return.
    static QByteArray BuildTerminalModePacket(TerminalCommand_e command, Register_e reg, quint8 byValue);
    static QByteArray BuildReadRegisterPacket(Register_e reg);
    static QByteArray BuildWriteRegisterPacket(Register_e reg, quint8 byValue);
    // Writes 0 to the mode register.
    static QByteArray BuildSetApplicationModePacket();

    // Bootloader mode: 0x02 and the data, without length or checksum.
    static QByteArray BuildBootloaderModePacket(BootloaderCommand_e command, const quint8* pbData,
                                                quint16 wDataLength);
    static QByteArray BuildFirmwareUpdateDataPacket(const QByteArray& data);
    static QByteArray BuildDummyPacket();
};

} // namespace VRN::Zarn
