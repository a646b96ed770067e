/*
 * Checks that each device family's default attribute tree has exactly the items its interface
 * promises, and that charge-dock bays nest inside a tree as expected. The tables in the anonymous
 * namespace list every expected item as a Golden_t. DescribeGolden turns a table into sorted text
 * lines, one per item, giving every sub-item with its type name and value. DescribeLeaves turns a
 * real tree's map into lines of the same form, so the two compare as plain string lists, while
 * ListNames reports the list-valued entries such as bays and rssiList that DescribeLeaves skips.
 * The remaining tests cover the independence of trees from repeated factory calls, where command
 * items may be added, type conversion on write, and how bays are created, kept and reported
 * through AttributesUpdated.
 */
#include "core/AttributeTable.h"
#include "core/ChargeDockAttributes.h"
#include "core/GatewayDeviceAttributes.h"
#include "core/RecorderDeviceAttributes.h"
#include "core/TransmitterDeviceAttributes.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

using VRN::AttributeItem;
using VRN::AttributeTable;
using VRN::ChargeDockAttributes;
using VRN::DeviceAttributes;
using VRN::GatewayDeviceAttributes;
using VRN::RecorderDeviceAttributes;
using VRN::TransmitterDeviceAttributes;
using SubItem = VRN::MapAttributeItem::Item::SubItem;
using NestedItems_t = AttributeItem::NestedItems_t;

