/*
 * Runs one charge dock over a UDP or USB link with CRC-16 framing. Scanner finds become dock
 * connectors through the two Build…FromScanner helpers. Init opens the link, asks for a heartbeat
 * and waits until the device heartbeat has filled in the bay count, then creates that many bay
 * maps. Incoming ChargeDock frames drive the state: a device heartbeat restarts the watchdog that
 * IsConnected reports and updates the dock's values, a bay heartbeat updates one bay's values, and
 * each batch of changes leaves as one AttributesUpdated signal. Config and command requests become
 * frames built from the item and its path, stamped with the dock id, a transaction id and the
 * session link id.
 */
#include "devices/zarn/ChargeDockDevice.h"

#include "core/ChargeDockAttributes.h"
#include "core/MapAttributeItem.h"
#include "core/ResolvedItems.h"
#include "core/SharedChild.h"
#include "core/Utils.h"
#include "devices/zarn/ChargeDockHeartbeatValues.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/ChargeDockPacketParser.h"
#include "devices/zarn/ZarnUdpConnector.h"
#include "devices/zarn/ZarnUsbConnector.h"

#include <QDateTime>
#include <QTimer>
#include <QtEndian>


namespace VRN::Zarn
{

namespace
{

using DockItem = ChargeDockAttributes::Attributes::Item;
using BayItem = ChargeDockAttributes::Attributes::Item::BayItem;
using DeviceItem = DeviceAttributes::Item;
using UdpItem = VRN::UdpConnector::Attributes::Item;
using UsbItem = VRN::UsbConnector::Attributes::Item;
using Payload = ChargeDockDevicePayload::Packet::Payload;
using Builder = ChargeDockPacketBuilder;
using ItemViewList_t = AttributeItem::ItemViewList_t;
using NestedItems_t = AttributeItem::NestedItems_t;

// The group and the ports are returned by the getters below. Every UDP dock connector also uses
// the heartbeat port as its listen port and the command port as its destination.
const QString s_sMulticastGroup = QStringLiteral("239.255.254.253");
constexpr quint16 s_wDiscoveryPort = 8524;
constexpr quint16 s_wHeartbeatPort = 8525;
constexpr quint16 s_wCommandPort = 2200;
// Byte offset of the little-endian dock id inside a discovery datagram.
constexpr int s_nDiscoveryDockIdOffset = 32;

// Dock items that a device heartbeat updates, split into properties, config and status;
// ApplyDeviceHeartbeat sets the groups in that order.
const QStringList s_DeviceProperties{DockItem::sConnectorProtocol, DockItem::sHasEthernet,
                                     DockItem::sEthMacAddress,      DockItem::sBayCount,
                                     DeviceItem::sFirmwareVersion,  DockItem::sBootloaderVersion,
                                     DockItem::sHardwareVersion,    DockItem::sPartNumber};
const QStringList s_DeviceConfig{DockItem::sName,          DockItem::sLinkId,        DockItem::sDhcpEnabled,
                                 DockItem::sEthIpAddress,  DockItem::sEthGatewayIp,  DockItem::sEthSubnetMask};
const QStringList s_DeviceStatus{DockItem::sCurrent, DockItem::sHeartbeatCounter, DockItem::sTimeCodeJamActive};

// Bay items that a bay heartbeat updates, in the same three groups. Each list's order is the order
// in which PickBayValues hands values to ResolvedItems.
const QStringList s_BayProperties{BayItem::sHasRecordingSupport};
const QStringList s_BayConfig{BayItem::sUserBits,  BayItem::sChargeRate,           BayItem::sDischargeRate,
                              BayItem::sMode,      BayItem::sStorageSoc,           BayItem::sCycleTarget,
                              BayItem::sAutoForgetWhenIdleHours, BayItem::sFrameRate,
                              BayItem::sSamplesSinceMidnight,    BayItem::sJammerActive};
const QStringList s_BayStatus{BayItem::sBayState,
                              BayItem::sErrors,
                              BayItem::sCyclesCompleted,
                              BayItem::sAvgCycleChargeTime,
                              BayItem::sAvgCycleDischargeTime,
                              BayItem::sBatterySoc,
                              BayItem::sBatteryVoltage,
                              BayItem::sBatteryCurrent,
                              BayItem::sBatteryTemp,
                              BayItem::sBatteryCycles,
                              BayItem::sBatterySerialNumber,
                              BayItem::sBatteryFullCapacity,
                              BayItem::sBatteryDesignCapacity,
                              BayItem::sBatteryTimeToFull,
                              BayItem::sBatteryTimeToEmpty,
                              BayItem::sHeartbeatCounter,
                              BayItem::sLastHeartbeat,
                              BayItem::sIsJammed,
                              BayItem::sMemoryStatus,
                              BayItem::sHoursRemaining,
                              BayItem::sSampleRate,
                              BayItem::sTimeCodeDisplay};

// Where each listed bay item sits among a bay heartbeat's values; -1 for "lastHeartbeat", which
// the device fills in itself.
QList<qsizetype> BayPositions(const QStringList& items)
{
    // The positions are computed once per list, in the function statics of ApplyBayHeartbeat, so
    // the name search is not repeated for each heartbeat.
    QList<qsizetype> positions;
    for (const QString& sItem : items)
    {
        positions.append(ChargeDockHeartbeatValues::BayItemNames().indexOf(sItem));
    }
    return positions;
}

// The heartbeat's values of the listed bay items by their positions, the device's own value
// where the heartbeat has none.
ResolvedItems::Values_t PickBayValues(const QList<qsizetype>& positions, const QVariantList& values,
                                      const QVariant& ownValue)
{
    ResolvedItems::Values_t picked;
    picked.reserve(positions.size());
    for (const qsizetype nPosition : positions)
    {
        // Every non-negative position must lie inside values, so BayValues needs one entry per
        // name of BayItemNames. Each -1 position gets ownValue, which is the arrival time when
        // ApplyBayHeartbeat calls this.
        picked.append(nPosition < 0 ? ownValue : values.at(nPosition));
    }
    return picked;
}

ItemViewList_t Views(const NestedItems_t& path, const QStringList& items, const QVariantMap& values)
{
    ItemViewList_t views;
    views.reserve(items.size());
    for (const QString& sItem : items)
    {
        // An item missing from the map gets an invalid QVariant.
        views.append({path, sItem, values.value(sItem)});
    }
    return views;
}

Connector::Ptr_t WrapConnector(const Connector::Ptr_t& pConnector)
{
    // Any connector whose protocol is not UDP is wrapped as USB.
    if (pConnector->GetProtocol() == UdpItem::Protocol::sUdp)
    {
        return QSharedPointer<UdpConnector>::create(pConnector);
    }
    return QSharedPointer<UsbConnector>::create(pConnector);
}

// The bay a path names: the "bays" list and its id as a decimal number; false for other paths.
bool BayIndex(const NestedItems_t& path, quint8& byBay)
{
    if (path.isEmpty() || path.first().first != DockItem::sBays)
    {
        return false;
    }
    // A non-numeric id gives 0, and ids above 255 keep only their low byte; for example "257"
    // gives bay 1.
    byBay = static_cast<quint8>(path.first().second.toUInt(nullptr, 10));
    return true;
}

} // namespace

ChargeDockDevice::ChargeDockDevice(const QString& sFamily, const Connector::Ptr_t& pConnector,
                                   const QSharedPointer<PacketController>& pPacketController)
    : Crc16Device(ChargeDockAttributes::GetDefaultAttributesMap(sFamily), pConnector->GetId(), pPacketController),
      m_pConnector(WrapConnector(pConnector)),
      m_pTransactionCounter(TransactionCounter::Ptr_t::create()),
      m_pWatchdog(new QTimer(this))
{
    // The connector becomes a shared child, so it moves between threads with the device.
    AttachSharedChild(m_pConnector, this);
    m_pWatchdog->setSingleShot(true);
    // The watchdog decides whether the dock is still there: a coarse timer may end it 5 % early.
    m_pWatchdog->setTimerType(Qt::PreciseTimer);
    // The watchdog starts from the default timeouts; SetTimeouts replaces the interval.
    m_pWatchdog->setInterval(static_cast<int>(m_Timeouts.dwWatchdog));
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // The device id comes from the connector (the USB serial number or the decimal dock id), and
    // it is also shown as the serial number.
    pAttributes->SetValue(DockItem::sSerialNumber, GetId());
    pAttributes->SetSubItemValue(DockItem::sName, MapAttributeItem::Item::SubItem::sLengthMax, s_nNameLengthMax);
    connect(m_pConnector.data(), &Connector::IncomingData, this, &ChargeDockDevice::OnIncomingData);
    connect(m_pConnector.data(), &Connector::Disconnected, this, &ChargeDockDevice::OnDisconnected);
}

ChargeDockDevice::~ChargeDockDevice() = default;

QString ChargeDockDevice::GetUdpListenerMulticastIp()
{
    return s_sMulticastGroup;
}

quint16 ChargeDockDevice::GetUdpListenerDiscoveryPort()
{
    return s_wDiscoveryPort;
}

quint16 ChargeDockDevice::GetUdpListenerHeartbeatPort()
{
    return s_wHeartbeatPort;
}

quint16 ChargeDockDevice::GetUdpCommandPort()
{
    return s_wCommandPort;
}

Connector::Ptr_t ChargeDockDevice::BuildUdpConnectorFromScanner(const Connector::Ptr_t& pConnector,
                                                                const ExternalDevicePayload::Ptr_t& pPayload)
{
    // Only a datagram of exactly the discovery length is accepted. Any other length, or a missing
    // connector or payload, gives a null connector.
    if (!pConnector || !pPayload || pPayload->GetPayload().size() != Payload::s_nDiscoveryLength)
    {
        return {};
    }
    const QByteArray datagram = pPayload->GetPayload();
    // For example, the bytes 2A 00 00 00 at offset 32 give dock id 42, so the connector id becomes
    // "42".
    const quint32 dwDockId = qFromLittleEndian<quint32>(datagram.constData() + s_nDiscoveryDockIdOffset);
    const auto pDockConnector = QSharedPointer<UdpConnector>::create(pConnector);
    pDockConnector->GetAttributes()->SetId(QString::number(dwDockId));
    // Heartbeats arrive on the multicast group and the heartbeat port, and commands go to the
    // command port.
    pDockConnector->SetValues({
        {UdpItem::sHasListener, true},
        {UdpItem::sListenPort, s_wHeartbeatPort},
        {UdpItem::sMulticastGroup, s_sMulticastGroup},
        {UdpItem::sDestinationPort, s_wCommandPort},
    });
    return pDockConnector;
}

Connector::Ptr_t ChargeDockDevice::BuildUsbConnectorFromScanner(const Connector::Ptr_t& pConnector)
{
    // The serial number becomes the dock's id, so a missing connector or an empty serial number
    // gives a null connector.
    const QString sSerialNumber = pConnector ? pConnector->GetValue(UsbItem::sSerialNumber).toString() : QString();
    if (sSerialNumber.isEmpty())
    {
        return {};
    }
    const auto pDockConnector = QSharedPointer<UsbConnector>::create(pConnector);
    pDockConnector->GetAttributes()->SetId(sSerialNumber);
    pDockConnector->SetValues({{UsbItem::sBaudRate, s_dwBaudRate}});
    return pDockConnector;
}

quint16 ChargeDockDevice::GetNextTransactionId() const
{
    // Draws from the counter that the controller installed, or from the dock's own counter until
    // then.
    return m_pTransactionCounter->Next();
}

void ChargeDockDevice::SetTransactionCounter(const TransactionCounter::Ptr_t& pCounter)
{
    // Replaces the dock's own counter, so all docks of one controller share a single sequence.
    m_pTransactionCounter = pCounter;
}

void ChargeDockDevice::SetTimeouts(const Timeouts_t& timeouts)
{
    m_Timeouts = timeouts;
    m_pWatchdog->setInterval(static_cast<int>(m_Timeouts.dwWatchdog));
    // The request timeout also goes into the attribute tree, next to the watchdog interval.
    GetAttributes()->SetRequestTimeout(m_Timeouts.dwRequest);
}

ChargeDockDevice::Timeouts_t ChargeDockDevice::GetTimeouts() const
{
    return m_Timeouts;
}

bool ChargeDockDevice::Init()
{
    if (!m_pConnector->Init())
    {
        // A failed open closes the link before false is returned.
        m_pConnector->Close();
        return false;
    }
    GetAttributes()->SetValue(DeviceItem::sIsUpdateable, IsUpdateable());
    // The request goes out through SendCommand as a request-heartbeat frame; the device heartbeat
    // it should bring back fills in the bay count.
    RequestSendCommand({{Attributes::Item::sCmdRequestHeartbeat, QByteArray()}});
    // Polls with the two bay-count timeouts until ApplyDeviceHeartbeat has stored a bay count.
    const bool fHasBayCount = Utils::WaitForCondition(m_Timeouts.dwBayCountPoll, m_Timeouts.dwBayCountWait, [this] {
        return !GetValue(DockItem::sBayCount).isNull();
    });
    if (!fHasBayCount)
    {
        Utils::LogDebug({s_sFailedToLoadBayCount, GetId()});
        return false;
    }
    // Bay maps are created once the count is known; later heartbeats can only add more.
    AddBayMaps(GetValue(DockItem::sBayCount).toUInt());
    return true;
}

bool ChargeDockDevice::IsConnected()
{
    // True only while a device heartbeat arrived within the watchdog interval; bay heartbeats do
    // not restart it.
    return m_pWatchdog->isActive();
}

void ChargeDockDevice::Close()
{
    // Removes every connection from the connector's signals, to this dock and to any other
    // receiver, before the link is closed.
    QObject::disconnect(m_pConnector.data(), nullptr, nullptr, nullptr);
    m_pConnector->Close();
    EndUpdateOnLinkLoss();
}

void ChargeDockDevice::SetConfig(const ItemViewList_t& itemViewList)
{
    // One link id serves the whole batch. It is taken from the list's session-link entry, and that
    // entry is not sent as a setting itself.
    const quint16 wLinkId = SessionLinkId(itemViewList);
    for (const AttributeItem::ItemView_t& view : itemViewList)
    {
        if (view.sItem != Attributes::Item::sSessionLinkId)
        {
            SetConfig(view.nestedItems, view.sItem, view.value, wLinkId);
        }
    }
}

void ChargeDockDevice::SendCommand(const ItemViewList_t& itemViewList)
{
    const quint16 wLinkId = SessionLinkId(itemViewList);
    for (const AttributeItem::ItemView_t& view : itemViewList)
    {
        if (view.sItem != Attributes::Item::sSessionLinkId)
        {
            SendCommand(view.nestedItems, view.sItem, view.value, wLinkId);
        }
    }
}

void ChargeDockDevice::SetConfig(const NestedItems_t& path, const QString& sItem, const QVariant& value,
                                 quint16 wLinkId)
{
    bool fChanged = false;
    // The frame carries the request as the tree validated it (a name cut to its longest length),
    // so the value the dock reports back is the one that settles the request.
    const QVariant requested = GetAttributes()->SetRequestedValue(path, sItem, value, fChanged);
    // A value equal to what was already requested sends nothing.
    if (!fChanged)
    {
        return;
    }
    // Items that have no frame give an empty frame, which SendFrame drops.
    SendFrame(BuildConfigFrame(path, sItem, requested, wLinkId));
}

void ChargeDockDevice::SendCommand(const NestedItems_t& path, const QString& sItem, const QVariant& value,
                                   quint16 wLinkId)
{
    // Commands have no requested-value check, so each call sends a frame whenever the item is
    // known.
    SendFrame(BuildCommandFrame(path, sItem, value, wLinkId));
}

void ChargeDockDevice::ReadDevicePayload(DevicePayload::Ptr_t)
{
}

void ChargeDockDevice::OnFirmwareUpdateCompleted()
{
    // The dock reboots into the new firmware; its next heartbeat brings the new version.
    GetAttributes()->SetValues({
        {DeviceItem::sFirmwareVersion, QVariant()},
        {DeviceItem::sUpdateProgress, QVariant()},
        {DeviceItem::sUpdateMessages, QVariant()},
        {DeviceItem::sIsUpdating, false},
    });
}

Connector::Ptr_t ChargeDockDevice::GetConnector() const
{
    return m_pConnector;
}

void ChargeDockDevice::HandleCrc16Packet(const ICrc16SerialProtocol::Command_e& command,
                                         const ICrc16SerialProtocol::SubCommand_e& subCommand,
                                         const QByteArray& payload)
{
    // The base handling runs first for every packet; only packets with the ChargeDock sub-command
    // are then read as dock frames.
    Crc16Device::HandleCrc16Packet(command, subCommand, payload);
    if (subCommand != ICrc16SerialProtocol::SubCommand_e::ChargeDock)
    {
        return;
    }
    ChargeDockDevicePayload::CommandId_e frameCommand{};
    quint16 wTransactionId = 0;
    quint16 wLinkId = 0;
    QByteArray record;
    // Frames that fail to parse are dropped without a log line.
    if (!ChargeDockPacketParser::ParseFramePacket(payload, frameCommand, wTransactionId, wLinkId, record))
    {
        return;
    }
    switch (frameCommand)
    {
    case ChargeDockDevicePayload::CommandId_e::DeviceHeartbeat:
        // Only the device heartbeat keeps the watchdog running, and it is restarted before the
        // values are applied.
        m_pWatchdog->start();
        ApplyDeviceHeartbeat(record, wLinkId);
        break;
    case ChargeDockDevicePayload::CommandId_e::BayHeartbeat:
        ApplyBayHeartbeat(record);
        break;
    default:
        break;
    }
}

quint16 ChargeDockDevice::SessionLinkId(const ItemViewList_t& views)
{
    // The value is cut to 16 bits; for example 65537 becomes 1.
    return static_cast<quint16>(AttributeItem::ItemView_t::GetValue(views, Attributes::Item::sSessionLinkId).toUInt());
}

quint32 ChargeDockDevice::GetDockId() const
{
    bool fOk = false;
    // Only a decimal id gives a dock id; a non-decimal id, such as a USB serial number with
    // letters, gives 0.
    const quint32 dwDockId = GetId().toUInt(&fOk, 10);
    return fOk ? dwDockId : 0;
}

void ChargeDockDevice::ApplyDeviceHeartbeat(const QByteArray& record, quint16 wLinkId)
{
    const Payload::DeviceHeartbeat_t heartbeat = Payload::DecodeDeviceHeartbeat(record);
    QVariantMap values = ChargeDockHeartbeatValues::DeviceItemValues(heartbeat);
    // The protocol and the link id are not in the heartbeat itself. They are added here so that
    // the property and config lists find them.
    values.insert(DockItem::sConnectorProtocol, GetConnectorProtocol());
    values.insert(DockItem::sLinkId, wLinkId);
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();

    // The groups are set in order and their changes gathered, so listeners get one signal per
    // heartbeat.
    ItemViewList_t changes = pAttributes->SetValues(Views({}, s_DeviceProperties, values), false);
    changes += pAttributes->SetSubItemValues(ChargeDockHeartbeatValues::DeviceSubItemValues(heartbeat), false);
    changes += pAttributes->SetValues(Views({}, s_DeviceConfig, values), false);
    changes += pAttributes->SetValues(Views({}, s_DeviceStatus, values), false);
    // A dock that reports more bays than before gets the extra maps here; a lower count removes
    // none.
    AddBayMaps(heartbeat.byBayCount);
    Q_EMIT AttributesUpdated(GetFamily(), GetId(), changes);
}

struct ChargeDockDevice::BayItems_t
{
    // Resolves the bay's three item groups against the tree once, so each heartbeat only sets
    // values.
    BayItems_t(const QSharedPointer<VRN::Attributes>& pTree, const NestedItems_t& path)
        : properties(pTree, path, s_BayProperties),
          config(pTree, path, s_BayConfig),
          status(pTree, path, s_BayStatus)
    {
    }

