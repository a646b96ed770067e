/*
 * Puts a ZARN charge dock on the network without hardware. It announces itself with discovery
 * datagrams and sends heartbeat frames to a multicast group, both through UDP senders that Init
 * builds from two connectors set up in the constructor. Its state lives in the attribute tree:
 * defaults are set at construction and one nested map per bay at Init. Each heartbeat tick draws
 * the next period and sends the dock frame, then steps each bay's charge simulation and sends that
 * bay's frame. Close stops the timers before it drops the senders.
 */
#include "simulation/ZarnSimulatedChargeDockDevice.h"

#include "core/ChargeDockAttributes.h"
#include "core/SharedChild.h"
#include "core/Utils.h"
#include "devices/serial/FwVersionInfo.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "simulation/SimulatedBayStep.h"

#include <QDateTime>
#include <QHostAddress>

#include <algorithm>
#include <array>

namespace VRN::Zarn
{

namespace
{

using Item = ChargeDockAttributes::Attributes::Item;
using BayItem = ChargeDockAttributes::Attributes::Item::BayItem;
using UdpItem = VRN::UdpConnector::Attributes::Item;
using Payload = ChargeDockDevicePayload::Packet::Payload;

// Where the application's charge-dock support listens.
const QString s_sMulticastGroup = QStringLiteral("239.255.254.253");
// Discovery and heartbeats use separate ports, and each port is both sent to and listened on.
constexpr quint16 s_wDiscoveryPort = 8524;
constexpr quint16 s_wHeartbeatPort = 8525;

// Appended to the dock id to name its two connectors, so the connectors of one dock have distinct
// names.
const QString s_sDiscoverySuffix = QStringLiteral("-discovery");
const QString s_sHeartbeatSuffix = QStringLiteral("-heartbeat");

// The modes a bay can start in, equally likely.
constexpr std::array<quint8, 3> s_xRandomBayModes{SimulatedBayStep::Charge, SimulatedBayStep::Discharge,
                                                   SimulatedBayStep::Storage};

// Written into the first byte of the dock heartbeat.
constexpr quint8 s_byDeviceHeartbeatVersion = 1;
// The draw adds one to its upper bound: 1000 to 2001 ms.
constexpr int s_nShortestHeartbeatPeriod = 1000;
constexpr int s_nLongestHeartbeatPeriodDraw = 2000;
// Each step reports this temperature plus a random offset drawn within the spread either way.
constexpr int s_nBatteryTemperature = 25;
constexpr int s_nBatteryTemperatureSpread = 2;
// Added to a bay's sample count at every heartbeat, whatever period was drawn.
constexpr quint32 s_dwSamplesPerHeartbeat = 70312;

const AttributeItem::ItemViewList_t& DeviceDefaults()
{
    // Built once on first use and reused for every dock. Its bay count of 8 decides how many bays
    // Init creates unless it is changed before Init.
    static const auto s_pZarnSimulatedChargeDockDefaultValues =
        QSharedPointer<const AttributeItem::ItemViewList_t>::create(AttributeItem::ItemViewList_t{
            {Item::sSerialNumber, QString()},
            {Item::sBootloaderVersion, QStringLiteral("99.00.00.00")},
            {DeviceAttributes::Item::sFirmwareVersion, QStringLiteral("99.00.00.00")},
            {Item::sHardwareVersion, QStringLiteral("99.00.00")},
            {Item::sConnectorProtocol, QString()},
            {Item::sSerialPort, QString()},
            {Item::sEthMacAddress, QString()},
            {Item::sBayCount, 8},
            {Item::sPartNumber, QString()},
            {Item::sHasEthernet, true},
            {Item::sName, QStringLiteral("SIMVRN")},
            {Item::sLinkId, 0},
            {Item::sEthIpAddress, QString()},
            {Item::sEthSubnetMask, QString()},
            {Item::sEthGatewayIp, QString()},
            {Item::sDhcpEnabled, false},
            {Item::sCurrent, 0},
            {Item::sHeartbeatCounter, 0},
        });
    return *s_pZarnSimulatedChargeDockDefaultValues;
}

bool HasSetting(const QVariantMap& settings, const QString& sKey)
{
    // A missing key gives an invalid QVariant, which counts as null, so missing settings and
    // explicitly null settings are both treated as absent.
    return !settings.value(sKey).isNull();
}

// The address the datagrams leave from: the one given, else the named interface's, else the
// first address of an interface that is up and running and not link-local, else the first
// address at all.
QString ChooseSenderIp(const QVariantMap& settings)
{
    using Settings = SimulatedChargeDockDevice::Attributes::Settings;
    // An explicit sender address wins even when no interface holds it.
    if (HasSetting(settings, Settings::sSenderIp))
    {
        return settings.value(Settings::sSenderIp).toString();
    }
    if (HasSetting(settings, Settings::sNetworkInterface))
    {
        const QHostAddress address = Utils::GetLocalIpAddress(settings.value(Settings::sNetworkInterface).toString());
        // An interface name with no usable address falls through to the scan.
        if (!address.isNull())
        {
            return address.toString();
        }
    }
    QHostAddress first;
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        const QHostAddress address = Utils::GetLocalIpAddress(networkInterface);
        if (address.isNull())
        {
            continue;
        }
        const auto flags = networkInterface.flags();
        // The first address that is up, running and not link-local ends the scan. Any earlier
        // address is only kept as the fallback, and only the first such one.
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
            !address.isLinkLocal())
        {
            return address.toString();
        }
        if (first.isNull())
        {
            first = address;
        }
    }
    // With no addresses at all, an empty text is returned and the connectors get it as the sender
    // address.
    return first.isNull() ? QString() : first.toString();
}

