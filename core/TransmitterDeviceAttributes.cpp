/*
 * Builds a transmitter's default attribute tree from two static tables of item groups, each group
 * naming its kind (property, config, status, command), its value type and its item keys. The
 * properties go in first, then hardwareVersion is given its major, minor and revision parts, then
 * the settings, status and command items, and last an empty map list for RSSI entries. Each call
 * makes its own tree, while the tables are built once and shared.
 */
#include "core/TransmitterDeviceAttributes.h"

#include "core/AttributeTable.h"

namespace VRN
{

namespace
{

using Item = TransmitterDeviceAttributes::Attributes::Item;

const AttributeTable::Groups_t& Properties()
{
    // Boolean capability flags, unsigned integer properties (product id, frequency range and step,
    // power amplifier levels, battery capacity and others) and string properties such as versions
    // and model.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Property, AttributeItem::Boolean,
         {Item::sIsSecured, Item::sStatLedBrightnessSupported, Item::sAudioLedsSupported, Item::sHasRecorder,
          Item::sAuxButtonAvailable}},
        {AttributeTable::Property, AttributeItem::UnsignedInteger,
         {Item::sProductId, Item::sHardwareFeatures, Item::sRfModemPowerInner, Item::sRfModemPowerOuter,
          Item::sLedEnable, Item::sFrequencyMin, Item::sFrequencyMax, Item::sFrequencyStep, Item::sPaPowerCount,
          Item::sPaPowerLevel1, Item::sPaPowerLevel2, Item::sPaPowerLevel3, Item::sPaPowerLevel4, Item::sPaPowerLevel5,
          Item::sCompandingTableAvailable, Item::sBatteryDesignedCapacity, Item::sUiType,
          Item::sLowFreqRolloffAvailable, Item::sTimeCodeJammersAvailable, Item::sTxChannelNo, Item::sTxSlotNo,
          Item::sAuxButtonType}},
        {AttributeTable::Property, AttributeItem::String,
         {Item::sFirmwareSideVersion, Item::sHardwareVersion, Item::sZarnGatewayId, Item::sZarnGatewayName,
          Item::sTxTransmissionMode, Item::sModel, Item::sBatteryType}},
    };
    return s_Groups;
}

const AttributeTable::Groups_t& SettingsStatusAndCommands()
{
    // Groups are listed by kind and then by value type: config items, then status items, then
    // commands; the time code user bits and every command are Variant, so they take values of any
    // type.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Config, AttributeItem::UnsignedInteger,
         {Item::sFrequency, Item::sSleepWakeInterval, Item::sSleepWakeDuration, Item::sPaPowerSelected,
          Item::sRfModemChannel, Item::sPowerMode, Item::sMuteMode, Item::sGroupMask, Item::sLinkId,
          Item::sDebugFunction, Item::sCompandingTableSelected, Item::sFrequencyAllocGroupId,
          Item::sLowFreqRolloffSelected, Item::sOnOffButtonMode, Item::sStatLedBrightness, Item::sAudioLedsMode,
          Item::sAuxButtonMode, Item::sRecordingMode, Item::sFrameRate, Item::sSamplesSinceMidnight,
          Item::sTimeCodeAutoForgetWhenIdle, Item::sActiveJammers}},
        {AttributeTable::Config, AttributeItem::SignedInteger,
         {Item::sAudioMicGain, Item::sInputPad}},
        {AttributeTable::Config, AttributeItem::Boolean,
         {Item::sFrequencyAllocLicenceExemptOnly, Item::sHeartbeatLedEnabled, Item::sHeartbeatLogEnabled,
          Item::sAuxLedsEnabled}},
        {AttributeTable::Config, AttributeItem::String,
         {Item::sName, Item::sPolarity}},
        {AttributeTable::Config, AttributeItem::Variant,
         {Item::sTimeCodeUserBits}},
        {AttributeTable::Status, AttributeItem::UnsignedInteger,
         {Item::sBatteryVoltage, Item::sChargeState, Item::sStatusLock, Item::sEncryptionEnabled, Item::sResetCode,
          Item::sHeartbeatCounter, Item::sFaultCounter, Item::sBatteryStateOfCharge, Item::sBatteryAveragePower,
          Item::sBatteryFullAvailableCapacity, Item::sBatteryRemainingCapacity, Item::sMaxRssiGatewayRfChannel,
          Item::sSampleRate, Item::sRecordingHoursRemaining, Item::sMemoryStatus, Item::sRecordingDuration,
          Item::sPaPowerLevelSelected, Item::sBatteryBars, Item::sBatteryCycleCount, Item::sBatteryHealthPercent,
          Item::sBatteryMinutes, Item::sCachedFrequencyAllocFeatureMask, Item::sCachedUiFeatureMask}},
        {AttributeTable::Status, AttributeItem::SignedInteger,
         {Item::sLastRssi, Item::sMcuTemperature, Item::sBatteryAverageCurrent, Item::sBatteryTemperature,
          Item::sMaxRssi, Item::sZarnLinkStatus}},
        {AttributeTable::Status, AttributeItem::String,
         {Item::sMaxRssiGatewayId, Item::sRecordingDurationDisplay, Item::sTimeCodeDisplay, Item::sSlotStatus,
          Item::sLock, Item::sTalkSwitch}},
        {AttributeTable::Status, AttributeItem::Boolean,
         {Item::sInMonitorRange, Item::sInControlRange, Item::sIsJammed}},
        {AttributeTable::Status, AttributeItem::DateTime,
         {Item::sLastHeartbeat}},
        {AttributeTable::Command, AttributeItem::Variant,
         {Item::sCmdIdentifyMe, Item::sCmdFormatRecorderMemory, Item::sCmdForgetTimeCode}},
    };
    return s_Groups;
}

} // namespace

TransmitterDeviceAttributes::~TransmitterDeviceAttributes() = default;

DeviceAttributes::Ptr_t TransmitterDeviceAttributes::GetDefaultAttributesMap(const QString& sFamily)
{
    const DeviceAttributes::Ptr_t pTree = DeviceAttributes::Ptr_t::create(sFamily);
    // hardwareVersion is added here, before AddNumberParts is called with it.
    AttributeTable::AddItems(*pTree, {}, Properties());
    // The three part names are given in this order: major, minor, revision.
    AttributeTable::AddNumberParts(*pTree, Item::sHardwareVersion,
                                   {Item::SubItem::sMajor, Item::SubItem::sMinor, Item::SubItem::sRevision});
    // The empty path {} puts every item at the top level of the tree, next to the properties.
    AttributeTable::AddItems(*pTree, {}, SettingsStatusAndCommands());
    // The RSSI list starts with no maps in it.
    pTree->AddMapList(Item::sRssiList);
    return pTree;
}

} // namespace VRN
