/*
 * Simulates a ZARN gateway with two network sides. On the TCP server side, application requests
 * for config query, config set, transmitter load and metrics query are parsed per socket and
 * answered to every connected socket. A load message becomes a RelayedTransmitterFrame payload
 * emitted to the simulation. Transmitter frames coming back through ReadDevicePayload are wrapped
 * as reply messages with a random RSSI. On the UDP side, broadcast config queries and sets are
 * answered, and a set is applied only when it carries this gateway's MAC. The constructor loads
 * the TCP settings, then the UDP settings, then the attributes; the last two read values from the
 * first.
 */
#include "simulation/ZarnSimulatedGatewayDevice.h"

#include "core/GatewayDeviceAttributes.h"
#include "core/SharedChild.h"
#include "core/Utils.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "devices/zarn/TransmitterDevicePayload.h"
#include "devices/zarn/ZarnDevicePayload.h"

#include <QHostAddress>
#include <QtEndian>

namespace VRN::Zarn
{

namespace
{

using GatewayItem = GatewayDeviceAttributes::Attributes::Item;
using SimulatedItem = VRN::SimulatedGatewayDevice::Attributes::Item;
using TcpItem = Zarn::TcpServerConnector::Attributes::Item;
using UdpItem = VRN::UdpConnector::Attributes::Item;
using UdpConstants_t = GatewayDevicePayload::UdpConstants_t;
using ApplicationCommand_e = GatewayDevicePayload::ApplicationMode::CommandId_e;
using BroadcastCommand_e = GatewayDevicePayload::Broadcast::CommandId_e;
namespace Records = GatewayDevicePayload::Packet::Payload;

// A load message opens with 0x01 and the lifetime; the transmitter frame follows.
constexpr int s_nLoadMessageLeadLength = 2;
// The destination id of a transmitter frame, big-endian, in either header form.
constexpr int s_nFrameDestinationOffset = 8;
// These are the bounds handed to Utils::Random for each simulated signal strength, in dBm.
constexpr qint8 s_nLowestRssi = -30;
constexpr qint8 s_nHighestRssiDraw = -10;

// Built once, on the first call, and shared by every gateway. A function-local static is
// initialised once even when gateways in different threads call this at the same time. Settings
// may later replace port, MAC, max connections, and IP.
const AttributeItem::ItemViewList_t& TcpServerConnectorDefaults()
{
    static const auto s_pZarnTcpServerConnectorDefaultValues =
        QSharedPointer<const AttributeItem::ItemViewList_t>::create(AttributeItem::ItemViewList_t{
            {TcpItem::sIp, QStringLiteral("192.168.0.2")},
            {TcpItem::sPort, 3022},
            {TcpItem::sMaxConnections, 1},
            {TcpItem::sMacAddress, QStringLiteral("aa:bb:cc:dd:ee:ff")},
            {TcpItem::sSubnetMask, QStringLiteral("255.255.255.0")},
            {TcpItem::sGatewayAddress, QStringLiteral("192.168.0.1")},
        });
    return *s_pZarnTcpServerConnectorDefaultValues;
}

// Sender IP and port are overwritten right after this with the TCP server's IP and port, so these
// two defaults never reach a running gateway.
const AttributeItem::ItemViewList_t& UdpConnectorDefaults()
{
    static const auto s_pZarnUdpConnectorDefaultValues =
        QSharedPointer<const AttributeItem::ItemViewList_t>::create(AttributeItem::ItemViewList_t{
            {UdpItem::sDestinationPort, 20790},
            {UdpItem::sDestinationIp, UdpConstants_t::sSimulatorDestinationIp},
            {UdpItem::sSenderPort, 20789},
            {UdpItem::sSenderIp, UdpConstants_t::sSimulatorSenderIp},
            {UdpItem::sSenderNetworkInterface, UdpConstants_t::sSimulatorNetworkInterface},
            {UdpItem::sHasListener, true},
            {UdpItem::sListenPort, 20789},
            {UdpItem::sListenIp, UdpConstants_t::sSimulatorListenIp},
            {UdpItem::sMulticastGroup, UdpConstants_t::sMulticastGroup},
        });
    return *s_pZarnUdpConnectorDefaultValues;
}

// Serial number and the Ethernet items are not set here; LoadDeviceSettings copies them from the
// id and the TCP server connector.
const AttributeItem::ItemViewList_t& DeviceDefaults()
{
    static const auto s_pZarnSimulatedGatewayDefaultValues =
        QSharedPointer<const AttributeItem::ItemViewList_t>::create(AttributeItem::ItemViewList_t{
            {SimulatedItem::sProductId, 99},
            {SimulatedItem::sModelName, QStringLiteral("ZARN SimGateway")},
            {SimulatedItem::sHardwareVersion, 99},
            // Major 99, minor 0.
            {GatewayItem::sFirmwareVersion, QString::number(0x6300)},
            {GatewayItem::sBootloaderVersion, QStringLiteral("99.00.00")},
            {GatewayItem::sHasTerminalMode, false},
            {GatewayItem::sName, QStringLiteral("YR-SIM")},
            {GatewayItem::sRfChannel, 14},
            {GatewayItem::sRfPower, 255},
            {GatewayItem::sRetryCount, 0},
            {GatewayItem::sRetryInterval, 0},
            {GatewayItem::sEthDisconnectOnIdle, 1},
            {GatewayItem::sEthIdleDisconnectTime, 30},
            {GatewayItem::sVisibleTxrExpireTime, 45},
            {GatewayItem::sBacklightEnable, true},
            {SimulatedItem::sTxMessagesInQueue, 0},
            {SimulatedItem::sVisibleTransmitters, 0},
        });
    return *s_pZarnSimulatedGatewayDefaultValues;
}

// A missing key gives an invalid QVariant, which counts as null, so an absent setting keeps the
// default. A key stored with a null value is treated the same way.
bool HasSetting(const QVariantMap& settings, const QString& sKey)
{
    return !settings.value(sKey).isNull();
}

} // namespace

SimulatedGatewayDevice::SimulatedGatewayDevice(const QString& sId, const QVariantMap& settings,
                                               const TransactionCounter::Ptr_t& pTransactionCounter)
    : VRN::SimulatedGatewayDevice(Attributes::Item::Family::sZarnSimulatedGateway, sId),
      m_pTransactionCounter(pTransactionCounter ? pTransactionCounter : TransactionCounter::Ptr_t::create()),
      m_OperationMode(GatewayDevicePayload::OperationMode_e::Application),
      m_pTcpServerConnector(QSharedPointer<Zarn::TcpServerConnector>::create(sId)),
      m_pUdpConnector(QSharedPointer<Zarn::UdpConnector>::create(sId))
{
    // The UDP connector answers from the TCP server's address and port.
    LoadTcpServerConnector(settings);
    LoadUdpConnector(settings);
    // The attributes copy the TCP server's final IP, mask, gateway and MAC, so this must run after
    // LoadTcpServerConnector.
    LoadDeviceSettings();
}

SimulatedGatewayDevice::~SimulatedGatewayDevice() = default;

void SimulatedGatewayDevice::LoadTcpServerConnector(const QVariantMap& settings)
{
    // Defaults go in first; only the settings that are actually given are applied over them, in
    // one second SetValues.
    m_pTcpServerConnector->SetValues(TcpServerConnectorDefaults());
    AttributeItem::ItemViewList_t overrides;
    for (const auto& [sSetting, sItem] : {std::pair{Attributes::Settings::sPort, TcpItem::sPort},
                                          std::pair{Attributes::Settings::sMacAddress, TcpItem::sMacAddress},
                                          std::pair{Attributes::Settings::sMaxConnections, TcpItem::sMaxConnections}})
    {
        if (HasSetting(settings, sSetting))
        {
            overrides.append({sItem, settings.value(sSetting)});
        }
    }
    if (HasSetting(settings, Attributes::Settings::sNetworkInterface))
    {
        const QString sInterface = settings.value(Attributes::Settings::sNetworkInterface).toString();
        // With an interface given, the server's IP becomes that interface's local address,
        // replacing the default.
        overrides.append({TcpItem::sIp, Utils::GetLocalIpAddress(sInterface).toString()});
    }
    if (!overrides.isEmpty())
    {
        m_pTcpServerConnector->SetValues(overrides);
    }
    AttachSharedChild(m_pTcpServerConnector, this);
    connect(m_pTcpServerConnector.data(), &Connector::Disconnected, this, &Device::OnDisconnected);
    // Queued, so the read runs later in the gateway's own thread, not inside the server's
    // notification.
    connect(m_pTcpServerConnector.data(), &VRN::TcpServerConnector::IncomingTcpData, this,
            &SimulatedGatewayDevice::OnIncomingTcpData, Qt::QueuedConnection);
}

void SimulatedGatewayDevice::LoadUdpConnector(const QVariantMap& settings)
{
    m_pUdpConnector->SetValues(UdpConnectorDefaults());
    AttributeItem::ItemViewList_t sender{
        {UdpItem::sSenderIp, m_pTcpServerConnector->GetValue(TcpItem::sIp).toString()},
        {UdpItem::sSenderPort, static_cast<quint16>(m_pTcpServerConnector->GetValue(TcpItem::sPort).toUInt())},
    };
    if (HasSetting(settings, Attributes::Settings::sNetworkInterface))
    {
        sender.append(
            {UdpItem::sSenderNetworkInterface, settings.value(Attributes::Settings::sNetworkInterface).toString()});
    }
    m_pUdpConnector->SetValues(sender);
    AttachSharedChild(m_pUdpConnector, this);
    // Read inside the listener's own notification: a datagram read later leaves a stale read
    // notification behind, which finds nothing to read and leaves the listener deaf.
    connect(m_pUdpConnector.data(), &Connector::IncomingData, this, &SimulatedGatewayDevice::OnIncomingUdpData,
            Qt::DirectConnection);
}

void SimulatedGatewayDevice::LoadDeviceSettings()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetValues(DeviceDefaults());
    pAttributes->SetValues({
        {GatewayItem::sSerialNumber, GetId()},
        {GatewayItem::sConnectorProtocol, m_pTcpServerConnector->GetProtocol()},
        {GatewayItem::sEthIpAddress, m_pTcpServerConnector->GetValue(TcpItem::sIp)},
        {GatewayItem::sEthSubnetMask, m_pTcpServerConnector->GetValue(TcpItem::sSubnetMask)},
        {GatewayItem::sEthGatewayIp, m_pTcpServerConnector->GetValue(TcpItem::sGatewayAddress)},
        {GatewayItem::sEthMacAddress, m_pTcpServerConnector->GetValue(TcpItem::sMacAddress)},
    });
}