// Decimal numbers separated by the given text, each taken to 32 bits; missing or invalid parts are 0.
quint32 NumberPart(const QString& sText, const QString& sSeparator, int nIndex)
{
    // Example with separator "-": "12-345" gives 12 at index 0, 345 at index 1 and 0 at index 2. A
    // part that is not a decimal number also gives 0.
    const QStringList parts = sText.split(sSeparator);
    return nIndex < parts.size() ? parts.at(nIndex).toUInt(nullptr, 10) : 0;
}

template <std::size_t N>
std::array<quint8, N> ByteParts(const QString& sText, const QString& sSeparator)
{
    std::array<quint8, N> bytes{};
    for (std::size_t i = 0; i < N; ++i)
    {
        // Each number keeps only its low 8 bits, so a part of 300 becomes 44.
        bytes.at(i) = static_cast<quint8>(NumberPart(sText, sSeparator, static_cast<int>(i)));
    }
    return bytes;
}

template <std::size_t N>
std::array<quint8, N> VersionBytes(const QString& sText)
{
    const FwVersionInfo_t version = FwVersionInfo_t::fromString(sText);
    const std::array<quint32, 4> numbers{version.major, version.minor, version.revision, version.build};
    std::array<quint8, N> bytes{};
    // Takes the first N of major, minor, revision and build, each cut to 8 bits, so N must not
    // exceed 4.
    std::transform(numbers.cbegin(), numbers.cbegin() + N, bytes.begin(),
                   [](quint32 dwNumber) { return static_cast<quint8>(dwNumber); });
    return bytes;
}

// The items of one bay, found once: a heartbeat reads dozens of them.
class BayValues
{
public:
    // The bay map is looked up once here. For a bay that does not exist it stays null, every read
    // gives an invalid value, Number returns 0 and Flag returns false.
    BayValues(const QSharedPointer<DeviceAttributes>& pAttributes, quint8 byBay)
        : m_pBay(pAttributes->GetNestedMapAttributeItem({{Item::sBays, QString::number(byBay)}}))
    {
    }

    QVariant Value(const QString& sItem) const
    {
        const MapAttributeItem::Ptr_t pItem = m_pBay.isNull() ? nullptr : m_pBay->GetMapItem(sItem);
        return pItem.isNull() ? QVariant() : pItem->GetValue();
    }

    quint32 Number(const QString& sItem) const { return Value(sItem).toUInt(); }
    bool Flag(const QString& sItem) const { return Value(sItem).toBool(); }

private:
    NestedMapAttributeItem::Ptr_t m_pBay;
};

quint32 Ipv4(const QVariant& value)
{
    // Text that is not an IPv4 address gives 0.
    return QHostAddress(value.toString()).toIPv4Address();
}

