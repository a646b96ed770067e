/*
 * Defines the key texts of a charge dock's attribute tree on two levels: Item names the dock's own
 * items, and Item::BayItem names the items kept in each bay's nested map under "bays".
 * GetDefaultAttributesMap returns a DeviceAttributes tree, so the dock items sit beside the common
 * family and firmware items. CreateDefaultBayAttributesMap then fills one bay into such a tree and
 * may be called again for a bay that already exists. Some texts occur on both levels
 * (heartbeatCounter, cmdIdentifyMe), and family is both a device item and a bay item, so only the
 * path tells them apart.
 */
#pragma once

#include "core/DeviceAttributes.h"

namespace VRN
{

// Key texts of a charge dock (Corvid and Kvel alike) and the two parts of its tree: the dock's
// default tree with an empty "bays" list, and the items of one bay at [("bays", bay id)].
class ChargeDockAttributes
{
public:
    // Inside this class the name Attributes means this nested struct, not the Attributes base
    // class that DeviceAttributes derives from; reach that one through its namespace.
    struct Attributes
    {
        // Keys at the top of the tree. None repeats a common device key such as family or
        // firmwareVersion, which DeviceAttributes already adds.
        struct Item
        {
            static inline const QString sSerialNumber = QStringLiteral("serialNumber");
            static inline const QString sBootloaderVersion = QStringLiteral("bootloaderVersion");
            static inline const QString sHardwareVersion = QStringLiteral("hardwareVersion");
            static inline const QString sConnectorProtocol = QStringLiteral("connectorProtocol");
            static inline const QString sSerialPort = QStringLiteral("serialPort");
            static inline const QString sEthMacAddress = QStringLiteral("ethMacAddress");
            // A value of its own: "bays" starts empty whatever it holds, and a bay map appears
            // when CreateDefaultBayAttributesMap is called for that bay's id.
            static inline const QString sBayCount = QStringLiteral("bayCount");
            // Its parts use the sub-item keys category and item from
            // DeviceAttributes::Item::SubItem.
            static inline const QString sPartNumber = QStringLiteral("partNumber");
            static inline const QString sHasEthernet = QStringLiteral("hasEthernet");
            static inline const QString sName = QStringLiteral("name");
            static inline const QString sLinkId = QStringLiteral("linkId");
            // Gateways spell "ethernet" in full in their network keys (ethernetIpAddress and so
            // on), so a key text of one class does not find the matching item of the other.
            static inline const QString sEthIpAddress = QStringLiteral("ethIpAddress");
            static inline const QString sEthGatewayIp = QStringLiteral("ethGatewayIp");
            static inline const QString sEthSubnetMask = QStringLiteral("ethSubnetMask");
            static inline const QString sDhcpEnabled = QStringLiteral("dhcpEnabled");
            static inline const QString sCurrent = QStringLiteral("current");
            // Same text as BayItem::sHeartbeatCounter: this one is read at the top level, that one
            // at [("bays", bay id)].
            static inline const QString sHeartbeatCounter = QStringLiteral("heartbeatCounter");
            static inline const QString sTimeCodeJamActive = QStringLiteral("timeCodeJamActive");
            // Same text as the bay command; the path it is sent to decides whether the dock or one
            // bay is addressed.
            static inline const QString sCmdIdentifyMe = QStringLiteral("cmdIdentifyMe");
            static inline const QString sCmdStartTimeCodeJam = QStringLiteral("cmdStartTimeCodeJam");
            static inline const QString sCmdStopTimeCodeJam = QStringLiteral("cmdStopTimeCodeJam");
            // One nested map per bay, id = the bay id.
            static inline const QString sBays = QStringLiteral("bays");