bool SimulatedGatewayDevice::Init()
{
    // An empty id is rejected before any socket is opened.
    if (GetId().isEmpty())
    {
        Utils::LogWarning({s_sEmptyDeviceId, GetFamily()});
        return false;
    }
    if (!m_pTcpServerConnector->Init())
    {
        return false;
    }
    if (!m_pUdpConnector->Init())
    {
        // If the UDP side fails, the TCP server that already started is closed again, so a failed
        // Init leaves neither side open.
        m_pTcpServerConnector->Close();
        return false;
    }
    return true;
}

bool SimulatedGatewayDevice::IsConnected()
{
    // Only the TCP server decides connection state; the UDP side is not consulted.
    return m_pTcpServerConnector->IsConnected();
}

void SimulatedGatewayDevice::Close()
{
    // Signals are cut before the sockets close, so no late data or Disconnected signal reaches the
    // gateway during shutdown. Partly read request streams are then discarded.
    DisconnectOwnSignals(m_pUdpConnector.data());
    DisconnectOwnSignals(m_pTcpServerConnector.data());
    m_pUdpConnector->Close();
    m_pTcpServerConnector->Close();
    m_RequestStreams.Clear();
}

Connector::Ptr_t SimulatedGatewayDevice::GetConnector() const
{
    return m_pTcpServerConnector;
}

