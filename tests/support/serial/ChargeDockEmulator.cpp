/*
 * Emulates a charge dock on a virtual USB serial link, built on SerialDeviceEmulator. It sends
 * device and bay heartbeat frames, wrapped in CRC-16 packets of the charge-dock subcommand, both
 * on a timer and on request. It applies the configuration frames it receives to the state those
 * heartbeats report. Incoming packets reach OnPacket through the peer's OtherPacket signal; each
 * parsed frame is recorded, then Apply routes it by command id. m_Device and m_Bays hold the
 * reported state, the Set switches change how heartbeats are built or whether configuration
 * applies, and each frame sent takes the next transaction id.
 */
#include "tests/support/serial/ChargeDockEmulator.h"

#include "devices/serial/Crc16PacketBuilder.h"
#include "devices/serial/FwVersionInfo.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/ChargeDockPacketParser.h"
#include "devices/zarn/WireField.h"

#include <QHostAddress>
#include <QtEndian>

namespace VRN::Test
{

namespace
{

using Builder = Zarn::ChargeDockPacketBuilder;
using Payload = Zarn::ChargeDockDevicePayload::Packet::Payload;
// The dock id sits at byte offset 4 of a frame, stored little-endian, and OnPacket reads it from
// there.
constexpr int s_nDockIdOffset = 4;

quint32 DockIdOf(const ChargeDockEmulator::Identity_t& identity)
{
    // A negative nDockId means the id comes from the USB serial: "1234" gives 1234, and a serial
    // that is not a decimal number gives 0.
    if (identity.nDockId >= 0)
    {
        return static_cast<quint32>(identity.nDockId);
    }
    bool fOk = false;
    const quint32 dwId = identity.sUsbSerial.toUInt(&fOk, 10);
    return fOk ? dwId : 0;
}

std::array<quint8, 4> VersionBytes(const QString& sVersion)
{
    // Each version part is cut to its low byte to fill the heartbeat's four-byte firmware field.
    const FwVersionInfo_t version = FwVersionInfo_t::fromString(sVersion);
    return {static_cast<quint8>(version.major), static_cast<quint8>(version.minor),
            static_cast<quint8>(version.revision), static_cast<quint8>(version.build)};
}

quint16 U16(const QByteArray& payload)
{
    // A payload shorter than two bytes yields 0 instead of reading past its end; the value is read
    // little-endian, unlike Ipv4.
    return payload.size() >= 2 ? qFromLittleEndian<quint16>(payload.constData()) : 0;
}

quint32 Ipv4(const QByteArray& payload)
{
    // IPv4 addresses are read big-endian, so the bytes C0 A8 00 01 give 0xC0A80001, which is
    // 192.168.0.1.
    return payload.size() >= 4 ? qFromBigEndian<quint32>(payload.constData()) : 0;
}

} // namespace

ChargeDockEmulator::ChargeDockEmulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent)
    : SerialDeviceEmulator(root, {identity.sDescription, identity.sUsbSerial, identity.sUsbSerial, identity.sVersion},
                           pParent),
      m_Identity(identity),
      m_dwDockId(DockIdOf(identity))
{
    SetReboot(Reboot_e::KeepLink, 50);
    Peer().SetRequestedCount(s_byRequestedCount);
    Peer().SetMessagesBeforeCompletion({QStringLiteral("Charge dock image verified")}, {});
    m_Device.sName = identity.sName;
    m_Device.bHasEthernet = true;
    m_Device.byBayCount = identity.byBayCount;
    m_Device.abyHardwareVersion = {1, 0, 0};
    // Fills m_Bays with default records for bays 0 up to byBayCount - 1, so heartbeats and
    // BayState see every one of them from the start.
    SetBayCount(identity.byBayCount);
    connect(&Peer(), &Crc16SerialPeer::OtherPacket, this, &ChargeDockEmulator::OnPacket);
    connect(&m_HeartbeatTimer, &QTimer::timeout, this, &ChargeDockEmulator::SendHeartbeats);
    if (identity.nHeartbeatPeriod > 0)
    {
        // A period of zero or less leaves the timer stopped; heartbeats are then sent only in
        // answer to RequestHeartbeat.
        m_HeartbeatTimer.start(identity.nHeartbeatPeriod);
    }
}

void ChargeDockEmulator::ExpectDockImages(const QMap<QString, QByteArray>& imagesByTarget)
{
    // Both charge-slot indexes, 4 and 5, get the same image; a target missing from the map gives
    // an empty image.
    const QByteArray chargeSlotHub = imagesByTarget.value(QStringLiteral("charge-slot-hub"));
    Peer().SetUpdateImages({{2, imagesByTarget.value(QStringLiteral("controller"))},
                            {3, imagesByTarget.value(QStringLiteral("controller-hub"))},
                            {4, chargeSlotHub},
                            {5, chargeSlotHub}});
}

