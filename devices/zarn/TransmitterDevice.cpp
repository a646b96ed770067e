/*
 * A transmitter known only through the frames gateways relay: it has no link of its own, so Init
 * and IsConnected just return true, Close does nothing and its connector is a dummy carrying the
 * id. Each relayed frame refreshes the per-gateway signal list and the best-gateway items; a
 * heartbeat then writes properties, limits, configuration and status and reports them in one
 * AttributesUpdated. Requested settings and commands become frames numbered from the shared
 * transaction counter and leave as TransmitterFrame payloads through DevicePayloadAvailable. A
 * single-shot timer clears the two range flags once no frame has arrived for the range wait, and
 * static builders make the group broadcast and stop payloads the controller emits.
 */
#include "devices/zarn/TransmitterDevice.h"

#include "core/ResolvedItems.h"
#include "core/Utils.h"
#include "devices/zarn/TransmitterHeartbeatValues.h"
#include "devices/zarn/TransmitterPacketBuilder.h"
#include "devices/zarn/TransmitterPacketParser.h"
#include "devices/zarn/ZarnDevicePayload.h"

#include <QDateTime>
#include <QTimer>

namespace VRN::Zarn
{

namespace
{

using Item = TransmitterDevice::Attributes::Item;
using RssiMap = Item::RssiMap;
using SubItem = MapAttributeItem::Item::SubItem;
using ItemView_t = AttributeItem::ItemView_t;
using ItemViewList_t = AttributeItem::ItemViewList_t;
using SubItemView_t = AttributeItem::SubItemView_t;
using NestedItems_t = AttributeItem::NestedItems_t;
using Builder = TransmitterPacketBuilder;
using Payload = TransmitterDevicePayload::Packet::Payload;
using CommandId_e = TransmitterDevicePayload::CommandId_e;
using ProductId_e = TransmitterDevicePayload::ProductId_e;
using UiType_e = TransmitterDevicePayload::UiType_e;

// A heartbeat counter this far below the last one is taken for a restarted or wrapped count.
constexpr int s_nStaleCounterSpan = 2;
// The starting best signal: an entry wins only when strictly stronger, so entries at -128 never
// name a best gateway and a list with none better leaves an empty gateway id and channel 0.
constexpr int s_nLowestRssi = -128;
constexpr int s_nNameLength = 16;
// Used when the gateway's relay names no RF channel.
constexpr quint8 s_byDefaultRfChannel = 0;
// Frames the host builds name no sender.
constexpr quint16 s_wHostSourceId = 0;
// Group broadcasts and stop requests name this source id instead of a transmitter's.
const QString s_sBroadcastSourceId = QStringLiteral("0");

// Items the device cannot change, taken from each heartbeat; each name is matched to its heartbeat
// value by HeartbeatPositions, so this order need not follow the heartbeat's.
const QStringList& PropertyItems()
{
    static const QStringList s_Items{
        Item::sProductId,
        Item::sHardwareFeatures,
        Item::sRfModemPowerInner,
        Item::sRfModemPowerOuter,
        Item::sLedEnable,
        Item::sFrequencyMin,
        Item::sFrequencyMax,
        Item::sFrequencyStep,
        Item::sPaPowerCount,
        Item::sPaPowerLevel1,
        Item::sPaPowerLevel2,
        Item::sPaPowerLevel3,
        Item::sPaPowerLevel4,
        Item::sPaPowerLevel5,
        Item::sCompandingTableAvailable,
        Item::sCompandingTableSelected,
        Item::sUiType,
        Item::sBatteryDesignedCapacity,
        Item::sFirmwareVersion,
        Item::sFirmwareSideVersion,
        Item::sHardwareVersion,
        Item::sLowFreqRolloffAvailable,
        Item::sStatLedBrightnessSupported,
        Item::sAudioLedsSupported,
        Item::sAuxButtonAvailable,
        Item::sAuxButtonType,
        Item::sHasRecorder,
        Item::sTimeCodeJammersAvailable,
    };
    return s_Items;
}

// "linkId" comes from the frame, not from the record; the frequency-allocation items only where
// the record carries them.
const QStringList& ConfigItems()
{
    // Settings a heartbeat reports; an item missing from the heartbeat's names gets an empty value
    // from Pick.
    static const QStringList s_Items{
        Item::sName,
        Item::sSleepWakeInterval,
        Item::sSleepWakeDuration,
        Item::sPaPowerSelected,
        Item::sFrequency,
        Item::sRfModemChannel,
        Item::sPowerMode,
        Item::sMuteMode,
        Item::sGroupMask,
        Item::sAudioMicGain,
        Item::sLinkId,
        Item::sCompandingTableSelected,
        Item::sLowFreqRolloffSelected,
        Item::sOnOffButtonMode,
        Item::sHeartbeatLedEnabled,
        Item::sStatLedBrightness,
        Item::sAudioLedsMode,
        Item::sAuxButtonMode,
        Item::sAuxLedsEnabled,
        Item::sCachedUiFeatureMask,
        Item::sRecordingMode,
        Item::sFrameRate,
        Item::sSamplesSinceMidnight,
        Item::sTimeCodeUserBits,
        Item::sTimeCodeAutoForgetWhenIdle,
        Item::sActiveJammers,
        Item::sFrequencyAllocGroupId,
        Item::sCachedFrequencyAllocFeatureMask,
        Item::sFrequencyAllocLicenceExemptOnly,
    };
    return s_Items;
}

// "lastHeartbeat" and the two range flags come from the arrival, not from the record.
const QStringList& StatusItems()
{
    // Live state refreshed by each accepted heartbeat.
    static const QStringList s_Items{
        Item::sBatteryVoltage,
        Item::sChargeState,
        Item::sStatusLock,
        Item::sEncryptionEnabled,
        Item::sResetCode,
        Item::sHeartbeatCounter,
        Item::sMcuTemperature,
        Item::sFaultCounter,
        Item::sBatteryStateOfCharge,
        Item::sBatteryAverageCurrent,
        Item::sBatteryTemperature,
        Item::sBatteryAveragePower,
        Item::sBatteryFullAvailableCapacity,
        Item::sBatteryRemainingCapacity,
        Item::sLastHeartbeat,
        Item::sInControlRange,
        Item::sInMonitorRange,
        Item::sSampleRate,
        Item::sRecordingHoursRemaining,
        Item::sIsJammed,
        Item::sMemoryStatus,
        Item::sRecordingDuration,
        Item::sRecordingDurationDisplay,
        Item::sTimeCodeDisplay,
    };
    return s_Items;
}

// The items sent as one configuration-set property each.
const QStringList& ConfigSetItems()
{
    // SendSetConfigToGateway checks this list first, so an item here never reaches the mask or
    // mode branches.
    static const QStringList s_Items{
        Item::sName,
        Item::sSleepWakeInterval,
        Item::sSleepWakeDuration,
        Item::sPaPowerSelected,
        Item::sRfModemChannel,
        Item::sAudioMicGain,
        Item::sGroupMask,
        Item::sDebugFunction,
        Item::sFrequency,
        Item::sCompandingTableSelected,
        Item::sFrequencyAllocGroupId,
        Item::sLowFreqRolloffSelected,
        Item::sRecordingMode,
        Item::sFrameRate,
        Item::sSamplesSinceMidnight,
        Item::sTimeCodeUserBits,
        Item::sTimeCodeAutoForgetWhenIdle,
        Item::sActiveJammers,
    };
    return s_Items;
}

// The six settings packed into the UI feature mask, in the order the mask builder takes them.
const QStringList& UiFeatureItems()
{
    static const QStringList s_Items{
        Item::sOnOffButtonMode, Item::sHeartbeatLedEnabled, Item::sStatLedBrightness,
        Item::sAudioLedsMode,   Item::sAuxButtonMode,       Item::sAuxLedsEnabled,
    };
    return s_Items;
}

// The limits every heartbeat sets, in the order UpdateConfigConstraints gives them.
const QStringList& ConstraintItems()
{
    // One entry per limit: frequency three times for minimum, maximum and step, mic gain twice for
    // minimum and maximum.
    static const QStringList s_Items{
        Item::sName,     Item::sPaPowerSelected,         Item::sFrequency,
        Item::sFrequency, Item::sFrequency,              Item::sCompandingTableSelected,
        Item::sLowFreqRolloffSelected, Item::sAudioMicGain, Item::sAudioMicGain,
    };
    return s_Items;
}

// The limits that never change, set with the first heartbeat.
const QList<SubItemView_t>& FixedConstraints()
{
    // The sleep-wake duration gets 50 as both minimum and maximum, so 50 is its only value; the
    // power, companding and roll-off selections get only a minimum here, their maximum coming with
    // each heartbeat.
    static const QList<SubItemView_t> s_Views{
        {Item::sSleepWakeInterval, SubItem::sValueMin, 1000},
        {Item::sSleepWakeInterval, SubItem::sValueMax, 10000},
        {Item::sSleepWakeDuration, SubItem::sValueMin, 50},
        {Item::sSleepWakeDuration, SubItem::sValueMax, 50},
        {Item::sRfModemChannel, SubItem::sValueMin, 0},
        {Item::sRfModemChannel, SubItem::sValueMax, 15},
        {Item::sPowerMode, SubItem::sValueMin, 0},
        {Item::sPowerMode, SubItem::sValueMax, 4},
        {Item::sMuteMode, SubItem::sValueMin, 0},
        {Item::sMuteMode, SubItem::sValueMax, 1},
        {Item::sPaPowerSelected, SubItem::sValueMin, 0},
        {Item::sCompandingTableSelected, SubItem::sValueMin, 0},
        {Item::sLowFreqRolloffSelected, SubItem::sValueMin, 0},
    };
    return s_Views;
}

QStringList ItemsOf(const QList<SubItemView_t>& views)
{
    // Names in the views' order with repeats kept, so each name lines up with the view it came
    // from.
    QStringList items;
    for (const SubItemView_t& view : views)
    {
        items.append(view.sItem);
    }
    return items;
}

// Where each listed item sits among a heartbeat's values; -1 for the items the device fills in
// itself.
QList<qsizetype> HeartbeatPositions(const QStringList& items)
{
    QList<qsizetype> positions;
    for (const QString& sItem : items)
    {
        // indexOf gives -1 for a name the heartbeat does not carry.
        positions.append(TransmitterHeartbeatValues::ItemNames().indexOf(sItem));
    }
    return positions;
}

// The heartbeat's values of the listed items, by their positions; the device's own items empty.
ResolvedItems::Values_t Pick(const QList<qsizetype>& positions, const TransmitterHeartbeatValues::Values_t& values)
{
    ResolvedItems::Values_t picked;
    picked.reserve(positions.size());
    for (const qsizetype nPosition : positions)
    {
        // Positions come from ItemNames, so values must hold an entry for each of those names.
        picked.append(nPosition < 0 ? std::nullopt : values.at(nPosition));
    }
    return picked;
}

bool IsProduct(quint8 byProductId, std::initializer_list<ProductId_e> products)
{
    // Compares the raw byte with each listed product; an empty list matches nothing.
    return std::any_of(products.begin(), products.end(),
                       [byProductId](ProductId_e product) { return byProductId == static_cast<quint8>(product); });
}

} // namespace

// Each group of items a heartbeat writes, in the order the heartbeat's update lists them.
struct TransmitterDevice::HeartbeatItems_t
{
    // Each group is resolved against the attribute tree once, so heartbeats write by position
    // instead of looking up paths; a default heartbeat only supplies the names of the version
    // sub-items.
    explicit HeartbeatItems_t(const QSharedPointer<VRN::Attributes>& pTree)
        : properties(pTree, {}, QStringList{Item::sIsSecured} + PropertyItems()),
          versions(pTree, {}, ItemsOf(TransmitterHeartbeatValues::SubItemValues(Heartbeat_t()))),
          fixedConstraints(pTree, {}, ItemsOf(FixedConstraints())),
          constraints(pTree, {}, ConstraintItems()),
          config(pTree, {}, ConfigItems()),
          status(pTree, {}, StatusItems()),
          maxRssi(pTree, {}, {Item::sMaxRssi, Item::sMaxRssiGatewayId, Item::sMaxRssiGatewayRfChannel}),
          propertyPositions(HeartbeatPositions(properties.GetNames())),
          configPositions(HeartbeatPositions(config.GetNames())),
          statusPositions(HeartbeatPositions(status.GetNames()))
    {
    }