qint8 SimulatedGatewayDevice::GenerateRssi()
{
    return static_cast<qint8>(Utils::Random(s_nLowestRssi, s_nHighestRssiDraw));
}

// Settings change only through config-set packets on TCP or UDP, not through the application.
void SimulatedGatewayDevice::SetConfig(const AttributeItem::ItemViewList_t&)
{
}

void SimulatedGatewayDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
}

void SimulatedGatewayDevice::OnIncomingTcpData(const QString& sTcpSocketId)
{
    QByteArray data;
    // A failed read is logged and the notification dropped; an empty read is not an error.
    if (!m_pTcpServerConnector->Read(sTcpSocketId, data))
    {
        Utils::LogWarning({s_sFailedToReadTcp, GetId()});
        return;
    }
    if (data.isEmpty())
    {
        return;
    }
    // The request streams get the server's current socket ids before the new bytes are added. Read
    // then returns the complete requests for this socket, parsed for the current operation mode.
    // Any dropped data is logged once per call.
    m_RequestStreams.Keep(m_pTcpServerConnector->GetSocketIdList());
    qsizetype nDropped = 0;
    const QList<Request_t> requests = m_RequestStreams.Read(sTcpSocketId, data, m_OperationMode, nDropped);
    if (nDropped > 0)
    {
        Utils::LogWarning({s_sFailedToParseApplicationPacket, GetId()});
    }
    for (const Request_t& request : requests)
    {
        HandleApplicationRequest(request);
    }
}