QList<ChargeDockEmulator::Frame_t> ChargeDockEmulator::ReceivedFrames() const
{
    return m_Received;
}

QList<ChargeDockEmulator::Frame_t> ChargeDockEmulator::ReceivedFrames(CommandId_e command) const
{
    QList<Frame_t> frames;
    std::copy_if(m_Received.cbegin(), m_Received.cend(), std::back_inserter(frames),
                 [command](const Frame_t& frame) { return frame.command == command; });
    return frames;
}

ChargeDockEmulator::DeviceHeartbeat_t ChargeDockEmulator::DeviceState() const
{
    return m_Device;
}

ChargeDockEmulator::BayHeartbeat_t ChargeDockEmulator::BayState(quint8 byBay) const
{
    // A bay that was never created returns a default-constructed record, not one with the defaults
    // that Bay fills in.
    return m_Bays.value(byBay);
}

int ChargeDockEmulator::SentDeviceHeartbeats() const
{
    return m_nSentDeviceHeartbeats;
}

void ChargeDockEmulator::SetDeviceHeartbeatsStopped(bool fStopped)
{
    m_fDeviceHeartbeatsStopped = fStopped;
}

void ChargeDockEmulator::SetIgnoreConfiguration(bool fIgnore)
{
    m_fIgnoreConfiguration = fIgnore;
}

void ChargeDockEmulator::SetBayRecordVersion(quint8 byVersion)
{
    m_byBayRecordVersion = byVersion;
}

void ChargeDockEmulator::SetDeviceHeartbeatLength(int nLength)
{
    m_nDeviceHeartbeatLength = nLength;
}

void ChargeDockEmulator::SetBayCount(quint8 byBayCount)
{
    m_Device.byBayCount = byBayCount;
    for (quint8 byBay = 0; byBay < byBayCount; ++byBay)
    {
        // Bay creates only the missing records, so existing ones keep their state; records beyond
        // a smaller new count are kept but no longer sent.
        Bay(byBay);
    }
}

ChargeDockEmulator::BayHeartbeat_t& ChargeDockEmulator::Bay(quint8 byBay)
{
    auto it = m_Bays.find(byBay);
    if (it == m_Bays.end())
    {
        BayHeartbeat_t bay;
        bay.byBayIndex = byBay;
        bay.byMode = 1;
        // Each new bay gets its own charge level: bay 0 reports 50 and bay 3 reports 53.
        bay.byBatterySoc = static_cast<quint8>(50 + byBay);
        bay.wCycleTarget = 3;
        it = m_Bays.insert(byBay, bay);
    }
    return it.value();
}

void ChargeDockEmulator::SendHeartbeats()
{
    // While quiet nothing is sent at all, bay heartbeats included.
    if (IsQuiet())
    {
        return;
    }
    if (!m_fDeviceHeartbeatsStopped)
    {
        // The firmware field is taken from Version() at every heartbeat, so a version change shows
        // in the next one.
        m_Device.abyFirmwareVersion = VersionBytes(Version());
        ++m_Device.wHeartbeatCounter;
        QByteArray record = Payload::RawDeviceHeartbeat_t(m_Device).ToBytes();
        if (m_nDeviceHeartbeatLength > 0)
        {
            // With a positive length the record is passed through WireField::FixedLength with that
            // length; zero or less keeps the record as built.
            record = Zarn::WireField::FixedLength(record, m_nDeviceHeartbeatLength);
        }
        // The transaction id is incremented before use, so the first frame carries 1. Device
        // heartbeats carry m_wLinkId, while bay heartbeats carry link id 0.
        SendFrame(Builder::BuildFramePacket(CommandId_e::DeviceHeartbeat, record, m_dwDockId, ++m_wTransactionId,
                                            m_wLinkId));
        ++m_nSentDeviceHeartbeats;
    }
    for (quint8 byBay = 0; byBay < m_Device.byBayCount; ++byBay)
    {
        SendBayHeartbeat(byBay);
    }
}

void ChargeDockEmulator::SendBayHeartbeat(quint8 byBay)
{
    BayHeartbeat_t& bay = Bay(byBay);
    // Every bay record is stamped with the current record version each time it is sent.
    bay.byVersion = m_byBayRecordVersion;
    ++bay.wHeartbeatCounter;
    SendFrame(Builder::BuildFramePacket(CommandId_e::BayHeartbeat, Payload::RawBayHeartbeat_t(bay).ToBytes(),
                                        m_dwDockId, ++m_wTransactionId, 0));
}