    // The position of an item the device fills in itself.
    static qsizetype Own(const ResolvedItems& items, const QString& sItem) { return items.GetNames().indexOf(sItem); }

    ResolvedItems properties;
    ResolvedItems versions;
    ResolvedItems fixedConstraints;
    ResolvedItems constraints;
    ResolvedItems config;
    ResolvedItems status;
    ResolvedItems maxRssi;
    const QList<qsizetype> propertyPositions;
    const QList<qsizetype> configPositions;
    const QList<qsizetype> statusPositions;
    // These positions are declared after the groups they search, since members are initialised in
    // declaration order; each name searched for is in its group's list, so none of them is -1.
    const qsizetype nSecured = Own(properties, Item::sIsSecured);
    const qsizetype nLinkId = Own(config, Item::sLinkId);
    const qsizetype nLastHeartbeat = Own(status, Item::sLastHeartbeat);
    const qsizetype nInControlRange = Own(status, Item::sInControlRange);
    const qsizetype nInMonitorRange = Own(status, Item::sInMonitorRange);
};

// The device keeps a new dummy connector with the given one's id; a null connector gives an empty
// id, and a null counter gives a private one ending at s_wLastTransactionId. The heartbeat items
// come last, resolved against the tree the base class built.
TransmitterDevice::TransmitterDevice(const QSharedPointer<DummyConnector>& pConnector, const Timeouts_t& timeouts,
                                     const TransactionCounter::Ptr_t& pTransactionCounter)
    : Device(TransmitterDeviceAttributes::GetDefaultAttributesMap(Attributes::Item::Family::sZarnTransmitter),
             pConnector ? pConnector->GetId() : QString()),
      m_pConnector(QSharedPointer<DummyConnector>::create(pConnector ? pConnector->GetId() : QString())),
      m_Timeouts(timeouts),
      m_pTransactionCounter(pTransactionCounter ? pTransactionCounter
                                                : TransactionCounter::Ptr_t::create(s_wLastTransactionId)),
      m_wLastHeartbeatCounter(0),
      m_pInRangeTimer(new QTimer(this)),
      m_pHeartbeatItems(std::make_unique<HeartbeatItems_t>(GetAttributes()))
{
    // The timer is the device's child so that it follows the device to the controller's thread;
    // the shared pointer deletes it before the device's children are deleted.
    m_pInRangeTimer->setSingleShot(true);
    // The timer decides whether the transmitter is still in range: a coarse timer may end it 5 %
    // early.
    m_pInRangeTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pInRangeTimer.data(), &QTimer::timeout, this, &TransmitterDevice::OnOutOfRange);
    // Requests made on this tree are timed with the configured request wait.
    GetAttributes()->SetRequestTimeout(m_Timeouts.dwRequest);
}