void SimulatedGatewayDevice::HandleApplicationRequest(const Request_t& request)
{
    // Replies go through WriteTcpPacket, so every connected socket receives them, not only the one
    // that asked. A config set that fails to parse gets no reply, and a transmitter load message
    // is never answered here.
    switch (request.command)
    {
    case ApplicationCommand_e::ConfigQuery:
        WriteTcpPacket(BuildConfigReplyPacket(request.wSequence));
        return;
    case ApplicationCommand_e::ConfigSet:
        if (ParseConfigSetPayload(request.payload))
        {
            WriteTcpPacket(BuildConfigReplyPacket(request.wSequence));
        }
        return;
    case ApplicationCommand_e::TransmitterLoadMessage:
        SendToTransmitter(request.payload);
        return;
    case ApplicationCommand_e::MetricsQuery:
        WriteTcpPacket(BuildMetricsReplyPacket(request.wSequence));
        return;
    default:
        Utils::LogDebug({s_sUnknownApplicationCommand, QString::number(static_cast<quint16>(request.command))});
        return;
    }
}

QByteArray SimulatedGatewayDevice::BuildConfigReplyPacket(quint16 wSequence) const
{
    // The nine values are read from the current attributes, so a reply after a config set reports
    // the newly stored values.
    const Records::Config_t config(
        GetValue(GatewayItem::sName), GetValue(GatewayItem::sRfChannel), GetValue(GatewayItem::sRfPower),
        GetValue(GatewayItem::sRetryCount), GetValue(GatewayItem::sRetryInterval),
        GetValue(GatewayItem::sEthDisconnectOnIdle), GetValue(GatewayItem::sEthIdleDisconnectTime),
        GetValue(GatewayItem::sVisibleTxrExpireTime), GetValue(GatewayItem::sBacklightEnable));
    return GatewayPacketBuilder::BuildConfigReplyPacket(&config, wSequence);
}

QByteArray SimulatedGatewayDevice::BuildMetricsReplyPacket(quint16 wSequence) const
{
    const Records::Metrics_t metrics(GetValue(SimulatedItem::sProductId), GetValue(SimulatedItem::sHardwareVersion),
                                     GetValue(GatewayItem::sFirmwareVersion), GetValue(GatewayItem::sSerialNumber),
                                     GetValue(SimulatedItem::sTxMessagesInQueue),
                                     GetValue(SimulatedItem::sVisibleTransmitters));
    return GatewayPacketBuilder::BuildMetricsReplyPacket(&metrics, wSequence);
}

bool SimulatedGatewayDevice::ParseConfigSetPayload(const QByteArray& payload)
{
    // A payload shorter than the raw config record is refused, and the caller then sends no reply.
    if (payload.size() < static_cast<qsizetype>(sizeof(Records::RawConfig_t)))
    {
        Utils::LogWarning({s_sFailedToParseApplicationPacket, GetId()});
        return false;
    }
    const Records::Config_t config(payload);
    GetAttributes()->SetValues({
        {GatewayItem::sName, config.sName},
        {GatewayItem::sRfChannel, config.byRfChannel},
        {GatewayItem::sRfPower, config.byRfPower},
        {GatewayItem::sRetryCount, config.byRetryCount},
        {GatewayItem::sEthDisconnectOnIdle, config.byEthernetDisconnectOnIdle},
        {GatewayItem::sBacklightEnable, config.byBacklightEnable},
        {GatewayItem::sRetryInterval, config.wRetryInterval},
        {GatewayItem::sEthIdleDisconnectTime, config.wEthernetIdleDisconnectTime},
        {GatewayItem::sVisibleTxrExpireTime, config.wVisibleTransmitterExpireTime},
    });
    return true;
}