void ChargeDockEmulator::SendFrame(const QByteArray& frame)
{
    Send(Crc16PacketBuilder::BuildPacket(ICrc16SerialProtocol::Command_e::Standard,
                                         ICrc16SerialProtocol::SubCommand_e::ChargeDock, 0, frame));
}

void ChargeDockEmulator::OnPacket(quint8 bySubCommand, const QByteArray& frame)
{
    // Only the charge-dock subcommand is handled; other subcommands, and frames the parser
    // rejects, are neither recorded nor applied.
    if (bySubCommand != static_cast<quint8>(ICrc16SerialProtocol::SubCommand_e::ChargeDock))
    {
        return;
    }
    Frame_t received;
    if (!Zarn::ChargeDockPacketParser::ParseFramePacket(frame, received.command, received.wTransactionId,
                                                        received.wLinkId, received.payload))
    {
        return;
    }
    received.dwDockId = qFromLittleEndian<quint32>(frame.constData() + s_nDockIdOffset);
    m_Received.append(received);
    Apply(received);
}

void ChargeDockEmulator::Apply(const Frame_t& frame)
{
    const auto nCommand = static_cast<int>(frame.command);
    // Heartbeat requests are answered even while configuration is ignored, because this check
    // comes first.
    if (frame.command == CommandId_e::RequestHeartbeat)
    {
        SendHeartbeats();
        return;
    }
    if (m_fIgnoreConfiguration)
    {
        return;
    }
    // Commands are grouped by ranges of enum values, so this depends on every bay setter lying
    // between SetBayMode and SetBayStorageSoc in CommandId_e.
    if (nCommand >= static_cast<int>(CommandId_e::SetBayMode) &&
        nCommand <= static_cast<int>(CommandId_e::SetBayStorageSoc))
    {
        ApplyBay(frame.command, frame.payload);
        return;
    }
    // The dock setters likewise span SetDockName to SetSubnetMask; a command outside both ranges
    // is recorded but changes nothing.
    if (nCommand >= static_cast<int>(CommandId_e::SetDockName) &&
        nCommand <= static_cast<int>(CommandId_e::SetSubnetMask))
    {
        ApplyDock(frame.command, frame.payload);
    }
}

void ChargeDockEmulator::ApplyBay(CommandId_e command, const QByteArray& payload)
{
    // A bay command needs one bay index byte and at least one value byte; the index picks the bay
    // record, or creates it. For example, payload 02 01 sets bay 2's mode to 1.
    if (payload.size() < 2)
    {
        return;
    }
    BayHeartbeat_t& bay = Bay(static_cast<quint8>(payload.at(0)));
    const QByteArray value = payload.mid(1);
    switch (command)
    {
    case CommandId_e::SetBayMode:
        bay.byMode = static_cast<quint8>(value.at(0));
        break;
    case CommandId_e::SetBayCycleTarget:
        // Example: payload 01 2C 01 sets bay 1's cycle target to 0x012C, which is 300; a single
        // value byte gives 0.
        bay.wCycleTarget = U16(value);
        break;
    case CommandId_e::SetBayChargeRate:
        bay.wChargeRate = U16(value);
        break;
    case CommandId_e::SetBayDischargeRate:
        bay.wDischargeRate = U16(value);
        break;
    case CommandId_e::SetBayStorageSoc:
        bay.byStorageSoc = static_cast<quint8>(value.at(0));
        break;
    default:
        break;
    }
}

void ChargeDockEmulator::ApplyDock(CommandId_e command, const QByteArray& payload)
{
    switch (command)
    {
    case CommandId_e::SetDockName:
        // The name ends at the first NUL byte, or takes the whole payload if there is none; its
        // bytes are read as Latin-1.
        m_Device.sName = QString::fromLatin1(payload.left(payload.indexOf('\0') < 0 ? payload.size()
                                                                                    : payload.indexOf('\0')));
        break;
    case CommandId_e::SetLinkId:
        // The new link id is used by later device heartbeats.
        m_wLinkId = U16(payload);
        break;
    case CommandId_e::SetDhcp:
        // An empty payload turns DHCP off, and so does a first byte of zero.
        m_Device.bDhcpEnabled = !payload.isEmpty() && payload.at(0) != 0;
        break;
    case CommandId_e::SetEthIpAddress:
        m_Device.dwIpAddress = Ipv4(payload);
        break;
    case CommandId_e::SetGatewayIpAddress:
        m_Device.dwGatewayIp = Ipv4(payload);
        break;
    case CommandId_e::SetSubnetMask:
        m_Device.dwSubnetMask = Ipv4(payload);
        break;
    default:
        break;
    }
}

} // namespace VRN::Test