// Each entry names a set bit; numbers above 31 and texts that are no number set nothing.
quint32 ErrorMask(const QVariant& errors)
{
    quint32 dwMask = 0;
    const QStringList entries = errors.toStringList();
    for (const QString& sEntry : entries)
    {
        // Example: entries "0" and "3" give 1 + 8 = 9. "40" fails the bound and sets no bit.
        const uint nBit = sEntry.toUInt(nullptr, 10);
        if (nBit < 32)
        {
            dwMask |= 1u << nBit;
        }
    }
    return dwMask;
}

} // namespace

// A null counter is replaced by a private one. The frame dock id comes from the settings when
// given, otherwise from the numeric id. Both timers are children of this object.
SimulatedChargeDockDevice::SimulatedChargeDockDevice(const QString& sId, const QVariantMap& settings,
                                                     const TransactionCounter::Ptr_t& pTransactionCounter)
    : VRN::SimulatedChargeDockDevice(Attributes::Item::Family::sZarnSimulatedChargeDock, sId),
      m_pTransactionCounter(pTransactionCounter ? pTransactionCounter : TransactionCounter::Ptr_t::create()),
      m_dwFrameDockId(HasSetting(settings, Attributes::Settings::sFrameDockId)
                          ? settings.value(Attributes::Settings::sFrameDockId).toUInt()
                          : GetDockId()),
      m_pDiscoveryConnector(QSharedPointer<UdpConnector>::create(sId + s_sDiscoverySuffix)),
      m_pHeartbeatConnector(QSharedPointer<UdpConnector>::create(sId + s_sHeartbeatSuffix)),
      m_pHeartbeatTimer(new QTimer(this)), m_pDiscoveryTimer(new QTimer(this))
{
    // Defaults go in first because Init later reads the bay count and the heartbeat counter from
    // them.
    GetAttributes()->SetValues(DeviceDefaults());
    // Chosen once, so both connectors send from the same address.
    const QString sSenderIp = ChooseSenderIp(settings);
    LoadConnector(*m_pDiscoveryConnector, s_wDiscoveryPort, sSenderIp, settings);
    AttachSharedChild(m_pDiscoveryConnector, this);
    LoadConnector(*m_pHeartbeatConnector, s_wHeartbeatPort, sSenderIp, settings);
    AttachSharedChild(m_pHeartbeatConnector, this);
    // Only Init starts the timers, so these slots cannot fire before it succeeds.
    connect(m_pHeartbeatTimer, &QTimer::timeout, this, &SimulatedChargeDockDevice::SendHeartbeat);
    connect(m_pDiscoveryTimer, &QTimer::timeout, this, &SimulatedChargeDockDevice::SendDiscovery);
}

SimulatedChargeDockDevice::~SimulatedChargeDockDevice() = default;

void SimulatedChargeDockDevice::LoadConnector(UdpConnector& connector, quint16 wPort, const QString& sSenderIp,
                                              const QVariantMap& settings)
{
    // Each connector sends to and listens on the multicast group at the same port.
    AttributeItem::ItemViewList_t values{
        {UdpItem::sDestinationIp, s_sMulticastGroup}, {UdpItem::sDestinationPort, wPort},
        {UdpItem::sSenderIp, sSenderIp},              {UdpItem::sHasListener, true},
        {UdpItem::sListenPort, wPort},                {UdpItem::sMulticastGroup, s_sMulticastGroup},
    };
    if (HasSetting(settings, Attributes::Settings::sNetworkInterface))
    {
        // The interface is passed on only when the settings name one.
        values.append(
            {UdpItem::sSenderNetworkInterface, settings.value(Attributes::Settings::sNetworkInterface).toString()});
    }
    connector.SetValues(values);
}

bool SimulatedChargeDockDevice::Init()
{
    // The senders are rebuilt at every Init from the connectors' current settings.
    m_pDiscoverySender = std::make_unique<UdpSender>(m_pDiscoveryConnector->GetSenderSettings());
    m_pHeartbeatSender = std::make_unique<UdpSender>(m_pHeartbeatConnector->GetSenderSettings());
    // If either sender has no way out, neither is kept and nothing starts. The controller then
    // closes the device.
    if (!m_pDiscoverySender->HasWay() || !m_pHeartbeatSender->HasWay())
    {
        m_pDiscoverySender.reset();
        m_pHeartbeatSender.reset();
        return false;
    }
    // Bays are created only after both senders are ready, so a refused device gets no bay maps.
    CreateBays();
    m_pDiscoveryTimer->start(s_nDiscoveryPeriod);
    // One discovery goes out at once instead of waiting a full period.
    SendDiscovery();
    // The first heartbeat waits a random period. Drawing it already advances the dock counter.
    m_pHeartbeatTimer->start(GenerateHeartbeatPeriod());
    return true;
}