void SimulatedGatewayDevice::SendToTransmitter(const QByteArray& payload)
{
    if (GetId().isEmpty())
    {
        return;
    }
    // The payload must hold the two lead bytes plus a full transmitter header; the frame type is
    // the first header byte, at index 2.
    if (payload.size() < s_nLoadMessageLeadLength + TransmitterDevicePayload::s_nHeaderLength)
    {
        Utils::LogWarning({s_sFailedToParseApplicationPacket, GetId()});
        return;
    }
    const auto byFrameType = static_cast<quint8>(payload.at(s_nLoadMessageLeadLength));
    using FrameType_e = TransmitterDevicePayload::FrameType_e;
    // Only these four frame types are relayed; any other is logged at debug level and dropped.
    switch (static_cast<FrameType_e>(byFrameType))
    {
    case FrameType_e::Plain:
    case FrameType_e::Secured:
    case FrameType_e::Type6:
    case FrameType_e::Type7:
        break;
    default:
        Utils::LogDebug({s_sInvalidTransmitterFrameType, QString::number(byFrameType), GetId()});
        return;
    }
    // Frames built for a transmitter name it in their destination field; their source is 0.
    const auto wDestination =
        qFromBigEndian<quint16>(payload.constData() + s_nLoadMessageLeadLength + s_nFrameDestinationOffset);
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    pPayload->type = Zarn::DevicePayload::RelayedTransmitterFrame;
    pPayload->sourceDeviceId = GetId();
    pPayload->targetId = QString::number(wDestination);
    // A group id leaves the list empty: every simulated transmitter hears a group.
    if (!TransmitterDevicePayload::IsBroadcastGroupId(wDestination))
    {
        pPayload->targetDeviceIds = {pPayload->targetId};
    }
    // The whole load message, lead bytes included, is passed on as the frame data.
    pPayload->data = payload;
    Q_EMIT DevicePayloadAvailable(pPayload);
}

void SimulatedGatewayDevice::ReadDevicePayload(DevicePayload::Ptr_t pPayload)
{
    if (pPayload.isNull())
    {
        return;
    }
    // Only transmitter frames are answered; a null payload or any other type produces nothing on
    // TCP.
    if (pPayload->type != Zarn::DevicePayload::TransmitterFrame)
    {
        Utils::LogDebug({s_sUnhandledPayloadType, QString::number(static_cast<quint32>(pPayload->type)), GetId()});
        return;
    }
    const qint8 nRssi = GenerateRssi();
    // Each reply takes the next number from the counter; gateways of one controller share that
    // counter, so their sequences interleave.
    const quint16 wSequence = m_pTransactionCounter->Next();
    WriteTcpPacket(GatewayPacketBuilder::BuildTransmitterReplyMessagePacket(pPayload->data, wSequence, nRssi));
}

void SimulatedGatewayDevice::WriteTcpPacket(const QByteArray& packet) const
{
    // With no clients nothing is written. Each empty socket id or failed write is logged
    // separately, and the remaining sockets still receive the packet.
    const QStringList socketIds = m_pTcpServerConnector->GetSocketIdList();
    for (const QString& sSocketId : socketIds)
    {
        if (sSocketId.isEmpty() || !m_pTcpServerConnector->Write(sSocketId, packet))
        {
            Utils::LogWarning({s_sFailedToWriteTcp, GetId(), sSocketId});
        }
    }
}

void SimulatedGatewayDevice::OnIncomingUdpData()
{
    QByteArray datagram;
    // This runs directly inside the listener's notification, as LoadUdpConnector requires, so the
    // datagram is read at once.
    if (!m_pUdpConnector->Read(datagram))
    {
        Utils::LogWarning({s_sFailedToReadUdp, GetId()});
        return;
    }
    if (!datagram.isEmpty())
    {
        HandleBroadcast(datagram);
    }
}