// Default waits and a counter of the device's own.
TransmitterDevice::TransmitterDevice(const QSharedPointer<DummyConnector>& pConnector)
    : TransmitterDevice(pConnector, Timeouts_t())
{
}

TransmitterDevice::~TransmitterDevice() = default;

bool TransmitterDevice::Init()
{
    // No link is opened: frames arrive and leave through the gateways.
    return true;
}

bool TransmitterDevice::IsConnected()
{
    // Always true; whether the transmitter can be heard is shown by the two range flags instead.
    return true;
}

void TransmitterDevice::Close()
{
}

Connector::Ptr_t TransmitterDevice::GetConnector() const
{
    return m_pConnector;
}

quint16 TransmitterDevice::GetNextTransactionId() const
{
    // Shared with every device given the same counter, so their frames draw from one sequence.
    return m_pTransactionCounter->Next();
}

bool TransmitterDevice::IsBroadcastGroupId(quint16 wId)
{
    return TransmitterDevicePayload::IsBroadcastGroupId(wId);
}

quint16 TransmitterDevice::ToTransmitterId(const QString& sId)
{
    bool bOk = false;
    const uint uId = sId.toUInt(&bOk);
    // An id that is not a decimal number gives 0.
    return bOk ? static_cast<quint16>(uId) : 0;
}

