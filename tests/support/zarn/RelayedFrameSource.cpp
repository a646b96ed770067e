/*
 * Builds transmitter frames and wraps them in relayed-frame payloads, the way a gateway device
 * hands them on. The static helpers chain together: Heartbeat gives a record, and HeartbeatFrame
 * or CommandFrame puts a record into a frame addressed to s_wHostId. WithChecksum or
 * WithBadChecksum then rewrites the frame's trailer, and Relay or RawRelay wraps the result in a
 * payload. Send emits that payload on DevicePayloadAvailable, and SendHeartbeat runs the whole
 * chain with default values.
 */
#include "tests/support/zarn/RelayedFrameSource.h"

#include "core/Utils.h"
#include "devices/zarn/TransmitterPacketBuilder.h"
#include "devices/zarn/ZarnDevicePayload.h"

#include <QtEndian>

namespace VRN::Test
{

namespace
{

using Tx = Zarn::TransmitterDevicePayload;
using Builder = Zarn::TransmitterPacketBuilder;

constexpr char s_cRelayMarker = 0x01;
// Relay reads the transmitter id big-endian from frame bytes 6 and 7, so it needs a frame of at
// least eight bytes.
constexpr int s_nSourceIdOffset = 6;

QByteArray BigEndian16(quint16 wValue)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(wValue, bytes.data());
    return bytes;
}

} // namespace

RelayedFrameSource::Heartbeat_t RelayedFrameSource::Heartbeat(quint8 byProductId, quint16 wCounter)
{
    // Every value is fixed except the product id and the counter, so two heartbeats differ only
    // where a test sets them.
    Heartbeat_t heartbeat;
    heartbeat.byProductId = byProductId;
    heartbeat.wHeartbeatCounter = wCounter;
    heartbeat.byFirmwareMajor = 2;
    heartbeat.byFirmwareMinor = 7;
    heartbeat.byFirmwareRevision = 1;
    heartbeat.byHardwareMajor = 1;
    heartbeat.byHardwareMinor = 3;
    heartbeat.wBatteryVoltage = 3900;
    heartbeat.dwFrequency = 607250;
    heartbeat.dwFrequencyMin = 470000;
    heartbeat.dwFrequencyMax = 694000;
    heartbeat.wFrequencyStep = 25;
    heartbeat.byPaPowerCount = 3;
    heartbeat.byPaPowerSelected = 1;
    heartbeat.wSleepWakeInterval = 2000;
    heartbeat.wSleepWakeDuration = 50;
    heartbeat.sName = QStringLiteral("TX");
    heartbeat.byUiType = 1;
    heartbeat.byBatteryStateOfCharge = 80;
    return heartbeat;
}

QByteArray RelayedFrameSource::HeartbeatFrame(const Heartbeat_t& heartbeat, quint16 wTransmitterId, quint16 wLinkId,
                                              bool bSecured)
{
    QByteArray record = Tx::Packet::Payload::EncodeHeartbeat(heartbeat);
    // An empty record from the encoder means the product has no layout. A zeroed record of full
    // length, with the product id in its first byte, is sent instead.
    if (record.isEmpty())
    {
        record = QByteArray(Tx::Packet::Payload::s_nFullHeartbeatLength, '\0');
        record[0] = static_cast<char>(heartbeat.byProductId);
    }
    // The heartbeat counter goes where CommandFrame passes 1.
    return Builder::BuildFramePacket(Tx::CommandId_e::Heartbeat, record, wTransmitterId, s_wHostId,
                                     heartbeat.wHeartbeatCounter, wLinkId, bSecured);
}

QByteArray RelayedFrameSource::CommandFrame(Tx::CommandId_e command, quint16 wTransmitterId,
                                            const QByteArray& payload)
{
    return Builder::BuildFramePacket(command, payload, wTransmitterId, s_wHostId, 1, 0, false);
}

QByteArray RelayedFrameSource::TypedFrame(quint8 byType, quint16 wTransmitterId)
{
    QByteArray frame = CommandFrame(Tx::CommandId_e::IdentifyMe, wTransmitterId);
    // Only the first byte changes; the trailer built for IdentifyMe stays, so pass the frame
    // through WithChecksum if the trailer must match.
    frame[0] = static_cast<char>(byType);
    return frame;
}

QByteArray RelayedFrameSource::WithChecksum(const QByteArray& frame)
{
    // The CRC, seeded with 0, covers every byte before the trailer and is appended big-endian in
    // the trailer's place.
    const QByteArray covered = frame.left(frame.size() - Tx::s_nTrailerLength);
    const quint16 wCrc = Utils::Crc16(reinterpret_cast<const uint8_t*>(covered.constData()),
                                      static_cast<uint16_t>(covered.size()), 0);
    return covered + BigEndian16(wCrc);
}

QByteArray RelayedFrameSource::WithBadChecksum(const QByteArray& frame)
{
    QByteArray broken = WithChecksum(frame);
    // Flipping bits in the last CRC byte makes the checksum wrong, whatever its value.
    broken[broken.size() - 1] = static_cast<char>(broken.at(broken.size() - 1) ^ 0x5A);
    return broken;
}

DevicePayload::Ptr_t RelayedFrameSource::Relay(const QByteArray& frame, const Gateway_t& gateway)
{
    const quint16 wSource = qFromBigEndian<quint16>(frame.constData() + s_nSourceIdOffset);
    // The relay data is the marker byte, then the gateway's RSSI as a signed byte, then the frame,
    // then two zero bytes; an RSSI of -60 is stored as 0xC4.
    QByteArray data(1, s_cRelayMarker);
    data.append(static_cast<char>(gateway.nRssi));
    data.append(frame);
    data.append(2, '\0');
    return RawRelay(data, QString::number(wSource), gateway);
}

DevicePayload::Ptr_t RelayedFrameSource::RawRelay(const QByteArray& data, const QString& sTransmitterId,
                                                  const Gateway_t& gateway)
{
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    pPayload->type = Zarn::DevicePayload::RelayedTransmitterFrame;
    pPayload->sourceDeviceId = gateway.sId;
    pPayload->targetId = sTransmitterId;
    // The transmitter id is set both as the single target and as the only target device.
    pPayload->targetDeviceIds = {sTransmitterId};
    pPayload->data = data;
    pPayload->settings = {{Zarn::DevicePayload::Settings::sRfChannel, gateway.byRfChannel}};
    return pPayload;
}

void RelayedFrameSource::Send(const DevicePayload::Ptr_t& pPayload)
{
    Q_EMIT DevicePayloadAvailable(pPayload);
}

void RelayedFrameSource::SendHeartbeat(quint16 wTransmitterId, quint16 wCounter, const Gateway_t& gateway,
                                       quint8 byProductId)
{
    Send(Relay(HeartbeatFrame(Heartbeat(byProductId, wCounter), wTransmitterId), gateway));
}

} // namespace VRN::Test