bool SimulatedChargeDockDevice::IsConnected()
{
    return m_pHeartbeatTimer->isActive();
}

void SimulatedChargeDockDevice::Close()
{
    // The timers stop before the senders are dropped, and both send slots also check for a null
    // sender.
    m_pDiscoveryTimer->stop();
    m_pHeartbeatTimer->stop();
    m_pDiscoverySender.reset();
    m_pHeartbeatSender.reset();
    m_pDiscoveryConnector->Close();
    m_pHeartbeatConnector->Close();
}

Connector::Ptr_t SimulatedChargeDockDevice::GetConnector() const
{
    return m_pHeartbeatConnector;
}

void SimulatedChargeDockDevice::SetConfig(const AttributeItem::ItemViewList_t&)
{
}

void SimulatedChargeDockDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
}

void SimulatedChargeDockDevice::ReadDevicePayload(DevicePayload::Ptr_t)
{
}

int SimulatedChargeDockDevice::GenerateHeartbeatPeriod()
{
    // The dock counter is 16 bits and wraps, so 65535 becomes 0. It advances on every draw, so
    // each period drawn matches one heartbeat.
    const auto wCounter = static_cast<quint16>(GetValue(Item::sHeartbeatCounter).toUInt() + 1);
    GetAttributes()->SetValue(Item::sHeartbeatCounter, wCounter);
    return Utils::Random(s_nShortestHeartbeatPeriod, s_nLongestHeartbeatPeriodDraw);
}

quint8 SimulatedChargeDockDevice::GetBayCount() const
{
    // Only the low 8 bits are kept: a count of 8 gives eight bays, and 256 would give none.
    return static_cast<quint8>(GetValue(Item::sBayCount).toUInt());
}

void SimulatedChargeDockDevice::CreateBays()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // Bay ids run from 0 to the count minus one, the same range the heartbeat loop and BayValues
    // use.
    for (quint8 byBay = 0; byBay < GetBayCount(); ++byBay)
    {
        const QString sBayId = QString::number(byBay);
        ChargeDockAttributes::CreateDefaultBayAttributesMap(GetFamily(), GetId(), sBayId, pAttributes);
        SimulatedBayStep::Bay_t bay;
        // Draws an index into the three start modes.
        bay.byMode = s_xRandomBayModes.at(
            static_cast<std::size_t>(Utils::Random(0, static_cast<int>(s_xRandomBayModes.size()) - 2)));
        bay.nSoc = Utils::Random(10, 60);
        bay.dwStorageSoc = 80;
        bay.dwChargeRate = 100;
        bay.dwDischargeRate = 80;
        // A bay starts in the state a step at no rate gives it.
        const SimulatedBayStep::Result_t start = SimulatedBayStep::Next(bay, 0);
        const AttributeItem::NestedItems_t path{{Item::sBays, sBayId}};
        // The starting values are fixed except the charge level, battery cycles, serial number and
        // hours remaining, which are drawn at random.
        pAttributes->SetValues(
            {
                {path, BayItem::sMode, bay.byMode},
                {path, BayItem::sChargeRate, bay.dwChargeRate},
                {path, BayItem::sDischargeRate, bay.dwDischargeRate},
                {path, BayItem::sStorageSoc, bay.dwStorageSoc},
                {path, BayItem::sCycleTarget, 5},
                {path, BayItem::sHeartbeatLogEnabled, false},
                {path, BayItem::sBayState, start.byBayState},
                {path, BayItem::sChargeStatus, start.byChargeStatus},
                {path, BayItem::sErrors, QStringList()},
                {path, BayItem::sBatterySoc, bay.nSoc},
                {path, BayItem::sBatteryCycles, Utils::Random(0, 50)},
                {path, BayItem::sBatterySerialNumber, Utils::Random(1, 999999)},
                {path, BayItem::sBatteryFullCapacity, 2200},
                {path, BayItem::sBatteryDesignCapacity, 2200},
                {path, BayItem::sBatteryType, 1},
                {path, BayItem::sCyclesCompleted, 0},
                {path, BayItem::sAvgCycleChargeTime, 0},
                {path, BayItem::sAvgCycleDischargeTime, 0},
                {path, BayItem::sHeartbeatCounter, 0},
                {path, BayItem::sHoursRemaining, Utils::Random(1, 24)},
            },
            false);
    }
}