// ---- Relayed frames -------------------------------------------------------------------------

void TransmitterDevice::ReadDevicePayload(DevicePayload::Ptr_t pPayload)
{
    if (pPayload.isNull())
    {
        return;
    }
    if (pPayload->type != Zarn::DevicePayload::RelayedTransmitterFrame)
    {
        // Payloads of other types are logged and dropped.
        Utils::LogDebug({s_sCannotHandlePayloadType, QString::number(pPayload->type), GetId()});
        return;
    }
    QString sGatewayId;
    qint8 nRssi = 0;
    QByteArray frame;
    // Splits the gateway's wrapper into the gateway id, the signal it measured and the
    // transmitter's frame.
    if (!TransmitterPacketParser::ParseGatewayRelayPayload(pPayload, sGatewayId, nRssi, frame))
    {
        Utils::LogDebug({s_sInvalidRelayPacket, GetId()});
        return;
    }
    const QVariant rfChannel = pPayload->settings.value(Zarn::DevicePayload::Settings::sRfChannel);
    // The signal is recorded before the frame is parsed, so a frame that fails to parse still
    // keeps the gateway's entry fresh.
    UpdateRssi(sGatewayId, nRssi, rfChannel.isValid() ? static_cast<quint8>(rfChannel.toUInt()) : s_byDefaultRfChannel);

    CommandId_e command = CommandId_e::None;
    quint16 wTransactionId = 0;
    quint16 wLinkId = 0;
    bool bSecured = false;
    QByteArray payload;
    if (!TransmitterPacketParser::ParseFramePacket(frame, command, wTransactionId, wLinkId, bSecured, payload))
    {
        Utils::LogDebug({s_sInvalidFramePacket, GetId()});
        return;
    }
    // Only heartbeats are read; other commands are dropped without a log.
    if (command == CommandId_e::Heartbeat)
    {
        ParseHeartbeatPayload(payload, wLinkId, bSecured);
    }
}

void TransmitterDevice::UpdateRssi(const QString& sGatewayId, qint8 nRssi, quint8 byRfChannel)
{
    // Ages are measured in UTC: a local date-time looks the time zone up again at every comparison.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The list of every gateway heard, one nested map per gateway id.
    const MapListAttributeItem::Ptr_t pList = GetAttributes()->GetMapList(Item::sRssiList);
    const MapListAttributeItem::NestedMapPtr_t pGatewayEntry = RssiEntry(*pList, sGatewayId);
    if (!pGatewayEntry.isNull())
    {
        // A failed entry creation skips the write but the best gateway is still worked out from
        // the rest.
        WriteRssiEntry(*pGatewayEntry, {nRssi, now, byRfChannel});
    }

    // Example: with a range wait of 3000 ms, an entry last written 3500 ms ago is dropped and
    // cannot be the best gateway.
    const qint64 nMaxAge = m_Timeouts.dwRange;
    int nBestRssi = s_nLowestRssi;
    QString sBestGatewayId;
    uint uBestRfChannel = 0;
    QStringList expired;
    for (const MapListAttributeItem::NestedMapPtr_t& pEntry : pList->GetMapListIterator())
    {
        const QDateTime timestamp = pEntry->GetMapItem(RssiMap::sTimestamp)->GetValue().toDateTime();
        if (timestamp.msecsTo(now) > nMaxAge)
        {
            expired.append(pEntry->GetId());
            continue;
        }
        const int nEntryRssi = pEntry->GetMapItem(RssiMap::sRssi)->GetValue().toInt();
        // Strictly greater, so of two equal signals the one met first in the list stays the best.
        if (nEntryRssi > nBestRssi)
        {
            nBestRssi = nEntryRssi;
            sBestGatewayId = pEntry->GetId();
            uBestRfChannel = pEntry->GetMapItem(RssiMap::sRfChannel)->GetValue().toUInt();
        }
    }
    // Removed after the walk, so the list is not changed while it is iterated.
    for (const QString& sId : expired)
    {
        pList->RemoveNestedMap(sId);
    }
    // Values in the order maxRssi was built with: signal, gateway id, RF channel; only changed
    // items come back, and AttributesUpdated is emitted just when there are some.
    const ItemViewList_t changed = m_pHeartbeatItems->maxRssi.SetValues({nBestRssi, sBestGatewayId, uBestRfChannel});
    if (!changed.isEmpty())
    {
        Q_EMIT GetAttributes()->AttributesUpdated(GetAttributes()->GetId(), changed);
    }
}

