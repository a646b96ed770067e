/*
 * Holds the key texts of a transmitter's attribute tree as static constants, grouped in nested
 * structs so code names a key through Attributes::Item instead of writing a literal. Most keys are
 * QString objects built here. sFirmwareVersion and the SubItem keys are references bound to
 * DeviceAttributes' own objects, so both classes hand out the very same text. RssiMap names the
 * fields inside each rssiList entry. GetDefaultAttributesMap is the only function, and it builds a
 * fresh tree keyed by these texts for the given family.
 */
#pragma once

#include "core/DeviceAttributes.h"

namespace VRN
{

// Key texts and the default tree of a body-pack transmitter, shared by the LM60 on USB and the
// ZARN transmitter heard through gateways: the common device items plus what the transmitter
// reports in its heartbeat and features, the settings the user can change, its live status, its
// commands and the signal levels at the gateways that hear it.
class TransmitterDeviceAttributes
{
public:
    // A scope with no members besides Item; every key lives in Item or in the structs nested
    // inside it.
    struct Attributes
    {
        // Every member is a static inline constant, so the header can be included in many files
        // and each key still exists once in the program. The group comments below sort keys for
        // readers only, since the key texts carry no group prefix and no flag marks a key as a
        // setting or a status.
        struct Item
        {
            // The common device item; the transmitter fills it but does not add it again.
            static inline const QString& sFirmwareVersion = DeviceAttributes::Item::sFirmwareVersion;

            // Properties.
            static inline const QString sIsSecured = QStringLiteral("isSecured");
            // The C++ name shortens "status" to "Stat", but the key text is spelled out in full,
            // so anything that matches items by text sees "statusLedBrightnessSupported".
            static inline const QString sStatLedBrightnessSupported = QStringLiteral("statusLedBrightnessSupported");
            static inline const QString sAudioLedsSupported = QStringLiteral("audioLedsSupported");
            static inline const QString sHasRecorder = QStringLiteral("hasRecorder");
            static inline const QString sAuxButtonAvailable = QStringLiteral("auxButtonAvailable");
            static inline const QString sProductId = QStringLiteral("productId");
            static inline const QString sHardwareFeatures = QStringLiteral("hardwareFeatures");
            static inline const QString sRfModemPowerInner = QStringLiteral("rfModemPowerInner");
            static inline const QString sRfModemPowerOuter = QStringLiteral("rfModemPowerOuter");
            static inline const QString sLedEnable = QStringLiteral("ledEnable");
            static inline const QString sFrequencyMin = QStringLiteral("frequencyMin");
            static inline const QString sFrequencyMax = QStringLiteral("frequencyMax");
            static inline const QString sFrequencyStep = QStringLiteral("frequencyStep");
            // Five level keys follow, numbered 1 to 5. There is no key for a level 0 or a sixth
            // level, whatever value is stored under sPaPowerCount.
            static inline const QString sPaPowerCount = QStringLiteral("paPowerCount");
            static inline const QString sPaPowerLevel1 = QStringLiteral("paPowerLevel1");
            static inline const QString sPaPowerLevel2 = QStringLiteral("paPowerLevel2");
            static inline const QString sPaPowerLevel3 = QStringLiteral("paPowerLevel3");
            static inline const QString sPaPowerLevel4 = QStringLiteral("paPowerLevel4");
            static inline const QString sPaPowerLevel5 = QStringLiteral("paPowerLevel5");
            static inline const QString sCompandingTableAvailable = QStringLiteral("compandingTableAvailable");
            static inline const QString sBatteryDesignedCapacity = QStringLiteral("batteryDesignedCapacity");
            static inline const QString sUiType = QStringLiteral("uiType");
            static inline const QString sLowFreqRolloffAvailable = QStringLiteral("lowFreqRolloffAvailable");
            static inline const QString sTimeCodeJammersAvailable = QStringLiteral("timeCodeJammersAvailable");
            static inline const QString sTxChannelNo = QStringLiteral("txChannelNo");
            static inline const QString sTxSlotNo = QStringLiteral("txSlotNo");
            static inline const QString sAuxButtonType = QStringLiteral("auxButtonType");
            static inline const QString sFirmwareSideVersion = QStringLiteral("firmwareSideVersion");
            static inline const QString sHardwareVersion = QStringLiteral("hardwareVersion");
            static inline const QString sZarnGatewayId = QStringLiteral("zarnGatewayId");
            static inline const QString sZarnGatewayName = QStringLiteral("zarnGatewayName");
            static inline const QString sTxTransmissionMode = QStringLiteral("txTransmissionMode");
            // The key text is "txModel", not "model", so a lookup by the bare text "model" misses
            // this item.
            static inline const QString sModel = QStringLiteral("txModel");
            static inline const QString sBatteryType = QStringLiteral("batteryType");