void SimulatedChargeDockDevice::SendDiscovery()
{
    if (m_pDiscoverySender)
    {
        m_pDiscoverySender->Send(BuildDiscoveryPacket());
    }
}

void SimulatedChargeDockDevice::SendHeartbeat()
{
    if (!m_pHeartbeatSender)
    {
        return;
    }
    // The next interval is drawn and the counter bumped before the frame is built, so the frame
    // carries the new count. From the default 0, Init makes it 1 and the first tick makes it 2.
    m_pHeartbeatTimer->setInterval(GenerateHeartbeatPeriod());
    m_pHeartbeatSender->Send(BuildHeartbeatFramePacket());
    // Each bay is stepped just before its own frame, so the frame carries the values just written.
    // Every frame takes the next number from the transaction counter.
    for (quint8 byBay = 0; byBay < GetBayCount(); ++byBay)
    {
        UpdateBaySimulation(byBay);
        m_pHeartbeatSender->Send(BuildBayHeartbeatFramePacket(byBay));
    }
}

void SimulatedChargeDockDevice::UpdateBaySimulation(quint8 byBay)
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    const BayValues values(pAttributes, byBay);
    SimulatedBayStep::Bay_t bay;
    bay.byMode = static_cast<quint8>(values.Number(BayItem::sMode));
    bay.nSoc = values.Value(BayItem::sBatterySoc).toInt();
    bay.dwStorageSoc = values.Number(BayItem::sStorageSoc);
    bay.dwChargeRate = values.Number(BayItem::sChargeRate);
    bay.dwDischargeRate = values.Number(BayItem::sDischargeRate);
    // The rate is drawn anew each step. A charging bay at 98 that draws 3 ends at 100, full, and
    // its completed cycles rise by one.
    const SimulatedBayStep::Result_t step = SimulatedBayStep::Next(bay, Utils::Random(1, 4));
    const quint32 dwCycles = values.Number(BayItem::sCyclesCompleted) + (step.bCycleCompleted ? 1 : 0);
    const quint32 dwSamples = values.Number(BayItem::sSamplesSinceMidnight) + s_dwSamplesPerHeartbeat;
    const AttributeItem::NestedItems_t path{{Item::sBays, QString::number(byBay)}};
    // The step reads and writes through the tree, so a mode or rate set in the tree takes effect
    // at the next step.
    pAttributes->SetValues(
        {
            {path, BayItem::sBatterySoc, step.nSoc},
            {path, BayItem::sBayState, step.byBayState},
            {path, BayItem::sChargeStatus, step.byChargeStatus},
            {path, BayItem::sBatteryVoltage, step.dwVoltage},
            {path, BayItem::sBatteryCurrent, step.nCurrent},
            {path, BayItem::sBatteryTemp,
             s_nBatteryTemperature + Utils::Random(-s_nBatteryTemperatureSpread, s_nBatteryTemperatureSpread)},
            {path, BayItem::sBatteryTimeToFull, step.dwTimeToFull},
            {path, BayItem::sBatteryTimeToEmpty, step.dwTimeToEmpty},
            {path, BayItem::sCyclesCompleted, dwCycles},
            {path, BayItem::sHeartbeatCounter, values.Number(BayItem::sHeartbeatCounter) + 1},
            {path, BayItem::sLastHeartbeat, QDateTime::currentDateTime()},
            {path, BayItem::sSamplesSinceMidnight, dwSamples},
        },
        false);
}

quint32 SimulatedChargeDockDevice::GetDockId() const
{
    bool bOk = false;
    // A non-numeric id gives 0.
    const uint dwId = GetId().toUInt(&bOk, 10);
    return bOk ? dwId : 0;
}