// The gateway's entry of "rssiList", made with its first relay.
MapListAttributeItem::NestedMapPtr_t TransmitterDevice::RssiEntry(const MapListAttributeItem& list,
                                                                  const QString& sGatewayId)
{
    const MapListAttributeItem::NestedMapPtr_t pEntry = list.GetNestedMap(sGatewayId);
    if (!pEntry.isNull())
    {
        return pEntry;
    }
    const NestedItems_t path{{Item::sRssiList, sGatewayId}};
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // Adding the three status items under the gateway's path makes its nested map, which is then
    // looked up again.
    pAttributes->AddStatus(path, RssiMap::sRssi, AttributeItem::SignedInteger);
    pAttributes->AddStatus(path, RssiMap::sTimestamp, AttributeItem::Variant);
    pAttributes->AddStatus(path, RssiMap::sRfChannel, AttributeItem::UnsignedInteger);
    return list.GetNestedMap(sGatewayId);
}

// A gateway relays every frame: its entry is written in place, without looking the path up.
void TransmitterDevice::WriteRssiEntry(const NestedMapAttributeItem& entry, const QVariantList& values)
{
    // The values must come in this order; an item missing from the entry is skipped, and no update
    // signal is sent from here.
    static const QStringList s_Names{RssiMap::sRssi, RssiMap::sTimestamp, RssiMap::sRfChannel};
    for (qsizetype i = 0; i < s_Names.size(); ++i)
    {
        const MapAttributeItem::Ptr_t pItem = entry.GetMapItem(s_Names.at(i));
        bool bChanged = false;
        if (!pItem.isNull())
        {
            pItem->SetValue(values.at(i), false, bChanged);
        }
    }
}

// ---- Heartbeats -----------------------------------------------------------------------------

void TransmitterDevice::ParseHeartbeatPayload(const QByteArray& payload, quint16 wLinkId, bool bSecured)
{
    Heartbeat_t heartbeat;
    if (!Payload::DecodeHeartbeat(payload, heartbeat))
    {
        // The first byte is logged as the product id; an empty payload logs 0.
        const quint8 byProductId = payload.isEmpty() ? 0 : static_cast<quint8>(payload.at(0));
        Utils::LogDebug({s_sUnsupportedProduct, GetId(), QString::number(byProductId)});
        return;
    }
    // Before the counter check, so a repeated heartbeat still proves the transmitter is in range.
    KeepInRange();
    if (!AcceptsHeartbeatCounter(heartbeat.wHeartbeatCounter))
    {
        return;
    }
    // Stored only once accepted, so rejected repeats never move the mark.
    m_wLastHeartbeatCounter = heartbeat.wHeartbeatCounter;

    const HeartbeatValues_t values = TransmitterHeartbeatValues::Values(heartbeat);
    // Properties go first: the limits below read the power count and frequency range they have
    // just written.
    ItemViewList_t changed = UpdateProperties(heartbeat, values, bSecured);
    changed += UpdateConfigConstraints(heartbeat.byProductId);
    changed += UpdateConfig(values, wLinkId);
    changed += UpdateStatus(values);
    // The whole signal list goes with every heartbeat, since UpdateRssi reports only the
    // best-gateway items.
    changed.append(ItemView_t(Item::sRssiList, GetAttributes()->GetMapList(Item::sRssiList)->Convert()));
    Q_EMIT AttributesUpdated(GetFamily(), GetId(), changed);
}

bool TransmitterDevice::AcceptsHeartbeatCounter(quint16 wCounter) const
{
    // The same heartbeat heard through another gateway, or a late one, repeats or trails the last
    // counter by a little; a counter far below it means the transmitter restarted or wrapped.
    const int nLast = m_wLastHeartbeatCounter;
    const int nCounter = wCounter;
    // Example: after 100, 101 is taken, 100, 99 and 98 are dropped, and 97, which is 3 below, is
    // taken; after 65535, 0 is taken as it is 65535 below.
    return nLast < nCounter || nLast - nCounter > s_nStaleCounterSpan;
}

AttributeItem::ItemViewList_t TransmitterDevice::UpdateProperties(const Heartbeat_t& heartbeat,
                                                                  const HeartbeatValues_t& values, bool bSecured)
{
    HeartbeatItems_t& items = *m_pHeartbeatItems;
    ResolvedItems::Values_t propertyValues = Pick(items.propertyPositions, values);
    // The secured flag comes from the frame header, not from the heartbeat's values.
    propertyValues[items.nSecured] = bSecured;
    ItemViewList_t changed = items.properties.SetValues(propertyValues);
    // Versions are written as sub-items rather than values.
    changed += items.versions.SetSubItemValues(TransmitterHeartbeatValues::SubItemValues(heartbeat));
    return changed;
}

