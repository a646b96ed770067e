/*
 * A gateway reached over TCP and found by UDP discovery. A broadcast config query goes out, and
 * each config reply is turned into a TCP connector holding the reply's network and version values.
 * The device reads its attributes back from that connector, keeps the link alive with a packet
 * that suits the current operation mode, and passes incoming data to ReceiveFrom. The reboot and
 * network settings commands go out as UDP broadcasts on every interface through one socket. A
 * static weak pointer and each device's strong pointer share that socket.
 */
#include "devices/zarn/TcpGatewayDevice.h"

#include "core/SharedChild.h"
#include "core/Utils.h"
#include "devices/UdpConnector.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "devices/zarn/GatewayPayloadRecords.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QThread>

namespace VRN::Zarn
{

namespace
{

using Item = GatewayDevice::Attributes::Item;
using SubItem = Item::SubItem;
using SocketItem = Zarn::TcpSocketConnector::Attributes::Item;
using UdpItem = VRN::UdpConnector::Attributes::Item;
using NetworkSettings = GatewayDeviceAttributes::CommandPayload::NetworkSettings;
using BroadcastCommand_e = GatewayDevicePayload::Broadcast::CommandId_e;
using BroadcastConfigReply_t = GatewayDevicePayload::Packet::Payload::BroadcastConfigReply_t;
using BroadcastConfigSet_t = GatewayDevicePayload::Packet::Payload::BroadcastConfigSet_t;

QString Dotted(quint32 dwAddress)
{
    return QHostAddress(dwAddress).toString();
}

// The text as an IPv4 address; false for anything else.
bool ParseIpv4(const QVariant& text, quint32& dwAddress)
{
    QHostAddress address;
    // setAddress also accepts IPv6 text, so the protocol check is what rejects it. On false,
    // dwAddress is left as the caller set it.
    if (!address.setAddress(text.toString()) || address.protocol() != QAbstractSocket::IPv4Protocol)
    {
        return false;
    }
    dwAddress = address.toIPv4Address();
    return true;
}

// Deleted on its own thread, whichever holder lets it go last.
void DeleteUdpSocket(QUdpSocket* pSocket)
{
    // The last holder can be on another thread. There the socket is queued for deletion on its own
    // thread's event loop and not deleted directly.
    if (pSocket->thread() == QThread::currentThread())
    {
        delete pSocket;
        return;
    }
    pSocket->deleteLater();
}

} // namespace

// Guards s_pUdpSocket while a device looks it up or creates it.
std::mutex TcpGatewayDevice::s_UdpSocketMutex;
// Weak, so the socket is deleted once the last device holding it lets it go.
QWeakPointer<QUdpSocket> TcpGatewayDevice::s_pUdpSocket;

// The device keeps its own connector, built from the one it is given, and passes no connector to
// the base class.
TcpGatewayDevice::TcpGatewayDevice(const QSharedPointer<Zarn::TcpSocketConnector>& pConnector)
    : GatewayDevice(pConnector->GetId(), nullptr)
    , m_pConnector(QSharedPointer<Zarn::TcpSocketConnector>::create(pConnector))
{
    AttachSharedChild(m_pConnector, this);
    // Both signals come from the device's own connector. Close disconnects them before that
    // connector is closed.
    connect(m_pConnector.data(), &Connector::IncomingData, this, &TcpGatewayDevice::OnIncomingData);
    connect(m_pConnector.data(), &Connector::Disconnected, this, &TcpGatewayDevice::OnDisconnected);
    SetTerminalModePossible(false);
    // Every device gets the same socket, or null once the application is quitting.
    m_pUdpSocket = InitUdpSocket();
}

TcpGatewayDevice::~TcpGatewayDevice() = default;

// ---- Discovery ------------------------------------------------------------------------------

QSharedPointer<QUdpSocket> TcpGatewayDevice::InitUdpSocket()
{
    // Without the lock, two devices built at once could each bind a socket of their own.
    const std::scoped_lock lock(s_UdpSocketMutex);
    QSharedPointer<QUdpSocket> pSocket = s_pUdpSocket.toStrongRef();
    // During quit no socket is created, and Broadcast then sends nothing.
    if (pSocket || Utils::GetAboutToQuitFlag())
    {
        return pSocket;
    }
    pSocket = QSharedPointer<QUdpSocket>(new QUdpSocket(), &DeleteUdpSocket);
    // ShareAddress and ReuseAddressHint let other sockets bind the same probe port. A failed bind
    // is only logged, and the socket is still shared.
    if (!pSocket->bind(QHostAddress::AnyIPv4, s_wUdpProbePort,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
    {
        Utils::LogWarning({s_sFailedToBindUdpSocket});
    }
    s_pUdpSocket = pSocket;
    return pSocket;
}

QByteArray TcpGatewayDevice::GetUdpProbePacket(quint16 wSequence)
{
    return GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(wSequence);
}

quint16 TcpGatewayDevice::GetUdpProbePort()
{
    return s_wUdpProbePort;
}

QString TcpGatewayDevice::GetUdpProbeIp()
{
    return GatewayDevicePayload::UdpConstants_t::sDiscoveryIp;
}

quint16 TcpGatewayDevice::GetUdpListenerPort()
{
    return s_wUdpListenerPort;
}

// Returns an empty pointer unless the connector is a UDP one, a payload is present and it parses
// as a broadcast config reply.
Connector::Ptr_t TcpGatewayDevice::BuildTcpConnectorFromScanner(const Connector::Ptr_t& pConnector,
                                                                const ExternalDevicePayload::Ptr_t& pPayload)
{
    if (pConnector.dynamicCast<VRN::UdpConnector>().isNull() || pPayload.isNull())
    {
        return {};
    }
    BroadcastCommand_e command{};
    quint16 wSequence = 0;
    QByteArray payload;
    if (!GatewayPacketParser::ParseBroadcastPacket(pPayload->GetPayload(), command, wSequence, payload) ||
        command != BroadcastCommand_e::ConfigReply)
    {
        return {};
    }
    const BroadcastConfigReply_t reply(payload);
    // The decimal serial number becomes the new connector's id.
    const QString sSerialNumber = QString::number(reply.dwSerialNumber);
    // Connecting where the record points would let any host on the network send us anywhere;
    // the gateway is where its answer came from.
    const QString sSenderIp = pConnector->GetValue(UdpItem::sDestinationIp).toString();
    const QString sReportedIp = Dotted(reply.dwIpAddress);
    // A different reported address is only logged at debug level; the connection still uses the
    // sender's address.
    if (QHostAddress(sSenderIp) != QHostAddress(reply.dwIpAddress))
    {
        Utils::LogDebug({s_sOtherAddressReported, sReportedIp, sSenderIp, sSerialNumber});
    }
    // The port the reply came from, read from the UDP connector.
    const auto wSenderPort = static_cast<quint16>(pConnector->GetValue(UdpItem::sDestinationPort).toUInt());
    const auto pTcpConnector = QSharedPointer<Zarn::TcpSocketConnector>::create(sSerialNumber);
    // SetValues below fills sDnsServer, so the property is added first.
    pTcpConnector->GetAttributes()->AddProperty(ConnectorItem::sDnsServer, AttributeItem::String);
    // A reply sent from the probe port gets the default TCP port. A reply from any other port, say
    // 5000, is reached on that port.
    pTcpConnector->SetValues({{SocketItem::sIp, sSenderIp},
                              {SocketItem::sPort, wSenderPort == s_wUdpProbePort ? s_wDefaultTcpPort : wSenderPort},
                              {SocketItem::sMacAddress, reply.sMacAddress},
                              {SocketItem::sSubnetMask, Dotted(reply.dwSubnetMask)},
                              {SocketItem::sGatewayAddress, Dotted(reply.dwGatewayIp)},
                              {SocketItem::sFirmwareVersionMajor, uint(reply.byFirmwareMajor)},
                              {SocketItem::sFirmwareVersionMinor, uint(reply.byFirmwareMinor)},
                              {SocketItem::sFirmwareVersionRevision, uint(reply.byFirmwareRevision)},
                              {ConnectorItem::sDnsServer, Dotted(reply.dwDnsServer)}});
    return pTcpConnector;
}

// ---- Link -----------------------------------------------------------------------------------

bool TcpGatewayDevice::Init()
{
    // The connector is closed on failure. The base Init runs only once the link is up.
    if (!m_pConnector->Init())
    {
        m_pConnector->Close();
        return false;
    }
    return GatewayDevice::Init();
}

// Each call also writes a keep-alive. The connection is then read again and not taken from the
// first check.
bool TcpGatewayDevice::IsConnected()
{
    if (!m_pConnector->IsConnected())
    {
        return false;
    }
    const QByteArray keepAlive = KeepAlivePacket();
    // Modes without a keep-alive, such as ExpectingApplication, are logged at debug level with the
    // mode as a number.
    if (keepAlive.isEmpty())
    {
        Utils::LogDebug({s_sKeepAliveFailed, QString::number(int(GetOperationMode())), GetId()});
    }
    else
    {
        WritePacket(keepAlive);
    }
    return m_pConnector->IsConnected();
}

QByteArray TcpGatewayDevice::KeepAlivePacket() const
{
    // Application mode gets a metrics query, the bootloader a dummy packet and terminal mode a
    // read of the Mode register. Every other mode gets an empty packet.
    switch (GetOperationMode())
    {
    case OperationMode_e::Application:
        // Each keep-alive in application mode uses up a sequence number.
        return GatewayPacketBuilder::BuildMetricsQueryPacket(NextSequence());
    case OperationMode_e::Bootloader:
        return GatewayPacketBuilder::BuildDummyPacket();
    case OperationMode_e::Terminal:
        return GatewayPacketBuilder::BuildReadRegisterPacket(Register_e::Mode);
    default:
        return {};
    }
}

void TcpGatewayDevice::Close()
{
    // Cutting every connection from the connector first means closing it calls neither
    // OnIncomingData nor OnDisconnected on this device.
    QObject::disconnect(m_pConnector.data(), nullptr, nullptr, nullptr);
    m_pConnector->Close();
    // A running update is ended because the link is gone.
    EndUpdateOnLinkLoss();
}

Connector::Ptr_t TcpGatewayDevice::GetConnector() const
{
    return m_pConnector;
}

bool TcpGatewayDevice::WritePacket(const QByteArray& packet)
{
    // On failure the warning names the device and the caller gets false.
    if (m_pConnector->Write(packet))
    {
        return true;
    }
    Utils::LogWarning({s_sFailedToWrite, GetId()});
    return false;
}

void TcpGatewayDevice::OnIncomingData()
{
    ReceiveFrom(*m_pConnector, s_sFailedToRead);
}

// ---- Values ---------------------------------------------------------------------------------

void TcpGatewayDevice::LoadBootloaderModeAttributes()
{
    // In its bootloader the gateway tells nothing about itself: it keeps the id of its answer.
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetId(GetId());
    pAttributes->SetValue(Item::sConnectorProtocol, GetConnectorProtocol());
}

void TcpGatewayDevice::LoadAttributesFromConnector()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // These are the discovery reply's values, which BuildTcpConnectorFromScanner stored on the
    // connector.
    pAttributes->SetValues({{Item::sConnectorProtocol, GetConnectorProtocol()},
                            {Item::sEthIpAddress, m_pConnector->GetValue(SocketItem::sIp)},
                            {Item::sEthSubnetMask, m_pConnector->GetValue(SocketItem::sSubnetMask)},
                            {Item::sEthGatewayIp, m_pConnector->GetValue(SocketItem::sGatewayAddress)},
                            {Item::sEthMacAddress, m_pConnector->GetValue(SocketItem::sMacAddress)}});
    // A part the connector lacks reads as 0.
    pAttributes->SetSubItemValue(Item::sFirmwareVersion, SubItem::sMajor,
                                 m_pConnector->GetValue(SocketItem::sFirmwareVersionMajor).toUInt());
    pAttributes->SetSubItemValue(Item::sFirmwareVersion, SubItem::sMinor,
                                 m_pConnector->GetValue(SocketItem::sFirmwareVersionMinor).toUInt());
    pAttributes->SetSubItemValue(Item::sFirmwareVersion, SubItem::sRevision,
                                 m_pConnector->GetValue(SocketItem::sFirmwareVersionRevision).toUInt());
    // With a revision the version text has four parts; the network reports no build, and the
    // text must not end in an empty part until the build is set.
    pAttributes->SetSubItemValue(Item::sFirmwareVersion, SubItem::sBuild, s_VersionSegmentDefault);
    // Runs after every part is set, so the version text is built from the new values.
    UpdateFirmwareVersionAttribute();
}

// ---- Commands -------------------------------------------------------------------------------

void TcpGatewayDevice::SendCommand(const AttributeItem::ItemViewList_t& itemViewList)
{
    // Each view is sent on its own, so one nested or unknown item does not stop the rest.
    for (const AttributeItem::ItemView_t& view : itemViewList)
    {
        SendCommand(view.nestedItems, view.sItem, view.value);
    }
}

void TcpGatewayDevice::SendCommand(const AttributeItem::NestedItems_t& path, const QString& sItem,
                                   const QVariant& value)
{
    // Only top-level commands are handled; a nested path is logged and dropped.
    if (!path.isEmpty())
    {
        Utils::LogWarning({s_sNestedCommand, GetId()});
        return;
    }
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // The item must exist and be a command; anything else is logged at debug level and ignored.
    if (!pAttributes->Contains({}, sItem) || !pAttributes->IsCommand(sItem))
    {
        Utils::LogDebug({s_sUnknownCommand, sItem});
        return;
    }
    QByteArray packet;
    if (sItem == Item::sCmdReboot)
    {
        packet = GatewayPacketBuilder::BuildBroadcastRebootPacket(NextSequence());
    }
    else if (sItem == Item::sCmdNetworkSettings)
    {
        packet = BuildBroadcastConfigSetPacket(value.toMap());
    }
    // A known command other than reboot or network settings leaves the packet empty, and nothing
    // is sent.
    if (!packet.isEmpty())
    {
        Broadcast(packet);
    }
}

QByteArray TcpGatewayDevice::BuildBroadcastConfigSetPacket(const QVariantMap& settings) const
{
    // A key in the map overrides the current attribute. If only the IP address is given, the mask
    // and gateway keep their present values.
    const auto setting = [&](const QString& sKey, const QString& sItem) {
        return settings.contains(sKey) ? settings.value(sKey) : GetValue(sItem);
    };
    quint32 dwIpAddress = 0;
    quint32 dwSubnetMask = 0;
    quint32 dwGatewayIp = 0;
    // All three must be IPv4 text. If any is not, the packet is empty and SendCommand sends
    // nothing.
    if (!ParseIpv4(setting(NetworkSettings::sIpAddress, Item::sEthIpAddress), dwIpAddress) ||
        !ParseIpv4(setting(NetworkSettings::sSubnetMask, Item::sEthSubnetMask), dwSubnetMask) ||
        !ParseIpv4(setting(NetworkSettings::sGatewayIp, Item::sEthGatewayIp), dwGatewayIp))
    {
        return {};
    }
    // Static settings: the DNS server stays the one the gateway has, the DHCP flag off.
    quint32 dwDnsServer = 0;
    // The result is ignored: a DNS server that does not parse is sent as 0.
    ParseIpv4(m_pConnector->GetValue(ConnectorItem::sDnsServer), dwDnsServer);
    const BroadcastConfigSet_t set(GetValue(Item::sEthMacAddress), dwIpAddress, dwSubnetMask, dwGatewayIp,
                                   dwDnsServer, 0, GetValue(Item::sName));
    // Every config set uses up a new sequence number.
    return GatewayPacketBuilder::BuildBroadcastConfigSetPacket(&set, NextSequence());
}

void TcpGatewayDevice::Broadcast(const QByteArray& packet) const
{
    // Null only when the device was built during quit.
    if (m_pUdpSocket.isNull())
    {
        return;
    }
    // Sent to the discovery address on the probe port, where the gateways listen for config
    // packets.
    QNetworkDatagram datagram(packet, QHostAddress(GetUdpProbeIp()), s_wUdpProbePort);
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        // The interface index picks the outgoing interface, so the same datagram goes out once per
        // interface.
        datagram.setInterfaceIndex(static_cast<uint>(networkInterface.index()));
        // A failure on one interface is logged with the socket's error, and the loop moves on to
        // the next interface.
        if (m_pUdpSocket->writeDatagram(datagram) < 0)
        {
            Utils::LogWarning(
                {s_sFailedToSendCommand, networkInterface.name(), m_pUdpSocket->errorString(), GetId()});
        }
    }
}

} // namespace VRN::Zarn