QByteArray SimulatedChargeDockDevice::BuildDiscoveryPacket() const
{
    const QString sPartNumber = GetValue(Item::sPartNumber).toString();
    Payload::Discovery_t discovery;
    discovery.sDescription = s_sExpectedConnectorDescription;
    // Discovery names the dock by its own id, while the heartbeat frames use m_dwFrameDockId,
    // which the settings can set to a different value.
    discovery.dwDockId = GetDockId();
    discovery.dwPartNumberCategory = NumberPart(sPartNumber, VRN::Attributes::sVersionSeparator, 0);
    discovery.dwPartNumberItem = NumberPart(sPartNumber, VRN::Attributes::sVersionSeparator, 1);
    return ChargeDockPacketBuilder::BuildDiscoveryDatagram(discovery);
}

QByteArray SimulatedChargeDockDevice::BuildHeartbeatFramePacket() const
{
    // Frames that carry the dock's own id let docks that share an address stay apart.
    const DeviceHeartbeat_t heartbeat = GetDeviceHeartbeat();
    // The link id keeps only its low 16 bits.
    const auto wLinkId = static_cast<quint16>(GetValue(Item::sLinkId).toUInt());
    return ChargeDockPacketBuilder::BuildHeartbeatFramePacket(&heartbeat, m_dwFrameDockId, m_pTransactionCounter->Next(),
                                                              wLinkId);
}

QByteArray SimulatedChargeDockDevice::BuildBayHeartbeatFramePacket(quint8 byBay) const
{
    const BayHeartbeat_t heartbeat = GetBayHeartbeat(byBay);
    const auto wLinkId = static_cast<quint16>(GetValue(Item::sLinkId).toUInt());
    return ChargeDockPacketBuilder::BuildBayHeartbeatFramePacket(&heartbeat, m_dwFrameDockId, m_pTransactionCounter->Next(),
                                                                 wLinkId);
}

SimulatedChargeDockDevice::DeviceHeartbeat_t SimulatedChargeDockDevice::GetDeviceHeartbeat() const
{
    const QString sPartNumber = GetValue(Item::sPartNumber).toString();
    DeviceHeartbeat_t heartbeat;
    heartbeat.byFirst = s_byDeviceHeartbeatVersion;
    heartbeat.sName = GetValue(Item::sName).toString();
    heartbeat.bHasEthernet = GetValue(Item::sHasEthernet).toBool();
    heartbeat.bDhcpEnabled = GetValue(Item::sDhcpEnabled).toBool();
    // An unset or non-IPv4 address is sent as 0.
    heartbeat.dwIpAddress = Ipv4(GetValue(Item::sEthIpAddress));
    heartbeat.dwGatewayIp = Ipv4(GetValue(Item::sEthGatewayIp));
    heartbeat.dwSubnetMask = Ipv4(GetValue(Item::sEthSubnetMask));
    // A dock writes its MAC address as decimal numbers.
    heartbeat.abyMacAddress = ByteParts<6>(GetValue(Item::sEthMacAddress).toString(), VRN::Attributes::sMacSeparator);
    heartbeat.abyFirmwareVersion = VersionBytes<4>(GetValue(DeviceAttributes::Item::sFirmwareVersion).toString());
    heartbeat.abyBootloaderVersion = VersionBytes<4>(GetValue(Item::sBootloaderVersion).toString());
    heartbeat.abyHardwareVersion = VersionBytes<3>(GetValue(Item::sHardwareVersion).toString());
    heartbeat.byBayCount = GetBayCount();
    heartbeat.dwPartNumberCategory = NumberPart(sPartNumber, VRN::Attributes::sVersionSeparator, 0);
    heartbeat.dwPartNumberItem = NumberPart(sPartNumber, VRN::Attributes::sVersionSeparator, 1);
    heartbeat.nCurrent = GetValue(Item::sCurrent).toInt();
    heartbeat.wHeartbeatCounter = static_cast<quint16>(GetValue(Item::sHeartbeatCounter).toUInt());
    heartbeat.bTimeCodeJamActive = GetValue(Item::sTimeCodeJamActive).toBool();
    return heartbeat;
}