AttributeItem::ItemViewList_t TransmitterDevice::UpdateConfigConstraints(quint8 byProductId)
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    ItemViewList_t changed;
    // A missing mute-mode minimum means the fixed limits were never written, so they are written
    // once.
    if (pAttributes->GetSubItemValue(Item::sMuteMode, SubItem::sValueMin).isNull())
    {
        changed += m_pHeartbeatItems->fixedConstraints.SetSubItemValues(FixedConstraints());
    }
    // A limit of 0 would also cut the name such a transmitter reports to nothing; its name
    // cannot be set anyway, as no frame carries it.
    const bool bHasName =
        IsProduct(byProductId, {ProductId_e::Compact, ProductId_e::Full, ProductId_e::FullWithFrequencyAlloc});
    QVariant micGainMin;
    QVariant micGainMax;
    // Compact transmitters take mic gains 0 to 63, full ones -12 to 21; any other product leaves
    // both limits empty.
    if (IsProduct(byProductId, {ProductId_e::Compact}))
    {
        micGainMin = 0;
        micGainMax = 63;
    }
    else if (IsProduct(byProductId, {ProductId_e::Full, ProductId_e::FullWithFrequencyAlloc}))
    {
        micGainMin = -12;
        micGainMax = 21;
    }
    // In the order of ConstraintItems().
    const QList<SubItemView_t> views{
        {Item::sName, SubItem::sLengthMax, bHasName ? QVariant(s_nNameLength) : QVariant()},
        {Item::sPaPowerSelected, SubItem::sValueMax, pAttributes->GetValue(Item::sPaPowerCount)},
        {Item::sFrequency, SubItem::sValueMin, pAttributes->GetValue(Item::sFrequencyMin)},
        {Item::sFrequency, SubItem::sValueMax, pAttributes->GetValue(Item::sFrequencyMax)},
        {Item::sFrequency, SubItem::sValueStep, pAttributes->GetValue(Item::sFrequencyStep)},
        {Item::sCompandingTableSelected, SubItem::sValueMax, 255},
        {Item::sLowFreqRolloffSelected, SubItem::sValueMax, 255},
        {Item::sAudioMicGain, SubItem::sValueMin, micGainMin},
        {Item::sAudioMicGain, SubItem::sValueMax, micGainMax},
    };
    // Joined to any fixed limits written above, so one list reports both.
    changed += m_pHeartbeatItems->constraints.SetSubItemValues(views);
    return changed;
}

AttributeItem::ItemViewList_t TransmitterDevice::UpdateConfig(const HeartbeatValues_t& values, quint16 wLinkId)
{
    HeartbeatItems_t& items = *m_pHeartbeatItems;
    ResolvedItems::Values_t configValues = Pick(items.configPositions, values);
    configValues[items.nLinkId] = wLinkId;
    return items.config.SetValues(configValues);
}

AttributeItem::ItemViewList_t TransmitterDevice::UpdateStatus(const HeartbeatValues_t& values)
{
    HeartbeatItems_t& items = *m_pHeartbeatItems;
    ResolvedItems::Values_t statusValues = Pick(items.statusPositions, values);
    // Each accepted heartbeat stamps the UTC time and sets both range flags, which only
    // OnOutOfRange clears.
    statusValues[items.nLastHeartbeat] = QDateTime::currentDateTimeUtc();
    statusValues[items.nInControlRange] = true;
    statusValues[items.nInMonitorRange] = true;
    return items.status.SetValues(statusValues);
}

// Every relay of every gateway counts: the time is noted, and the timer, armed once, checks it
// when it ends, instead of being restarted with each frame.
void TransmitterDevice::KeepInRange()
{
    m_LastHeard.start();
    if (!m_pInRangeTimer->isActive())
    {
        // The range wait is cast to int, the type QTimer takes.
        m_pInRangeTimer->start(static_cast<int>(m_Timeouts.dwRange));
    }
}

void TransmitterDevice::OnOutOfRange()
{
    // Example: with a range wait of 5000 ms and the last frame 3200 ms ago, the timer is rearmed
    // for 1800 ms; at 5000 ms or more the flags are cleared.
    const qint64 nRemainingMs = static_cast<qint64>(m_Timeouts.dwRange) - m_LastHeard.elapsed();
    if (nRemainingMs > 0)
    {
        m_pInRangeTimer->start(static_cast<int>(nRemainingMs));
        return;
    }
    // Relays alone never set the flags back; only an accepted heartbeat does.
    GetAttributes()->SetValue(Item::sInControlRange, false);
    GetAttributes()->SetValue(Item::sInMonitorRange, false);
}

// ---- Configuration --------------------------------------------------------------------------

quint16 TransmitterDevice::GetSessionLinkId(const ItemViewList_t& itemViewList)
{
    // 0 when the list names no session link id.
    return static_cast<quint16>(ItemView_t::GetValue(itemViewList, Item::sSessionLinkId, 0).toUInt());
}

TransmitterDevice::FrameTarget_t TransmitterDevice::GetFrameTarget() const
{
    FrameTarget_t target;
    // Product and secured flag are the last ones a heartbeat reported; the destination is this
    // device's numeric id.
    target.byProductId = static_cast<quint8>(GetValue(Item::sProductId).toUInt());
    target.wDestinationId = ToTransmitterId(GetId());
    target.bSecured = GetValue(Item::sIsSecured).toBool();
    return target;
}

void TransmitterDevice::SetConfig(const ItemViewList_t& itemViewList)
{
    // The session link id is read once and applied to every item; it is not itself a setting.
    const quint16 wLinkId = GetSessionLinkId(itemViewList);
    for (const ItemView_t& view : itemViewList)
    {
        if (view.sItem != Item::sSessionLinkId)
        {
            SetConfig(view.nestedItems, view.sItem, view.value, wLinkId);
        }
    }
}