namespace
{

// These hold the text of the attributeType sub-item for each kind of item. DescribeGolden writes
// them into the expected sub-item maps, and the relay test compares a bay item against the status
// one.
const QString s_sProperty = QStringLiteral("property");
const QString s_sConfig = QStringLiteral("config");
const QString s_sStatus = QStringLiteral("status");
const QString s_sCommand = QStringLiteral("command");

// One item as the interface promises it: key, kind, value type, initial value and the extra
// sub-items it carries (all null).
struct Golden_t
{
    QString sKey;
    // This is one of the four kind strings above; config items also get the six request and limit
    // sub-items in DescribeGolden.
    QString sKind;
    // This is converted to uint32_t in the expected map, and ValueText prints the type name. The
    // tree's valueType sub-item must therefore hold that exact type, not only an equal number, for
    // the lines to match.
    AttributeItem::ValueType_e valueType;
    // Left at {}, this is an invalid QVariant, which ValueText prints as null. A null QString, as
    // used for the id, is still a valid QVariant and prints with its type name.
    QVariant initialValue = {};
    QStringList subItems = {};
};
using GoldenTable_t = QList<Golden_t>;

// These are the items every family shares. The family value comes from the argument, so passing a
// null QString expects a tree built without a family name to store that null string.
GoldenTable_t CommonItems(const QString& sFamily)
{
    return {
        {"id", s_sProperty, AttributeItem::String, QString()},
        {"family", s_sProperty, AttributeItem::String, sFamily},
        {"firmwareVersion", s_sProperty, AttributeItem::String, QStringLiteral("-.-.-"),
         {"major", "minor", "revision", "build"}},
        {"updateProgress", s_sStatus, AttributeItem::SignedInteger},
        {"isUpdating", s_sStatus, AttributeItem::Boolean, false},
        {"updateMessages", s_sStatus, AttributeItem::Variant},
        {"isUpdateable", s_sStatus, AttributeItem::Boolean, false},
    };
}

// The gateway extras are 21 items, which with the seven common ones give the 28 entries expected
// for a gateway tree, none of them a list.
const GoldenTable_t s_GatewayItems{
    {"serialNumber", s_sProperty, AttributeItem::String},
    {"hasTerminalMode", s_sProperty, AttributeItem::Boolean},
    {"bootloaderVersion", s_sProperty, AttributeItem::String, {}, {"major", "minor", "revision"}},
    {"connectorProtocol", s_sProperty, AttributeItem::String},
    {"ethernetIpAddress", s_sProperty, AttributeItem::String},
    {"ethernetMacAddress", s_sProperty, AttributeItem::String},
    {"ethernetGatewayIp", s_sProperty, AttributeItem::String},
    {"ethernetSubnetMask", s_sProperty, AttributeItem::String},
    {"serialPort", s_sProperty, AttributeItem::UnsignedInteger},
    {"broadcastStopSupport", s_sProperty, AttributeItem::Boolean},
    {"name", s_sConfig, AttributeItem::String},
    {"rfChannel", s_sConfig, AttributeItem::UnsignedInteger},
    {"rfPower", s_sConfig, AttributeItem::UnsignedInteger},
    {"retryCount", s_sConfig, AttributeItem::UnsignedInteger},
    {"retryInterval", s_sConfig, AttributeItem::UnsignedInteger},
    {"ethernetDisconnectOnIdle", s_sConfig, AttributeItem::UnsignedInteger},
    {"ethernetIdleDisconnectTime", s_sConfig, AttributeItem::UnsignedInteger},
    {"visibleTransmitterExpireTime", s_sConfig, AttributeItem::UnsignedInteger},
    {"backlightEnable", s_sConfig, AttributeItem::Boolean},
    {"cmdReboot", s_sCommand, AttributeItem::Variant},
    {"cmdNetworkSettings", s_sCommand, AttributeItem::Variant},
};

// The recorder extras are three items, so a recorder tree has 7 + 3 = 10 entries.
const GoldenTable_t s_RecorderItems{
    {"productId", s_sProperty, AttributeItem::UnsignedInteger},
    {"hardwareFeatures", s_sProperty, AttributeItem::UnsignedInteger},
    {"name", s_sConfig, AttributeItem::String},
};

// The transmitter extras are 107 items; with the seven common ones and the rssiList list they give
// 115 entries.
const GoldenTable_t s_TransmitterItems{
    {"isSecured", s_sProperty, AttributeItem::Boolean},
    {"statusLedBrightnessSupported", s_sProperty, AttributeItem::Boolean},
    {"audioLedsSupported", s_sProperty, AttributeItem::Boolean},
    {"hasRecorder", s_sProperty, AttributeItem::Boolean},
    {"auxButtonAvailable", s_sProperty, AttributeItem::Boolean},
    {"productId", s_sProperty, AttributeItem::UnsignedInteger},
    {"hardwareFeatures", s_sProperty, AttributeItem::UnsignedInteger},
    {"rfModemPowerInner", s_sProperty, AttributeItem::UnsignedInteger},
    {"rfModemPowerOuter", s_sProperty, AttributeItem::UnsignedInteger},
    {"ledEnable", s_sProperty, AttributeItem::UnsignedInteger},
    {"frequencyMin", s_sProperty, AttributeItem::UnsignedInteger},
    {"frequencyMax", s_sProperty, AttributeItem::UnsignedInteger},
    {"frequencyStep", s_sProperty, AttributeItem::UnsignedInteger},
    {"paPowerCount", s_sProperty, AttributeItem::UnsignedInteger},
    {"paPowerLevel1", s_sProperty, AttributeItem::UnsignedInteger},
    {"paPowerLevel2", s_sProperty, AttributeItem::UnsignedInteger},
    {"paPowerLevel3", s_sProperty, AttributeItem::UnsignedInteger},
    {"paPowerLevel4", s_sProperty, AttributeItem::UnsignedInteger},
    {"paPowerLevel5", s_sProperty, AttributeItem::UnsignedInteger},
    {"compandingTableAvailable", s_sProperty, AttributeItem::UnsignedInteger},
    {"batteryDesignedCapacity", s_sProperty, AttributeItem::UnsignedInteger},
    {"uiType", s_sProperty, AttributeItem::UnsignedInteger},
    {"lowFreqRolloffAvailable", s_sProperty, AttributeItem::UnsignedInteger},
    {"timeCodeJammersAvailable", s_sProperty, AttributeItem::UnsignedInteger},
    {"txChannelNo", s_sProperty, AttributeItem::UnsignedInteger},
    {"txSlotNo", s_sProperty, AttributeItem::UnsignedInteger},
    {"auxButtonType", s_sProperty, AttributeItem::UnsignedInteger},
    {"firmwareSideVersion", s_sProperty, AttributeItem::String},
    {"hardwareVersion", s_sProperty, AttributeItem::String, {}, {"major", "minor", "revision"}},
    {"zarnGatewayId", s_sProperty, AttributeItem::String},
    {"zarnGatewayName", s_sProperty, AttributeItem::String},
    {"txTransmissionMode", s_sProperty, AttributeItem::String},
    {"txModel", s_sProperty, AttributeItem::String},
    {"batteryType", s_sProperty, AttributeItem::String},
    {"frequency", s_sConfig, AttributeItem::UnsignedInteger},
    {"sleepWakeInterval", s_sConfig, AttributeItem::UnsignedInteger},
    {"sleepWakeDuration", s_sConfig, AttributeItem::UnsignedInteger},
    {"paPowerSelected", s_sConfig, AttributeItem::UnsignedInteger},
    {"rfModemChannel", s_sConfig, AttributeItem::UnsignedInteger},
    {"powerMode", s_sConfig, AttributeItem::UnsignedInteger},
    {"muteMode", s_sConfig, AttributeItem::UnsignedInteger},
    {"groupMask", s_sConfig, AttributeItem::UnsignedInteger},
    {"linkId", s_sConfig, AttributeItem::UnsignedInteger},
    {"debugFunction", s_sConfig, AttributeItem::UnsignedInteger},
    {"compandingTableSelected", s_sConfig, AttributeItem::UnsignedInteger},
    {"frequencyAllocGroupId", s_sConfig, AttributeItem::UnsignedInteger},
    {"lowFreqRolloffSelected", s_sConfig, AttributeItem::UnsignedInteger},
    {"onOffButtonMode", s_sConfig, AttributeItem::UnsignedInteger},
    {"statusLedBrightness", s_sConfig, AttributeItem::UnsignedInteger},
    {"audioLedsMode", s_sConfig, AttributeItem::UnsignedInteger},
    {"auxButtonMode", s_sConfig, AttributeItem::UnsignedInteger},
    {"recordingMode", s_sConfig, AttributeItem::UnsignedInteger},
    {"frameRate", s_sConfig, AttributeItem::UnsignedInteger},
    {"samplesSinceMidnight", s_sConfig, AttributeItem::UnsignedInteger},
    {"timeCodeAutoForgetWhenIdle", s_sConfig, AttributeItem::UnsignedInteger},
    {"activeJammers", s_sConfig, AttributeItem::UnsignedInteger},
    {"audioMicGain", s_sConfig, AttributeItem::SignedInteger},
    {"inputPad", s_sConfig, AttributeItem::SignedInteger},
    {"frequencyAllocLicenceExemptOnly", s_sConfig, AttributeItem::Boolean},
    {"heartbeatLedEnabled", s_sConfig, AttributeItem::Boolean},
    {"heartbeatLogEnabled", s_sConfig, AttributeItem::Boolean},
    {"auxLedsEnabled", s_sConfig, AttributeItem::Boolean},
    {"name", s_sConfig, AttributeItem::String},
    {"polarity", s_sConfig, AttributeItem::String},
    {"timeCodeUserBits", s_sConfig, AttributeItem::Variant},
    {"batteryVoltage", s_sStatus, AttributeItem::UnsignedInteger},
    {"chargeState", s_sStatus, AttributeItem::UnsignedInteger},
    {"statusLock", s_sStatus, AttributeItem::UnsignedInteger},
    {"encryptionEnabled", s_sStatus, AttributeItem::UnsignedInteger},
    {"resetCode", s_sStatus, AttributeItem::UnsignedInteger},
    {"heartbeatCounter", s_sStatus, AttributeItem::UnsignedInteger},
    {"faultCounter", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryStateOfCharge", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryAveragePower", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryFullAvailableCapacity", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryRemainingCapacity", s_sStatus, AttributeItem::UnsignedInteger},
    {"maxRssiGatewayRfChannel", s_sStatus, AttributeItem::UnsignedInteger},
    {"sampleRate", s_sStatus, AttributeItem::UnsignedInteger},
    {"recordingHoursRemaining", s_sStatus, AttributeItem::UnsignedInteger},
    {"memoryStatus", s_sStatus, AttributeItem::UnsignedInteger},
    {"recordingDuration", s_sStatus, AttributeItem::UnsignedInteger},
    {"paPowerLevelSelected", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryBars", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryCycleCount", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryHealthPercent", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryMinutes", s_sStatus, AttributeItem::UnsignedInteger},
    {"cachedFrequencyAllocFeatureMask", s_sStatus, AttributeItem::UnsignedInteger},
    {"cachedUiFeatureMask", s_sStatus, AttributeItem::UnsignedInteger},
    {"lastRssi", s_sStatus, AttributeItem::SignedInteger},
    {"mcuTemperature", s_sStatus, AttributeItem::SignedInteger},
    {"batteryAverageCurrent", s_sStatus, AttributeItem::SignedInteger},
    {"batteryTemperature", s_sStatus, AttributeItem::SignedInteger},
    {"maxRssi", s_sStatus, AttributeItem::SignedInteger},
    {"zarnLinkStatus", s_sStatus, AttributeItem::SignedInteger},
    {"maxRssiGatewayId", s_sStatus, AttributeItem::String},
    {"recordingDurationDisplay", s_sStatus, AttributeItem::String},
    {"timeCodeDisplay", s_sStatus, AttributeItem::String},
    {"slotStatus", s_sStatus, AttributeItem::String},
    {"lock", s_sStatus, AttributeItem::String},
    {"talkSwitch", s_sStatus, AttributeItem::String},
    {"inMonitorRange", s_sStatus, AttributeItem::Boolean},
    {"inControlRange", s_sStatus, AttributeItem::Boolean},
    {"isJammed", s_sStatus, AttributeItem::Boolean},
    {"lastHeartbeat", s_sStatus, AttributeItem::DateTime},
    {"cmdIdentifyMe", s_sCommand, AttributeItem::Variant},
    {"cmdFormatRecorderMemory", s_sCommand, AttributeItem::Variant},
    {"cmdForgetTimeCode", s_sCommand, AttributeItem::Variant},
};

// The dock extras are 21 items; with the seven common ones and the bays list they give 29 entries.
// The root count stays 29 however many bays are added, since bays live inside that one list.
const GoldenTable_t s_DockItems{
    {"serialNumber", s_sProperty, AttributeItem::String},
    {"bootloaderVersion", s_sProperty, AttributeItem::String, {}, {"major", "minor", "revision", "build"}},
    {"hardwareVersion", s_sProperty, AttributeItem::String, {}, {"major", "minor", "revision"}},
    {"connectorProtocol", s_sProperty, AttributeItem::String},
    {"serialPort", s_sProperty, AttributeItem::UnsignedInteger},
    {"ethMacAddress", s_sProperty, AttributeItem::String},
    {"bayCount", s_sProperty, AttributeItem::UnsignedInteger},
    {"partNumber", s_sProperty, AttributeItem::String, {}, {"category", "item"}},
    {"hasEthernet", s_sProperty, AttributeItem::Boolean},
    {"name", s_sConfig, AttributeItem::String},
    {"linkId", s_sConfig, AttributeItem::UnsignedInteger},
    {"ethIpAddress", s_sConfig, AttributeItem::String},
    {"ethGatewayIp", s_sConfig, AttributeItem::String},
    {"ethSubnetMask", s_sConfig, AttributeItem::String},
    {"dhcpEnabled", s_sConfig, AttributeItem::Boolean},
    {"current", s_sStatus, AttributeItem::SignedInteger},
    {"heartbeatCounter", s_sStatus, AttributeItem::UnsignedInteger},
    {"timeCodeJamActive", s_sStatus, AttributeItem::Boolean},
    {"cmdIdentifyMe", s_sCommand, AttributeItem::Variant},
    {"cmdStartTimeCodeJam", s_sCommand, AttributeItem::Variant},
    {"cmdStopTimeCodeJam", s_sCommand, AttributeItem::Variant},
};

// Without "deviceId" and "family", whose values depend on the dock.
const GoldenTable_t s_BayItems{
    {"hasRecordingSupport", s_sProperty, AttributeItem::Boolean},
    {"chargeRate", s_sConfig, AttributeItem::UnsignedInteger},
    {"dischargeRate", s_sConfig, AttributeItem::UnsignedInteger},
    {"mode", s_sConfig, AttributeItem::UnsignedInteger},
    {"storageSoc", s_sConfig, AttributeItem::UnsignedInteger},
    {"cycleTarget", s_sConfig, AttributeItem::UnsignedInteger},
    {"autoForgetWhenIdleHours", s_sConfig, AttributeItem::UnsignedInteger},
    {"frameRate", s_sConfig, AttributeItem::UnsignedInteger},
    {"samplesSinceMidnight", s_sConfig, AttributeItem::UnsignedInteger},
    {"userBits", s_sConfig, AttributeItem::String},
    {"jammerActive", s_sConfig, AttributeItem::Boolean},
    {"bayState", s_sStatus, AttributeItem::Variant},
    {"errors", s_sStatus, AttributeItem::Variant},
    {"cyclesCompleted", s_sStatus, AttributeItem::UnsignedInteger},
    {"avgCycleChargeTime", s_sStatus, AttributeItem::UnsignedInteger},
    {"avgCycleDischargeTime", s_sStatus, AttributeItem::UnsignedInteger},
    {"chargeStatus", s_sStatus, AttributeItem::Variant},
    {"batterySoc", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryVoltage", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryCurrent", s_sStatus, AttributeItem::SignedInteger},
    {"batteryTemp", s_sStatus, AttributeItem::SignedInteger},
    {"batteryCycles", s_sStatus, AttributeItem::Real},
    {"batterySerialNumber", s_sStatus, AttributeItem::String},
    {"batteryFullCapacity", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryDesignCapacity", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryTimeToFull", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryTimeToEmpty", s_sStatus, AttributeItem::UnsignedInteger},
    {"batteryType", s_sStatus, AttributeItem::Variant},
    {"heartbeatCounter", s_sStatus, AttributeItem::UnsignedInteger},
    {"lastHeartbeat", s_sStatus, AttributeItem::DateTime},
    {"isJammed", s_sStatus, AttributeItem::Boolean},
    {"memoryStatus", s_sStatus, AttributeItem::Variant},
    {"hoursRemaining", s_sStatus, AttributeItem::UnsignedInteger},
    {"sampleRate", s_sStatus, AttributeItem::UnsignedInteger},
    {"timeCodeDisplay", s_sStatus, AttributeItem::String},
    {"heartbeatLogEnabled", s_sConfig, AttributeItem::Boolean},
};

// This builds the full expected item set of one bay: its own id, the owning device's id and the
// family, ahead of the 36 shared items, 39 in all.
GoldenTable_t BayItems(const QString& sFamily, const QString& sDeviceId, const QString& sBayId)
{
    return GoldenTable_t{
               {"id", s_sProperty, AttributeItem::String, sBayId},
               {"deviceId", s_sProperty, AttributeItem::String, sDeviceId},
               {"family", s_sProperty, AttributeItem::String, sFamily},
           } +
           s_BayItems;
}

// A valid value is written as its type name and text, so QVariant(false) becomes bool(false), and
// an invalid QVariant becomes null. This keeps a missing value apart from a typed but empty one.
QString ValueText(const QVariant& value)
{
    return value.isValid() ? QStringLiteral("%1(%2)").arg(QString::fromLatin1(value.typeName()), value.toString())
                           : QStringLiteral("null");
}

// This builds one line per item: the key, then key=value pairs for every sub-item in the map's
// sorted key order. The same sub-items therefore always print the same way, however they were
// inserted.
QString Describe(const QString& sKey, const QVariantMap& subItems)
{
    QStringList parts{sKey};
    for (auto it = subItems.cbegin(); it != subItems.cend(); ++it)
    {
        parts << it.key() + QLatin1Char('=') + ValueText(it.value());
    }
    return parts.join(QLatin1Char(' '));
}

// Every leaf of one level of a raw dictionary, one line each, in key order; lists are left out.
QStringList DescribeLeaves(const QVariantMap& raw)
{
    QStringList lines;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
    {
        if (it.value().typeId() == QMetaType::QVariantMap)
        {
            lines << Describe(it.key(), it.value().toMap());
        }
    }
    return lines;
}

QStringList DescribeGolden(const GoldenTable_t& table)
{
    QStringList lines;
    for (const Golden_t& item : table)
    {
        // Every item gets attributeType, valueType and value, the three sub-items a status or
        // property item shows in a default tree.
        QVariantMap subItems{{SubItem::sAttributeType, item.sKind},
                             {SubItem::sValueType, uint32_t(item.valueType)},
                             {SubItem::sValue, item.initialValue}};
        // Config items also carry the requested and failed request values plus the length and
        // range limits, all null in a default tree.
        if (item.sKind == s_sConfig)
        {
            for (const QString& sLimit : {SubItem::sRequestedValue, SubItem::sFailedRequestValue, SubItem::sLengthMax,
                                          SubItem::sValueMax, SubItem::sValueMin, SubItem::sValueStep})
            {
                subItems.insert(sLimit, QVariant());
            }
        }
        for (const QString& sSubItem : item.subItems)
        {
            subItems.insert(sSubItem, QVariant());
        }
        lines << Describe(item.sKey, subItems);
    }
    // Sorting whole lines reproduces the key order of DescribeLeaves, because each key is followed
    // by a space, which sorts before any letter. For example, frequency sorts ahead of
    // frequencyAllocGroupId in both.
    lines.sort();
    return lines;
}

// This collects the names of list-valued entries, in key order, to check which containers a
// default tree has.
QStringList ListNames(const QVariantMap& raw)
{
    QStringList names;
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
    {
        if (it.value().typeId() == QMetaType::QVariantList)
        {
            names << it.key();
        }
    }
    return names;
}

} // namespace

class FamilyKeySetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a default tree's map with the expected lines from its tables, the names of
    // its list entries and its total entry count. The gateway row without a family checks that a
    // null family name still yields the full table.
    void DefaultTreesMatchTheirTables_data()
    {
        QTest::addColumn<QVariantMap>("raw");
        QTest::addColumn<QStringList>("golden");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<int>("entries");

        // GetDefaultAttributesMap returns a pointer to a newly built tree; only its map is kept
        // for the row.
        QTest::newRow("gateway") << GatewayDeviceAttributes::GetDefaultAttributesMap("zarnGateway")->GetMap()
                                 << DescribeGolden(CommonItems("zarnGateway") + s_GatewayItems) << QStringList()
                                 << 28;
        QTest::newRow("gateway without family") << GatewayDeviceAttributes::GetDefaultAttributesMap(QString())->GetMap()
                                                << DescribeGolden(CommonItems(QString()) + s_GatewayItems)
                                                << QStringList() << 28;
        QTest::newRow("recorder") << RecorderDeviceAttributes::GetDefaultAttributesMap("recorder")->GetMap()
                                  << DescribeGolden(CommonItems("recorder") + s_RecorderItems) << QStringList()
                                  << 10;
        QTest::newRow("transmitter")
            << TransmitterDeviceAttributes::GetDefaultAttributesMap("zarnTransmitter")->GetMap()
            << DescribeGolden(CommonItems("zarnTransmitter") + s_TransmitterItems) << QStringList{"rssiList"} << 115;
        QTest::newRow("charge dock") << ChargeDockAttributes::GetDefaultAttributesMap("corvidChargeDock")->GetMap()
                                     << DescribeGolden(CommonItems("corvidChargeDock") + s_DockItems)
                                     << QStringList{"bays"} << 29;
    }

