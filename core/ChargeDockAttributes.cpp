/*
 * Builds the default attribute trees of the charge dock family from static group tables.
 * GetDefaultAttributesMap creates a device tree with the dock's properties, version and
 * part-number sub-items, settings, status items, commands and an empty list of bays.
 * CreateDefaultBayAttributesMap later fills one nested map of that list for each bay. The tables
 * are function-local statics built on first use, and their row order is the order in which
 * AttributeTable adds the items. No addition result is checked here, so an item the tree refuses
 * is skipped silently.
 */
#include "core/ChargeDockAttributes.h"

#include "core/AttributeTable.h"
#include "core/Utils.h"

namespace VRN
{

namespace
{

using Item = ChargeDockAttributes::Attributes::Item;
using BayItem = ChargeDockAttributes::Attributes::Item::BayItem;

const QString s_sNoTreeForBay = QStringLiteral("Cannot add a bay without an attribute tree");

const AttributeTable::Groups_t& DockProperties()
{
    // AddNumberParts below needs sBootloaderVersion, sHardwareVersion and sPartNumber to exist, so
    // they must stay in this table.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Property, AttributeItem::String,
         {Item::sSerialNumber, Item::sBootloaderVersion, Item::sHardwareVersion, Item::sConnectorProtocol}},
        {AttributeTable::Property, AttributeItem::UnsignedInteger, {Item::sSerialPort}},
        {AttributeTable::Property, AttributeItem::String, {Item::sEthMacAddress}},
        {AttributeTable::Property, AttributeItem::UnsignedInteger, {Item::sBayCount}},
        {AttributeTable::Property, AttributeItem::String, {Item::sPartNumber}},
        {AttributeTable::Property, AttributeItem::Boolean, {Item::sHasEthernet}},
    };
    return s_Groups;
}

const AttributeTable::Groups_t& DockSettingsStatusAndCommands()
{
    // This table is added at the root, the only place where its Command row can take effect.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Config, AttributeItem::String, {Item::sName}},
        {AttributeTable::Config, AttributeItem::UnsignedInteger, {Item::sLinkId}},
        {AttributeTable::Config, AttributeItem::String,
         {Item::sEthIpAddress, Item::sEthGatewayIp, Item::sEthSubnetMask}},
        {AttributeTable::Config, AttributeItem::Boolean, {Item::sDhcpEnabled}},
        {AttributeTable::Status, AttributeItem::SignedInteger, {Item::sCurrent}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger, {Item::sHeartbeatCounter}},
        {AttributeTable::Status, AttributeItem::Boolean, {Item::sTimeCodeJamActive}},
        {AttributeTable::Command, AttributeItem::Variant,
         {Item::sCmdIdentifyMe, Item::sCmdStartTimeCodeJam, Item::sCmdStopTimeCodeJam}},
    };
    return s_Groups;
}