void TransmitterDevice::SetConfig(const NestedItems_t& path, const QString& sItem, const QVariant& value,
                                  quint16 wLinkId)
{
    if (!path.isEmpty())
    {
        // Nested paths are refused for transmitter settings.
        Utils::LogWarning({s_sNestedConfig, GetId()});
        return;
    }
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    bool bChanged = false;
    // A frame goes out only when the requested value changes, so asking twice for the same value
    // sends one frame; the stored requested value is what is sent.
    pAttributes->SetRequestedValue(sItem, value, bChanged);
    if (bChanged)
    {
        SendSetConfigToGateway(sItem, pAttributes->GetRequestedValue(sItem), wLinkId);
    }
}

void TransmitterDevice::SendSetConfigToGateway(const QString& sItem, const QVariant& value, quint16 wLinkId)
{
    const FrameTarget_t target = GetFrameTarget();
    // Checked in this order; an item in no branch is logged and sends nothing.
    if (ConfigSetItems().contains(sItem))
    {
        SendConfigFrame(sItem, Builder::BuildConfigSetFramePacket(sItem, value, target.byProductId, s_wHostSourceId,
                                                                  target.wDestinationId, GetNextTransactionId(),
                                                                  wLinkId, target.bSecured));
    }
    else if (UiFeatureItems().contains(sItem))
    {
        SendUiFeatureMask(sItem, value, target, wLinkId);
    }
    else if (sItem == Item::sFrequencyAllocLicenceExemptOnly)
    {
        SendFrequencyAllocMask(sItem, value, target, wLinkId);
    }
    else if (sItem == Item::sLinkId)
    {
        // The link-id frame carries the RF channel of the strongest gateway heard.
        SendConfigFrame(sItem, Builder::BuildLinkIdSetFramePacket(value, GetValue(Item::sMaxRssiGatewayRfChannel),
                                                                  s_wHostSourceId, target.wDestinationId,
                                                                  GetNextTransactionId(), wLinkId, target.bSecured));
    }
    else if (sItem == Item::sPowerMode)
    {
        SendConfigFrame(sItem, Builder::BuildPowerModeSetFramePacket(value, s_wHostSourceId, target.wDestinationId,
                                                                     GetNextTransactionId(), wLinkId,
                                                                     target.bSecured));
    }
    else if (sItem == Item::sMuteMode)
    {
        SendConfigFrame(sItem, Builder::BuildMuteModeSetFramePacket(value, s_wHostSourceId, target.wDestinationId,
                                                                    GetNextTransactionId(), wLinkId,
                                                                    target.bSecured));
    }
    else
    {
        Utils::LogDebug({s_sCannotUpdateValue, sItem, GetId()});
    }
}

void TransmitterDevice::SendUiFeatureMask(const QString& sItem, const QVariant& value, const FrameTarget_t& target,
                                          quint16 wLinkId)
{
    QVariantList settings;
    for (const QString& sUiItem : UiFeatureItems())
    {
        // The mask holds all six settings: the one requested comes from the request, the rest from
        // their current values.
        settings.append(sUiItem == sItem ? value : GetValue(sUiItem));
    }
    quint32 dwMask = 0;
    // Without a mask the transmitter reported, there is nothing to write the settings into yet.
    if (!Payload::BuildUiConfigFeatureMask(static_cast<UiType_e>(GetValue(Item::sUiType).toUInt()),
                                           GetValue(Item::sCachedUiFeatureMask), settings.at(0), settings.at(1),
                                           settings.at(2), settings.at(3), settings.at(4), settings.at(5), dwMask))
    {
        return;
    }
    if (SendConfigFrame(sItem, Builder::BuildConfigSetFramePacket(Item::sUiFeatureBitmask, dwMask, target.byProductId,
                                                                  s_wHostSourceId, target.wDestinationId,
                                                                  GetNextTransactionId(), wLinkId, target.bSecured)))
    {
        // The cached mask is updated as soon as the frame is sent, so the next change builds on
        // it.
        GetAttributes()->SetValue(Item::sCachedUiFeatureMask, dwMask);
    }
}

void TransmitterDevice::SendFrequencyAllocMask(const QString& sItem, const QVariant& value, const FrameTarget_t& target,
                                               quint16 wLinkId)
{
    quint8 byMask = 0;
    if (!Payload::BuildFrequencyAllocFeatureMask(GetValue(Item::sCachedFrequencyAllocFeatureMask), value, byMask))
    {
        // A refused mask is logged and no frame goes out.
        Utils::LogDebug({s_sCannotUpdateValue, sItem, GetId()});
        return;
    }
    if (SendConfigFrame(sItem, Builder::BuildConfigSetFramePacket(Item::sFrequencyAllocFeatureMask, byMask,
                                                                  target.byProductId, s_wHostSourceId,
                                                                  target.wDestinationId, GetNextTransactionId(),
                                                                  wLinkId, target.bSecured)))
    {
        // Cached on sending, like the UI mask.
        GetAttributes()->SetValue(Item::sCachedFrequencyAllocFeatureMask, byMask);
    }
}