            // Settings the user can change.
            static inline const QString sFrequency = QStringLiteral("frequency");
            // Settings begin on the line above. As with the other groups, a key belongs to the
            // group only by its position in this list.
            static inline const QString sSleepWakeInterval = QStringLiteral("sleepWakeInterval");
            static inline const QString sSleepWakeDuration = QStringLiteral("sleepWakeDuration");
            static inline const QString sPaPowerSelected = QStringLiteral("paPowerSelected");
            static inline const QString sRfModemChannel = QStringLiteral("rfModemChannel");
            static inline const QString sPowerMode = QStringLiteral("powerMode");
            static inline const QString sMuteMode = QStringLiteral("muteMode");
            static inline const QString sGroupMask = QStringLiteral("groupMask");
            static inline const QString sLinkId = QStringLiteral("linkId");
            static inline const QString sDebugFunction = QStringLiteral("debugFunction");
            static inline const QString sCompandingTableSelected = QStringLiteral("compandingTableSelected");
            static inline const QString sFrequencyAllocGroupId = QStringLiteral("frequencyAllocGroupId");
            static inline const QString sLowFreqRolloffSelected = QStringLiteral("lowFreqRolloffSelected");
            static inline const QString sOnOffButtonMode = QStringLiteral("onOffButtonMode");
            // Shortened in the same way as sStatLedBrightnessSupported; the text reads
            // "statusLedBrightness".
            static inline const QString sStatLedBrightness = QStringLiteral("statusLedBrightness");
            static inline const QString sAudioLedsMode = QStringLiteral("audioLedsMode");
            static inline const QString sAuxButtonMode = QStringLiteral("auxButtonMode");
            static inline const QString sRecordingMode = QStringLiteral("recordingMode");
            static inline const QString sFrameRate = QStringLiteral("frameRate");
            static inline const QString sSamplesSinceMidnight = QStringLiteral("samplesSinceMidnight");
            static inline const QString sTimeCodeAutoForgetWhenIdle = QStringLiteral("timeCodeAutoForgetWhenIdle");
            static inline const QString sActiveJammers = QStringLiteral("activeJammers");
            static inline const QString sAudioMicGain = QStringLiteral("audioMicGain");
            static inline const QString sInputPad = QStringLiteral("inputPad");
            // The text is one unbroken key even though the declaration spans two lines, and the
            // same holds for sCachedFrequencyAllocFeatureMask.
            static inline const QString sFrequencyAllocLicenceExemptOnly =
                QStringLiteral("frequencyAllocLicenceExemptOnly");
            static inline const QString sHeartbeatLedEnabled = QStringLiteral("heartbeatLedEnabled");
            static inline const QString sHeartbeatLogEnabled = QStringLiteral("heartbeatLogEnabled");
            static inline const QString sAuxLedsEnabled = QStringLiteral("auxLedsEnabled");
            static inline const QString sName = QStringLiteral("name");
            static inline const QString sPolarity = QStringLiteral("polarity");
            static inline const QString sTimeCodeUserBits = QStringLiteral("timeCodeUserBits");