    void DefaultTreesMatchTheirTables()
    {
        QFETCH(QVariantMap, raw);
        QFETCH(QStringList, golden);
        QFETCH(QStringList, lists);
        QFETCH(int, entries);

        // The size check covers entries that neither DescribeLeaves nor ListNames reports. For
        // example, 28 for a gateway is seven common items plus 21 gateway items, with nothing else
        // at the root.
        QCOMPARE(raw.size(), entries);
        QCOMPARE(DescribeLeaves(raw), golden);
        QCOMPARE(ListNames(raw), lists);
        // A default tree's lists exist but start empty; bays and rssi entries are only added
        // later.
        for (const QString& sList : lists)
        {
            QVERIFY(raw.value(sList).toList().isEmpty());
        }
    }

    // Two factory calls must yield separate trees, so a name and an rssiList entry written to the
    // first must not appear in the second. The pointers are const, but the trees they point to can
    // still be changed.
    void EachCallBuildsANewTree()
    {
        using Item = TransmitterDeviceAttributes::Attributes::Item;
        const DeviceAttributes::Ptr_t pFirst = TransmitterDeviceAttributes::GetDefaultAttributesMap("lm60Transmitter");
        const DeviceAttributes::Ptr_t pSecond = TransmitterDeviceAttributes::GetDefaultAttributesMap("lm60Transmitter");
        pFirst->SetValue(Item::sName, QStringLiteral("Boom left"));
        // This adds an rssi item under the rssiList entry with id 7 of the first tree only; the
        // second tree's list must stay empty.
        pFirst->AddProperty({{Item::sRssiList, "7"}}, Item::RssiMap::sRssi, AttributeItem::SignedInteger);
        QVERIFY(!pSecond->GetValue(Item::sName).isValid());
        QVERIFY(pSecond->GetIdsList(Item::sRssiList).isEmpty());
    }