    ResolvedItems properties;
    ResolvedItems config;
    ResolvedItems status;
};

void ChargeDockDevice::ApplyBayHeartbeat(const QByteArray& record)
{
    // The first byte is the record's version. An empty record reads as version 0 and is discarded
    // unless that equals the expected version.
    const quint8 byVersion = record.isEmpty() ? 0 : static_cast<quint8>(record.at(0));
    if (byVersion != ChargeDockDevicePayload::s_byBayHeartbeatVersion)
    {
        Utils::LogDebug({s_sDiscardedBayHeartbeat, GetId(), QString::number(byVersion),
                         QString::number(ChargeDockDevicePayload::s_byBayHeartbeatVersion)});
        return;
    }
    const Payload::BayHeartbeat_t heartbeat = Payload::DecodeBayHeartbeat(record);
    // These function statics are computed on the first bay heartbeat of any dock and are shared by
    // all docks.
    static const QList<qsizetype> s_PropertyPositions = BayPositions(s_BayProperties);
    static const QList<qsizetype> s_ConfigPositions = BayPositions(s_BayConfig);
    static const QList<qsizetype> s_StatusPositions = BayPositions(s_BayStatus);
    const QVariantList values = ChargeDockHeartbeatValues::BayValues(heartbeat);
    // One arrival time for every item that the heartbeat has no value for.
    const QVariant now = QDateTime::currentDateTimeUtc();
    BayItems_t& items = BayItemsOf(heartbeat);

    ItemViewList_t changes = items.properties.SetValues(PickBayValues(s_PropertyPositions, values, now));
    changes += items.config.SetValues(PickBayValues(s_ConfigPositions, values, now));
    changes += items.status.SetValues(PickBayValues(s_StatusPositions, values, now));
    Q_EMIT AttributesUpdated(GetFamily(), GetId(), changes);
}

ChargeDockDevice::BayItems_t& ChargeDockDevice::BayItemsOf(const Payload::BayHeartbeat_t& heartbeat)
{
    // Items are cached per bay index for the device's life; the first heartbeat of a bay resolves
    // them.
    std::shared_ptr<BayItems_t>& pItems = m_BayItems[heartbeat.byBayIndex];
    if (!pItems)
    {
        pItems = std::make_shared<BayItems_t>(GetAttributes(), ChargeDockHeartbeatValues::BayPath(heartbeat));
    }
    return *pItems;
}

void ChargeDockDevice::AddBayMaps(quint32 dwBayCount)
{
    const QString sFamily = GetValue(DeviceItem::sFamily).toString();
    const QString sId = GetValue(MapAttributeItem::Item::sId).toString();
    // m_dwBayMapCount counts the maps already made. For example, counts of 4 and then 6 create
    // bays "0" to "3", then "4" and "5".
    for (; m_dwBayMapCount < dwBayCount; ++m_dwBayMapCount)
    {
        ChargeDockAttributes::CreateDefaultBayAttributesMap(sFamily, sId, QString::number(m_dwBayMapCount),
                                                            GetAttributes());
    }
}

QByteArray ChargeDockDevice::BuildConfigFrame(const NestedItems_t& path, const QString& sItem,
                                              const QVariant& value, quint16 wLinkId) const
{
    // Only these bay items and these dock items can be set on the dock; others, such as userBits
    // or frameRate, give an empty frame.
    static const QStringList s_BayConfigItems{BayItem::sChargeRate, BayItem::sDischargeRate, BayItem::sMode,
                                              BayItem::sStorageSoc, BayItem::sCycleTarget};
    static const QStringList s_DockConfigItems{DockItem::sName,         DockItem::sLinkId,
                                               DockItem::sDhcpEnabled,  DockItem::sEthIpAddress,
                                               DockItem::sEthGatewayIp, DockItem::sEthSubnetMask};
    quint8 byBay = 0;
    if (BayIndex(path, byBay))
    {
        if (!s_BayConfigItems.contains(sItem))
        {
            return {};
        }
        return Builder::BuildBayConfigSetFramePacket(sItem, value, GetDockId(), byBay, GetNextTransactionId(),
                                                     wLinkId);
    }
    // Paths that are neither a bay path nor the dock root give no frame.
    if (!path.isEmpty() || !s_DockConfigItems.contains(sItem))
    {
        return {};
    }
    return Builder::BuildDeviceConfigSetFramePacket(sItem, value, GetDockId(), GetNextTransactionId(), wLinkId);
}

QByteArray ChargeDockDevice::BuildCommandFrame(const NestedItems_t& path, const QString& sItem,
                                               const QVariant& value, quint16 wLinkId) const
{
    // Each built frame takes the next transaction id, while items without a frame take none.
    const quint32 dwDockId = GetDockId();
    quint8 byBay = 0;
    if (BayIndex(path, byBay))
    {
        if (sItem == BayItem::sCmdIdentifyMe)
        {
            return Builder::BuildBayIdentifyMeCmdFramePacket(dwDockId, byBay, GetNextTransactionId(), wLinkId);
        }
        if (sItem == BayItem::sCmdForgetTimeCode)
        {
            return Builder::BuildForgetTimeCodeCmdFramePacket(dwDockId, byBay, GetNextTransactionId(), wLinkId);
        }
        if (sItem == BayItem::sCmdFormatRecorderMemory)
        {
            return Builder::BuildFormatRecorderMemoryCmdFramePacket(dwDockId, byBay, GetNextTransactionId(),
                                                                    wLinkId);
        }
        if (sItem == BayItem::sCmdSetTimeCodeAutoForget)
        {
            // The value is cut to 8 bits.
            return Builder::BuildSetTimeCodeAutoForgetCmdFramePacket(
                dwDockId, byBay, static_cast<quint8>(value.toUInt()), GetNextTransactionId(), wLinkId);
        }
        return {};
    }
    if (!path.isEmpty())
    {
        return {};
    }
    if (sItem == DockItem::sCmdIdentifyMe)
    {
        return Builder::BuildDeviceIdentifyMeCmdFramePacket(dwDockId, GetNextTransactionId(), wLinkId);
    }
    if (sItem == Attributes::Item::sCmdRequestHeartbeat)
    {
        return Builder::BuildRequestHeartbeatCmdFramePacket(dwDockId, GetNextTransactionId(), wLinkId);
    }
    if (sItem == DockItem::sCmdStartTimeCodeJam)
    {
        return Builder::BuildStartTimeCodeJamCmdFramePacket(dwDockId, GetNextTransactionId(), wLinkId);
    }
    if (sItem == DockItem::sCmdStopTimeCodeJam)
    {
        return Builder::BuildStopTimeCodeJamCmdFramePacket(dwDockId, GetNextTransactionId(), wLinkId);
    }
    return {};
}

void ChargeDockDevice::SendFrame(const QByteArray& frame)
{
    // An empty frame means the item has no frame, and it is dropped without a log line.
    if (frame.isEmpty())
    {
        return;
    }
    if (!m_pConnector->Write(frame))
    {
        // A failed write is only logged; nothing is retried.
        Utils::LogWarning({s_sFailedToWrite, GetId()});
    }
}

} // namespace VRN::Zarn