bool TransmitterDevice::SendConfigFrame(const QString& sItem, const QByteArray& frame)
{
    // An empty frame means the builder refused the item or its value.
    if (frame.isEmpty())
    {
        Utils::LogDebug({s_sCannotUpdateValue, sItem, GetId()});
        // The request is failed at once instead of waiting for its timeout.
        FailRequest(sItem);
        return false;
    }
    // Sending cannot fail here, so true means only that a frame was built.
    SendToGateway(frame);
    return true;
}

void TransmitterDevice::FailRequest(const QString& sItem)
{
    // Only top-level items can be failed; an unknown item is ignored.
    const MapAttributeItem::Ptr_t pItem = GetAttributes()->GetMapAttributeItem({}, sItem);
    if (pItem)
    {
        pItem->OnRequestTimeout();
    }
}

// ---- Commands -------------------------------------------------------------------------------

void TransmitterDevice::SendCommand(const ItemViewList_t& itemViewList)
{
    // As in SetConfig, the session link id applies to each command and is not sent itself.
    const quint16 wLinkId = GetSessionLinkId(itemViewList);
    for (const ItemView_t& view : itemViewList)
    {
        if (view.sItem != Item::sSessionLinkId)
        {
            SendCommand(view.nestedItems, view.sItem, wLinkId);
        }
    }
}

void TransmitterDevice::SendCommand(const NestedItems_t& path, const QString& sItem, quint16 wLinkId)
{
    if (!path.isEmpty())
    {
        Utils::LogWarning({s_sNestedCommand, GetId()});
        return;
    }
    // Names the attribute tree does not mark as commands are logged and dropped.
    if (!GetAttributes()->IsCommand(sItem))
    {
        Utils::LogDebug({s_sUnknownCommand, sItem});
        return;
    }
    SendCommandToGateway(sItem, wLinkId);
}

void TransmitterDevice::SendCommandToGateway(const QString& sItem, quint16 wLinkId)
{
    const FrameTarget_t target = GetFrameTarget();
    QByteArray frame;
    // A command name with no branch here leaves the frame empty and sends nothing.
    if (sItem == Item::sCmdIdentifyMe)
    {
        frame = Builder::BuildIdentifyMeFramePacket(s_wHostSourceId, target.wDestinationId, GetNextTransactionId(),
                                                    wLinkId, target.bSecured);
    }
    else if (sItem == Item::sCmdFormatRecorderMemory)
    {
        frame = Builder::BuildFormatRecorderMemoryFramePacket(s_wHostSourceId, target.wDestinationId,
                                                              GetNextTransactionId(), wLinkId, target.bSecured);
    }
    else if (sItem == Item::sCmdForgetTimeCode)
    {
        frame = Builder::BuildForgetTimeCodeFramePacket(s_wHostSourceId, target.wDestinationId,
                                                        GetNextTransactionId(), wLinkId, target.bSecured);
    }
    // The builders log why they refuse; an empty frame is not worth a load message.
    if (!frame.isEmpty())
    {
        SendToGateway(frame);
    }
}

void TransmitterDevice::SendToGateway(const QByteArray& frame)
{
    // The frame travels as a TransmitterFrame payload naming this device as source; no target is
    // set.
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    pPayload->type = Zarn::DevicePayload::TransmitterFrame;
    pPayload->sourceDeviceId = GetId();
    pPayload->data = frame;
    Q_EMIT DevicePayloadAvailable(pPayload);
}

// ---- Group broadcasts -----------------------------------------------------------------------

DevicePayload::Ptr_t TransmitterDevice::BuildSetConfigBroadcastRelayPayload(const QString& sItem,
                                                                           const QVariant& value, quint16 wGroupId,
                                                                           quint16 wLinkId, quint8 byExpireTime)
{
    // The group id doubles as the transaction id, so every transmitter of the group sees the
    // same frame however often the gateway repeats it.
    QByteArray frame;
    // Only power and mute mode can be broadcast, and these frames are always marked secured.
    if (sItem == Item::sPowerMode)
    {
        frame = Builder::BuildPowerModeSetFramePacket(value, s_wHostSourceId, wGroupId, wGroupId, wLinkId, true);
    }
    else if (sItem == Item::sMuteMode)
    {
        frame = Builder::BuildMuteModeSetFramePacket(value, s_wHostSourceId, wGroupId, wGroupId, wLinkId, true);
    }
    // Other items, or values the builder refuses, give a warning and a null payload.
    if (frame.isEmpty())
    {
        Utils::LogWarning({s_sCannotBroadcast, sItem, QString::number(wGroupId)});
        return {};
    }
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    pPayload->type = Zarn::DevicePayload::GroupBroadcastFrame;
    pPayload->sourceDeviceId = s_sBroadcastSourceId;
    pPayload->targetId = QString::number(wGroupId);
    pPayload->data = frame;
    // The expire time rides in the settings as an int.
    pPayload->settings = {{Zarn::DevicePayload::Settings::sBroadcastExpireTime, static_cast<int>(byExpireTime)}};
    return pPayload;
}

DevicePayload::Ptr_t TransmitterDevice::BuildStopBroadcastDevicePayload(quint16 wGroupId)
{
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    // A stop request carries no frame, only the group whose broadcast it ends.
    pPayload->type = Zarn::DevicePayload::StopBroadcast;
    pPayload->sourceDeviceId = s_sBroadcastSourceId;
    pPayload->targetId = QString::number(wGroupId);
    return pPayload;
}

} // namespace VRN::Zarn