            // Live status.
            static inline const QString sBatteryVoltage = QStringLiteral("batteryVoltage");
            static inline const QString sChargeState = QStringLiteral("chargeState");
            // "statusLock" here and "lock" under sLock are two separate items with different
            // texts, so one cannot stand in for the other.
            static inline const QString sStatusLock = QStringLiteral("statusLock");
            static inline const QString sEncryptionEnabled = QStringLiteral("encryptionEnabled");
            static inline const QString sResetCode = QStringLiteral("resetCode");
            static inline const QString sHeartbeatCounter = QStringLiteral("heartbeatCounter");
            static inline const QString sFaultCounter = QStringLiteral("faultCounter");
            static inline const QString sBatteryStateOfCharge = QStringLiteral("batteryStateOfCharge");
            static inline const QString sBatteryAveragePower = QStringLiteral("batteryAveragePower");
            static inline const QString sBatteryFullAvailableCapacity = QStringLiteral("batteryFullAvailableCapacity");
            static inline const QString sBatteryRemainingCapacity = QStringLiteral("batteryRemainingCapacity");
            static inline const QString sMaxRssiGatewayRfChannel = QStringLiteral("maxRssiGatewayRfChannel");
            static inline const QString sSampleRate = QStringLiteral("sampleRate");
            static inline const QString sRecordingHoursRemaining = QStringLiteral("recordingHoursRemaining");
            static inline const QString sMemoryStatus = QStringLiteral("memoryStatus");
            static inline const QString sRecordingDuration = QStringLiteral("recordingDuration");
            static inline const QString sPaPowerLevelSelected = QStringLiteral("paPowerLevelSelected");
            static inline const QString sBatteryBars = QStringLiteral("batteryBars");
            static inline const QString sBatteryCycleCount = QStringLiteral("batteryCycleCount");
            static inline const QString sBatteryHealthPercent = QStringLiteral("batteryHealthPercent");
            static inline const QString sBatteryMinutes = QStringLiteral("batteryMinutes");
            static inline const QString sCachedFrequencyAllocFeatureMask =
                QStringLiteral("cachedFrequencyAllocFeatureMask");
            static inline const QString sCachedUiFeatureMask = QStringLiteral("cachedUiFeatureMask");
            static inline const QString sLastRssi = QStringLiteral("lastRssi");
            static inline const QString sMcuTemperature = QStringLiteral("mcuTemperature");
            static inline const QString sBatteryAverageCurrent = QStringLiteral("batteryAverageCurrent");
            static inline const QString sBatteryTemperature = QStringLiteral("batteryTemperature");
            static inline const QString sMaxRssi = QStringLiteral("maxRssi");
            static inline const QString sZarnLinkStatus = QStringLiteral("zarnLinkStatus");
            static inline const QString sMaxRssiGatewayId = QStringLiteral("maxRssiGatewayId");
            static inline const QString sRecordingDurationDisplay = QStringLiteral("recordingDurationDisplay");
            static inline const QString sTimeCodeDisplay = QStringLiteral("timeCodeDisplay");
            static inline const QString sSlotStatus = QStringLiteral("slotStatus");
            static inline const QString sLock = QStringLiteral("lock");
            static inline const QString sTalkSwitch = QStringLiteral("talkSwitch");
            static inline const QString sInMonitorRange = QStringLiteral("inMonitorRange");
            static inline const QString sInControlRange = QStringLiteral("inControlRange");
            static inline const QString sIsJammed = QStringLiteral("isJammed");
            static inline const QString sLastHeartbeat = QStringLiteral("lastHeartbeat");

            // Commands.
            static inline const QString sCmdIdentifyMe = QStringLiteral("cmdIdentifyMe");
            // Command texts carry a "cmd" prefix, which keeps them apart from property, setting
            // and status keys with similar names.
            static inline const QString sCmdFormatRecorderMemory = QStringLiteral("cmdFormatRecorderMemory");
            static inline const QString sCmdForgetTimeCode = QStringLiteral("cmdForgetTimeCode");

            // One nested map per gateway that hears the transmitter, id = the gateway's id.
            static inline const QString sRssiList = QStringLiteral("rssiList");

            // Parts of "hardwareVersion".
            struct SubItem
            {
                // These are references, not copies. Each binds to the DeviceAttributes object, so
                // the hardware version parts use the same texts as the common version items and
                // follow any change made there.
                static inline const QString& sMajor = DeviceAttributes::Item::SubItem::sMajor;
                static inline const QString& sMinor = DeviceAttributes::Item::SubItem::sMinor;
                static inline const QString& sRevision = DeviceAttributes::Item::SubItem::sRevision;
            };

            // The items of an "rssiList" entry.
            struct RssiMap
            {
                // These keys live inside one rssiList entry, not at the top of the tree. "rssi"
                // here is a different text from the flat "lastRssi" and "maxRssi" items.
                static inline const QString sRfChannel = QStringLiteral("rfChannel");
                static inline const QString sTimestamp = QStringLiteral("timestamp");
                static inline const QString sRssi = QStringLiteral("rssi");
            };
        };
    };

    // Virtual even though the class has only static members, so deleting a derived object through
    // a pointer to this class runs the derived destructor.
    virtual ~TransmitterDeviceAttributes();

    // A new tree for each call; every transmitter item starts null and "rssiList" empty.
    static DeviceAttributes::Ptr_t GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