SimulatedChargeDockDevice::BayHeartbeat_t SimulatedChargeDockDevice::GetBayHeartbeat(quint8 byBay) const
{
    const BayValues bay(GetAttributes(), byBay);
    BayHeartbeat_t heartbeat;
    heartbeat.byVersion = ChargeDockDevicePayload::s_byBayHeartbeatVersion;
    heartbeat.byBayIndex = byBay;
    heartbeat.byBayState = static_cast<quint8>(bay.Number(BayItem::sBayState));
    heartbeat.wChargeRate = static_cast<quint16>(bay.Number(BayItem::sChargeRate));
    heartbeat.wDischargeRate = static_cast<quint16>(bay.Number(BayItem::sDischargeRate));
    heartbeat.byMode = static_cast<quint8>(bay.Number(BayItem::sMode));
    heartbeat.byStorageSoc = static_cast<quint8>(bay.Number(BayItem::sStorageSoc));
    heartbeat.wCycleTarget = static_cast<quint16>(bay.Number(BayItem::sCycleTarget));
    heartbeat.dwErrors = ErrorMask(bay.Value(BayItem::sErrors));
    // Narrow fields keep only the low bits, so a cycle count of 70000 becomes 4464 in 16 bits.
    heartbeat.wCyclesCompleted = static_cast<quint16>(bay.Number(BayItem::sCyclesCompleted));
    heartbeat.dwAvgCycleChargeTime = bay.Number(BayItem::sAvgCycleChargeTime);
    heartbeat.dwAvgCycleDischargeTime = bay.Number(BayItem::sAvgCycleDischargeTime);
    // The host does not read the charge status, but a dock sends it in this byte.
    heartbeat.byReserved = static_cast<quint8>(bay.Number(BayItem::sChargeStatus));
    heartbeat.byBatterySoc = static_cast<quint8>(bay.Number(BayItem::sBatterySoc));
    heartbeat.wBatteryVoltage = static_cast<quint16>(bay.Number(BayItem::sBatteryVoltage));
    // Current and temperature are read as signed values, so a discharging bay at rate 80 sends
    // -80.
    heartbeat.nBatteryCurrent = static_cast<qint16>(bay.Value(BayItem::sBatteryCurrent).toInt());
    heartbeat.nBatteryTemp = static_cast<qint16>(bay.Value(BayItem::sBatteryTemp).toInt());
    heartbeat.wBatteryCycles = static_cast<quint16>(bay.Number(BayItem::sBatteryCycles));
    heartbeat.dwBatterySerialNumber = bay.Number(BayItem::sBatterySerialNumber);
    heartbeat.wBatteryFullCapacity = static_cast<quint16>(bay.Number(BayItem::sBatteryFullCapacity));
    heartbeat.wBatteryDesignCapacity = static_cast<quint16>(bay.Number(BayItem::sBatteryDesignCapacity));
    heartbeat.wBatteryTimeToFull = static_cast<quint16>(bay.Number(BayItem::sBatteryTimeToFull));
    heartbeat.wBatteryTimeToEmpty = static_cast<quint16>(bay.Number(BayItem::sBatteryTimeToEmpty));
    heartbeat.wHeartbeatCounter = static_cast<quint16>(bay.Number(BayItem::sHeartbeatCounter));
    heartbeat.bHasRecordingSupport = bay.Flag(BayItem::sHasRecordingSupport);
    heartbeat.bIsJammed = bay.Flag(BayItem::sIsJammed);
    heartbeat.bJammerActive = bay.Flag(BayItem::sJammerActive);
    heartbeat.dwSamplesSinceMidnight = bay.Number(BayItem::sSamplesSinceMidnight);
    heartbeat.dwSampleRate = bay.Number(BayItem::sSampleRate);
    heartbeat.byFrameRate = static_cast<quint8>(bay.Number(BayItem::sFrameRate));
    // User bits are stored as hexadecimal text: "1A" gives 26, and text that does not parse gives
    // 0.
    heartbeat.dwUserBits = bay.Value(BayItem::sUserBits).toString().toUInt(nullptr, 16);
    heartbeat.byAutoForgetWhenIdleHours = static_cast<quint8>(bay.Number(BayItem::sAutoForgetWhenIdleHours));
    heartbeat.byMemoryStatus = static_cast<quint8>(bay.Number(BayItem::sMemoryStatus));
    heartbeat.byHoursRemaining = static_cast<quint8>(bay.Number(BayItem::sHoursRemaining));
    return heartbeat;
}

} // namespace VRN::Zarn