    void NetworkSettingsKeys()
    {
        using NetworkSettings = GatewayDeviceAttributes::CommandPayload::NetworkSettings;
        // This pins the key strings used inside a network settings command payload, so a renamed
        // constant fails here.
        QCOMPARE(QStringList({NetworkSettings::sIpAddress, NetworkSettings::sSubnetMask, NetworkSettings::sGatewayIp}),
                 QStringList({"ipAddress", "subnetMask", "gatewayIp"}));
    }

    // The bay command key constants exist, but creating a bay must not add any of them as items
    // inside the bay.
    void BayCommandKeysAreNotBayItems()
    {
        using BayItem = ChargeDockAttributes::Attributes::Item::BayItem;
        const QStringList commands{BayItem::sCmdIdentifyMe, BayItem::sCmdForgetTimeCode,
                                   BayItem::sCmdFormatRecorderMemory, BayItem::sCmdSetTimeCodeAutoForget};
        QCOMPARE(commands, QStringList({"cmdIdentifyMe", "cmdForgetTimeCode", "cmdFormatRecorderMemory",
                                        "cmdSetTimeCodeAutoForget"}));
        const DeviceAttributes::Ptr_t pDock = ChargeDockAttributes::GetDefaultAttributesMap("kvelChargeDock");
        ChargeDockAttributes::CreateDefaultBayAttributesMap("kvelChargeDock", "KD-9", "0", pDock);
        for (const QString& sCommand : commands)
        {
            // QVERIFY2 prints the offending command name when the check fails.
            QVERIFY2(!pDock->Contains({{"bays", "0"}}, sCommand), qPrintable(sCommand));
        }
    }