void SimulatedGatewayDevice::HandleBroadcast(const QByteArray& datagram)
{
    BroadcastCommand_e command{};
    quint16 wSequence = 0;
    QByteArray payload;
    // A datagram the parser rejects is logged and gets no reply.
    if (!GatewayPacketParser::ParseBroadcastPacket(datagram, command, wSequence, payload))
    {
        Utils::LogWarning({s_sFailedToParseBroadcastPacket, GetId()});
        return;
    }
    switch (command)
    {
    case BroadcastCommand_e::ConfigQuery:
        WriteUdpPacket(BuildBroadcastConfigReplyPacket(wSequence));
        return;
    case BroadcastCommand_e::ConfigSet:
        if (ParseBroadcastConfigSetPayload(payload))
        {
            WriteUdpPacket(BuildBroadcastConfigReplyPacket(wSequence));
        }
        return;
    default:
        Utils::LogDebug({s_sUnknownBroadcastCommand, QString::number(static_cast<quint16>(command))});
        return;
    }
}

QByteArray SimulatedGatewayDevice::BuildBroadcastConfigReplyPacket(quint16 wSequence) const
{
    // Turns a stored dotted address into a 32-bit number; text QHostAddress cannot parse as IPv4
    // gives 0.
    const auto ipv4 = [this](const QString& sItem) { return QHostAddress(GetValue(sItem).toString()).toIPv4Address(); };
    const Records::BroadcastConfigReply_t reply(
        GetValue(GatewayItem::sEthMacAddress), ipv4(GatewayItem::sEthIpAddress), ipv4(GatewayItem::sEthSubnetMask),
        ipv4(GatewayItem::sEthGatewayIp), ipv4(SimulatedItem::sEthDnsIp), GetValue(SimulatedItem::sEthUseDhcp),
        GetValue(GatewayItem::sName), GetValue(SimulatedItem::sProductId), GetValue(SimulatedItem::sModelName),
        GetValue(GatewayItem::sSerialNumber), GetValue(GatewayItem::sFirmwareVersion),
        GetValue(SimulatedItem::sHardwareVersion));
    return GatewayPacketBuilder::BuildBroadcastConfigReplyPacket(&reply, wSequence);
}

bool SimulatedGatewayDevice::ParseBroadcastConfigSetPayload(const QByteArray& payload)
{
    if (payload.size() < static_cast<qsizetype>(sizeof(Records::RawBroadcastConfigSet_t)))
    {
        Utils::LogWarning({s_sFailedToParseBroadcastPacket, GetId()});
        return false;
    }
    // A set names the gateway it is meant for by its MAC address; the others keep their settings.
    const QString sOwnMac = GetValue(GatewayItem::sEthMacAddress).toString();
    // The first MAC-length bytes of the set are compared with this gateway's MAC in byte form. A
    // mismatch is logged at debug level, and HandleBroadcast then sends no reply.
    if (payload.left(Records::s_nMacAddressLength) != Utils::MacAddressFromString(sOwnMac))
    {
        const QByteArray mac = payload.left(Records::s_nMacAddressLength);
        Utils::LogDebug({s_sConfigSetForAnotherGateway, Utils::MacAddressFromBytes(mac), GetId()});
        return false;
    }
    const Records::BroadcastConfigSet_t set(payload);
    // Addresses are stored back as dotted strings, so the next broadcast config reply and later
    // TCP attribute reads see them in the same form as the defaults.
    GetAttributes()->SetValues({
        {GatewayItem::sEthMacAddress, set.sMacAddress},
        {GatewayItem::sEthIpAddress, QHostAddress(set.dwIpAddress).toString()},
        {GatewayItem::sEthSubnetMask, QHostAddress(set.dwSubnetMask).toString()},
        {GatewayItem::sEthGatewayIp, QHostAddress(set.dwGatewayIp).toString()},
        {SimulatedItem::sEthDnsIp, QHostAddress(set.dwDnsServer).toString()},
        {SimulatedItem::sEthUseDhcp, set.byDhcp},
        {GatewayItem::sName, set.sName},
    });
    return true;
}

void SimulatedGatewayDevice::WriteUdpPacket(const QByteArray& packet) const
{
    // The reply goes to the connector's configured destination, by default the simulator
    // destination IP on port 20790, not back to the datagram's sender.
    if (!m_pUdpConnector->Write(packet))
    {
        Utils::LogWarning({s_sFailedToWriteUdp, GetId()});
    }
}

} // namespace VRN::Zarn