            // Keys inside one bay's map, reached by the path [("bays", bay id)], just as
            // DeviceInfoAttributes::AddDevice reaches one model's map by [("supportedDevices",
            // model)].
            struct BayItem
            {
                static inline const QString sDeviceId = QStringLiteral("deviceId");
                // Same text as the device's family item, but it lives at the bay path, so setting
                // it leaves the dock's own family untouched.
                static inline const QString sFamily = QStringLiteral("family");
                static inline const QString sHasRecordingSupport = QStringLiteral("hasRecordingSupport");
                static inline const QString sChargeRate = QStringLiteral("chargeRate");
                static inline const QString sDischargeRate = QStringLiteral("dischargeRate");
                static inline const QString sMode = QStringLiteral("mode");
                static inline const QString sStorageSoc = QStringLiteral("storageSoc");
                static inline const QString sCycleTarget = QStringLiteral("cycleTarget");
                static inline const QString sAutoForgetWhenIdleHours = QStringLiteral("autoForgetWhenIdleHours");
                static inline const QString sFrameRate = QStringLiteral("frameRate");
                static inline const QString sSamplesSinceMidnight = QStringLiteral("samplesSinceMidnight");
                static inline const QString sUserBits = QStringLiteral("userBits");
                static inline const QString sJammerActive = QStringLiteral("jammerActive");
                static inline const QString sBayState = QStringLiteral("bayState");
                static inline const QString sErrors = QStringLiteral("errors");
                static inline const QString sCyclesCompleted = QStringLiteral("cyclesCompleted");
                static inline const QString sAvgCycleChargeTime = QStringLiteral("avgCycleChargeTime");
                static inline const QString sAvgCycleDischargeTime = QStringLiteral("avgCycleDischargeTime");
                static inline const QString sChargeStatus = QStringLiteral("chargeStatus");
                static inline const QString sBatterySoc = QStringLiteral("batterySoc");
                static inline const QString sBatteryVoltage = QStringLiteral("batteryVoltage");
                static inline const QString sBatteryCurrent = QStringLiteral("batteryCurrent");
                static inline const QString sBatteryTemp = QStringLiteral("batteryTemp");
                static inline const QString sBatteryCycles = QStringLiteral("batteryCycles");
                static inline const QString sBatterySerialNumber = QStringLiteral("batterySerialNumber");
                static inline const QString sBatteryFullCapacity = QStringLiteral("batteryFullCapacity");
                static inline const QString sBatteryDesignCapacity = QStringLiteral("batteryDesignCapacity");
                static inline const QString sBatteryTimeToFull = QStringLiteral("batteryTimeToFull");
                static inline const QString sBatteryTimeToEmpty = QStringLiteral("batteryTimeToEmpty");
                static inline const QString sBatteryType = QStringLiteral("batteryType");
                static inline const QString sHeartbeatCounter = QStringLiteral("heartbeatCounter");
                static inline const QString sLastHeartbeat = QStringLiteral("lastHeartbeat");
                static inline const QString sIsJammed = QStringLiteral("isJammed");
                static inline const QString sMemoryStatus = QStringLiteral("memoryStatus");
                static inline const QString sHoursRemaining = QStringLiteral("hoursRemaining");
                static inline const QString sSampleRate = QStringLiteral("sampleRate");
                static inline const QString sTimeCodeDisplay = QStringLiteral("timeCodeDisplay");
                static inline const QString sHeartbeatLogEnabled = QStringLiteral("heartbeatLogEnabled");

                // Commands addressed to a bay's path; they are not items of the bay.
                static inline const QString sCmdIdentifyMe = QStringLiteral("cmdIdentifyMe");
                // This command and the two below have no dock-level twin; among the bay commands
                // only cmdIdentifyMe has one.
                static inline const QString sCmdForgetTimeCode = QStringLiteral("cmdForgetTimeCode");
                static inline const QString sCmdFormatRecorderMemory = QStringLiteral("cmdFormatRecorderMemory");
                static inline const QString sCmdSetTimeCodeAutoForget = QStringLiteral("cmdSetTimeCodeAutoForget");
            };
        };
    };

    // Every other member is static, so the class is used without making an instance.
    virtual ~ChargeDockAttributes();

    // A new tree for each call; every dock item starts null and "bays" empty.
    static DeviceAttributes::Ptr_t GetDefaultAttributesMap(const QString& sFamily);
    // Adds one bay's items at [("bays", bay id)], creating the bay when missing. A bay that exists
    // keeps its items and values: only the missing items are added. "deviceId" and "family" start
    // as the given dock id and family, every other bay item null.
    static void CreateDefaultBayAttributesMap(const QString& sFamily, const QString& sDeviceId, const QString& sBayId,
                                              const DeviceAttributes::Ptr_t& pTree);
};

} // namespace VRN