    // Command items can only be added at the root. AddItems with a nested path returns false and
    // adds the command neither in the bay nor at the root. At the root the first call succeeds and
    // a second call with the same key returns false.
    void TableCommandsExistOnlyAtTheRoot()
    {
        DeviceAttributes tree(QStringLiteral("zarnGateway"));
        // A group lists the kind, the value type and the keys that receive them.
        const AttributeTable::Groups_t commands{{AttributeTable::Command, AttributeItem::Variant, {"cmdReboot"}}};
        QVERIFY(!AttributeTable::AddItems(tree, {{"bays", "0"}}, commands));
        QVERIFY(!tree.Contains({{"bays", "0"}}, "cmdReboot"));
        QVERIFY(!tree.Contains("cmdReboot"));
        QVERIFY(AttributeTable::AddItems(tree, {}, commands));
        QVERIFY(tree.IsCommand("cmdReboot"));
        QVERIFY(!AttributeTable::AddItems(tree, {}, commands));
    }

    // Each row writes one transmitter item and states the expected stored value. The Variant item
    // keeps text as text and a number as a number, and the SignedInteger item turns the text -6
    // into the int -6. The DateTime item stores the date-time unchanged.
    void ValuesKeepTheirTypes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        const QDateTime heard(QDate(2026, 3, 1), QTime(12, 30, 5), Qt::UTC);
        QTest::newRow("user bits text") << "timeCodeUserBits" << QVariant("0A1B2C3D") << QVariant("0A1B2C3D");
        QTest::newRow("user bits number") << "timeCodeUserBits" << QVariant(1234) << QVariant(1234);
        QTest::newRow("mic gain negative") << "audioMicGain" << QVariant(-6) << QVariant(-6);
        QTest::newRow("input pad negative text") << "inputPad" << QVariant("-6") << QVariant(-6);
        QTest::newRow("heartbeat date-time") << "lastHeartbeat" << QVariant(heard) << QVariant(heard);
    }

    void ValuesKeepTheirTypes()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        const DeviceAttributes::Ptr_t pTree = TransmitterDeviceAttributes::GetDefaultAttributesMap("zarnTransmitter");
        pTree->SetValue(key, input);
        QCOMPARE(pTree->GetValue(key), expected);
        // Comparing typeId makes the row fail if, for example, the text -6 was kept as a string.
        QCOMPARE(pTree->GetValue(key).typeId(), expected.typeId());
    }

    // Three bays are created under one dock whose id is set first, so each bay's deviceId must
    // come out as CD-42.
    void BaysHoldTheirIdAndItems()
    {
        const DeviceAttributes::Ptr_t pDock = ChargeDockAttributes::GetDefaultAttributesMap("corvidChargeDock");
        pDock->SetId("CD-42");
        for (const QString& sBayId : QStringList{"0", "1", "2"})
        {
            // The family and id are read back from the dock itself, so the bay's deviceId and
            // family match the tree that holds it.
            ChargeDockAttributes::CreateDefaultBayAttributesMap(pDock->GetFamily(), pDock->GetId(), sBayId, pDock);
        }
        // Ids come back in the order the bays were added.
        QCOMPARE(pDock->GetIdsList("bays"), QStringList({"0", "1", "2"}));
        const QVariantList bays = pDock->GetMap().value("bays").toList();
        QCOMPARE(bays.size(), 3);
        for (int i = 0; i < bays.size(); ++i)
        {
            const QString sBayId = QString::number(i);
            // Each bay is reached by its path into the bays list and converted to a plain map, so
            // it can use the same line comparison as the root.
            const QVariantMap raw = pDock->GetNestedMapAttributeItem({{"bays", sBayId}})->Convert().toMap();
            QCOMPARE(raw.size(), 39);
            QCOMPARE(DescribeLeaves(raw), DescribeGolden(BayItems("corvidChargeDock", "CD-42", sBayId)));
        }
        // All bays live inside the single bays entry, so the root still has its 29 entries.
        QCOMPARE(pDock->GetMap().size(), 29);
    }

    // CreateDefaultBayAttributesMap also works on a plain DeviceAttributes tree that has no bays
    // list yet, and that tree's bays entry then lists only bay 3.
    void BayItemsCanBeAddedToAnyTree()
    {
        const DeviceAttributes::Ptr_t pTree = DeviceAttributes::Ptr_t::create("kvelChargeDock");
        ChargeDockAttributes::CreateDefaultBayAttributesMap("kvelChargeDock", "KD-1", "3", pTree);
        QCOMPARE(pTree->GetIdsList("bays"), QStringList({"3"}));
        QCOMPARE(pTree->GetValue({{"bays", "3"}}, "deviceId"), QVariant("KD-1"));

        // This passes a null tree pointer; the test only requires that the call returns without
        // crashing.
        ChargeDockAttributes::CreateDefaultBayAttributesMap("kvelChargeDock", "KD-1", "3", {});
    }

    // Creating a bay id that already exists leaves the bay untouched, even with a different family
    // and device id. Its values, the changed limit and its deviceId CD-1 all stay, and no
    // AttributesUpdated signal is emitted.
    void SecondBayCallKeepsTheBay()
    {
        const DeviceAttributes::Ptr_t pDock = ChargeDockAttributes::GetDefaultAttributesMap("corvidChargeDock");
        ChargeDockAttributes::CreateDefaultBayAttributesMap("corvidChargeDock", "CD-1", "0", pDock);
        ChargeDockAttributes::CreateDefaultBayAttributesMap("corvidChargeDock", "CD-1", "1", pDock);
        const NestedItems_t bay{{"bays", "1"}};
        // batterySoc is an UnsignedInteger item, so the int 77 is read back as 77u.
        pDock->SetValue(bay, "batterySoc", 77);
        pDock->SetValue(bay, "mode", 2);
        pDock->SetSubItemValue(bay, "chargeRate", SubItem::sValueMax, 5);
        const QVariantMap before = pDock->GetMap();

        // The spy is attached after the edits above, so it counts only signals from the repeated
        // call.
        QSignalSpy spy(pDock.data(), &DeviceAttributes::AttributesUpdated);
        ChargeDockAttributes::CreateDefaultBayAttributesMap("otherFamily", "CD-2", "1", pDock);
        QCOMPARE(pDock->GetMap(), before);
        QCOMPARE(pDock->GetIdsList("bays"), QStringList({"0", "1"}));
        QCOMPARE(pDock->GetValue(bay, "batterySoc"), QVariant(77u));
        QCOMPARE(pDock->GetValue(bay, "deviceId"), QVariant("CD-1"));
        QCOMPARE(spy.count(), 0);
    }

    // A change inside a bay is emitted once from the dock, with the dock id as the first argument
    // and a list of views as the second. Each view holds the path to the bay, the item name and
    // the item's whole sub-item map.
    void BayChangeIsRelayedWithItsPath()
    {
        const DeviceAttributes::Ptr_t pDock = ChargeDockAttributes::GetDefaultAttributesMap("corvidChargeDock");
        pDock->SetId("CD-7");
        for (const QString& sBayId : QStringList{"0", "1", "2"})
        {
            ChargeDockAttributes::CreateDefaultBayAttributesMap("corvidChargeDock", "CD-7", sBayId, pDock);
        }
        QSignalSpy spy(pDock.data(), &DeviceAttributes::AttributesUpdated);
        pDock->SetValue({{"bays", "2"}}, "batterySoc", 80);

        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("CD-7"));
        // The second signal argument is a QVariant holding an ItemViewList_t and must be unpacked
        // with value<>().
        const auto views = spy.at(0).at(1).value<AttributeItem::ItemViewList_t>();
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.at(0).nestedItems, NestedItems_t({{"bays", "2"}}));
        QCOMPARE(views.at(0).sItem, QStringLiteral("batterySoc"));
        const QVariantMap subItems = views.at(0).value.toMap();
        QCOMPARE(subItems.value(SubItem::sValue), QVariant(80u));
        QCOMPARE(subItems.value(SubItem::sAttributeType), QVariant(s_sStatus));
        // Only bay 2 changed; bay 1's batterySoc is still unset.
        QVERIFY(!pDock->GetValue({{"bays", "1"}}, "batterySoc").isValid());
    }

    // lastHeartbeat stays a QDateTime whatever is written: a date-time is stored as is, and text
    // that cannot be read becomes an invalid QDateTime rather than a string.
    void BayHeartbeatIsADateTime_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime heard(QDate(2026, 12, 16), QTime(6, 30), Qt::UTC);
        QTest::newRow("date-time") << QVariant(heard) << heard;
        QTest::newRow("unreadable text") << QVariant("not a time") << QDateTime();
    }

    void BayHeartbeatIsADateTime()
    {
        QFETCH(QVariant, input);
        QFETCH(QDateTime, expected);
        const DeviceAttributes::Ptr_t pDock = ChargeDockAttributes::GetDefaultAttributesMap("corvidChargeDock");
        ChargeDockAttributes::CreateDefaultBayAttributesMap("corvidChargeDock", "CD-1", "0", pDock);
        pDock->SetValue({{"bays", "0"}}, "lastHeartbeat", input);
        const QVariant stored = pDock->GetValue({{"bays", "0"}}, "lastHeartbeat");
        // The type is checked separately, because an invalid QDateTime and a stored string could
        // both convert to the same empty date-time.
        QCOMPARE(stored.typeId(), QMetaType::QDateTime);
        QCOMPARE(stored.toDateTime(), expected);
    }
};

QTEST_GUILESS_MAIN(FamilyKeySetsTest)
#include "tst_family_key_sets.moc"