// Every bay item but "deviceId" and "family", which start with a value.
const AttributeTable::Groups_t& BayItems()
{
    // The kind is given per row, so rows need not be grouped by kind; sHeartbeatLogEnabled, a
    // Config, comes after the Status rows.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Property, AttributeItem::Boolean, {BayItem::sHasRecordingSupport}},
        {AttributeTable::Config, AttributeItem::UnsignedInteger,
         {BayItem::sChargeRate, BayItem::sDischargeRate, BayItem::sMode, BayItem::sStorageSoc, BayItem::sCycleTarget,
          BayItem::sAutoForgetWhenIdleHours, BayItem::sFrameRate, BayItem::sSamplesSinceMidnight}},
        {AttributeTable::Config, AttributeItem::String, {BayItem::sUserBits}},
        {AttributeTable::Config, AttributeItem::Boolean, {BayItem::sJammerActive}},
        {AttributeTable::Status, AttributeItem::Variant, {BayItem::sBayState, BayItem::sErrors}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger,
         {BayItem::sCyclesCompleted, BayItem::sAvgCycleChargeTime, BayItem::sAvgCycleDischargeTime}},
        {AttributeTable::Status, AttributeItem::Variant, {BayItem::sChargeStatus}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger, {BayItem::sBatterySoc, BayItem::sBatteryVoltage}},
        {AttributeTable::Status, AttributeItem::SignedInteger, {BayItem::sBatteryCurrent, BayItem::sBatteryTemp}},
        {AttributeTable::Status, AttributeItem::Real, {BayItem::sBatteryCycles}},
        {AttributeTable::Status, AttributeItem::String, {BayItem::sBatterySerialNumber}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger,
         {BayItem::sBatteryFullCapacity, BayItem::sBatteryDesignCapacity, BayItem::sBatteryTimeToFull,
          BayItem::sBatteryTimeToEmpty}},
        {AttributeTable::Status, AttributeItem::Variant, {BayItem::sBatteryType}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger, {BayItem::sHeartbeatCounter}},
        {AttributeTable::Status, AttributeItem::DateTime, {BayItem::sLastHeartbeat}},
        {AttributeTable::Status, AttributeItem::Boolean, {BayItem::sIsJammed}},
        {AttributeTable::Status, AttributeItem::Variant, {BayItem::sMemoryStatus}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger, {BayItem::sHoursRemaining, BayItem::sSampleRate}},
        {AttributeTable::Status, AttributeItem::String, {BayItem::sTimeCodeDisplay}},
        {AttributeTable::Config, AttributeItem::Boolean, {BayItem::sHeartbeatLogEnabled}},
    };
    return s_Groups;
}

} // namespace

ChargeDockAttributes::~ChargeDockAttributes() = default;

DeviceAttributes::Ptr_t ChargeDockAttributes::GetDefaultAttributesMap(const QString& sFamily)
{
    using SubItem = DeviceAttributes::Item::SubItem;
    const DeviceAttributes::Ptr_t pTree = DeviceAttributes::Ptr_t::create(sFamily);
    AttributeTable::AddItems(*pTree, {}, DockProperties());
    // Runs after DockProperties so that the items exist. AddNumberParts gives them UnsignedInteger
    // sub-items: four for the bootloader version, three for the hardware version and two for the
    // part number.
    AttributeTable::AddNumberParts(*pTree, Item::sBootloaderVersion,
                                   {SubItem::sMajor, SubItem::sMinor, SubItem::sRevision, SubItem::sBuild});
    AttributeTable::AddNumberParts(*pTree, Item::sHardwareVersion,
                                   {SubItem::sMajor, SubItem::sMinor, SubItem::sRevision});
    AttributeTable::AddNumberParts(*pTree, Item::sPartNumber, {SubItem::sCategory, SubItem::sItem});
    AttributeTable::AddItems(*pTree, {}, DockSettingsStatusAndCommands());
    // Creates the bays list before any bay exists, so the name is already held by a list when
    // CreateDefaultBayAttributesMap walks its path, and that walk reuses the list instead of
    // adding it.
    pTree->AddMapList(Item::sBays);
    return pTree;
}

void ChargeDockAttributes::CreateDefaultBayAttributesMap(const QString& sFamily, const QString& sDeviceId,
                                                         const QString& sBayId, const DeviceAttributes::Ptr_t& pTree)
{
    // A null tree is only logged at debug level; the caller gets no failure back.
    if (pTree.isNull())
    {
        Utils::LogDebug({s_sNoTreeForBay, sBayId});
        return;
    }
    // A one-step path to the nested map with id sBayId inside the bays list. The first AddProperty
    // creates that map if it is missing, through Attributes::AddItem.
    const AttributeItem::NestedItems_t path{{Item::sBays, sBayId}};
    // deviceId and family are added first, with their values. For a bay that already exists these
    // names are taken, so both calls and the table additions return false, and the old values
    // stay.
    pTree->AddProperty(path, BayItem::sDeviceId, AttributeItem::String, sDeviceId);
    pTree->AddProperty(path, BayItem::sFamily, AttributeItem::String, sFamily);
    AttributeTable::AddItems(*pTree, path, BayItems());
}

} // namespace VRN
