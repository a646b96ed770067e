/*
 * Builds the attribute tree of a multi-channel receiver from fixed tables of item specs, each a
 * name, a kind (config, status or property) and a value type. AddItems files each spec of a table
 * under one nested path. The device items sit at the root next to an empty channels list. The
 * static Create functions add a channel's items under its entry in that list, and an antenna's or
 * slot's items one level further down. OnDisconnected clears the connected flag and every listed
 * channel's active flag before the base handler runs.
 */
#include "devices/ReceiverDevice.h"

#include "core/MapAttributeItem.h"

namespace VRN
{

namespace
{

using ValueType_e = AttributeItem::ValueType_e;

// One row of an item table; rows are turned into attribute items by AddItems.
struct ItemSpec_t
{
    // Latin-1 text, converted to QString in AddItems.
    const char* szName;
    // Compared by value with the three kind names; any kind other than config or status is added
    // as a property.
    QString sKind;
    ValueType_e valueType;
};

// Short accessors for the shared kind names, so the tables below stay readable.
const QString& Config()
{
    return MapAttributeItem::Item::AttributeType::sConfig;
}

const QString& Status()
{
    return MapAttributeItem::Item::AttributeType::sStatus;
}

const QString& Property()
{
    return MapAttributeItem::Item::AttributeType::sProperty;
}

// Items of the tree's root; deviceId is a config item here but a property item under each channel.
QList<ItemSpec_t> DeviceItems()
{
    return {
        {"deviceId", Config(), AttributeItem::String},       {"flash", Config(), AttributeItem::Variant},
        {"encryptionMode", Status(), AttributeItem::Variant}, {"multiAntennaMode", Status(), AttributeItem::Variant},
        {"rfBand", Status(), AttributeItem::String},          {"transmissionMode", Status(), AttributeItem::Variant},
        {"connected", Status(), AttributeItem::Boolean},      {"lockStatus", Status(), AttributeItem::String},
        {"deviceModel", Property(), AttributeItem::String},   {"macAddress", Property(), AttributeItem::String},
    };
}

// Appends one group of items that share their kind and value type.
void AddGroup(QList<ItemSpec_t>& items, const QString& sKind, ValueType_e valueType,
              std::initializer_list<const char*> names)
{
    // Appends in the order given, so a table's order follows the order of its add calls.
    for (const char* szName : names)
    {
        items.append({szName, sKind, valueType});
    }
}

QList<ItemSpec_t> ChannelItems()
{
    QList<ItemSpec_t> items;
    // Binds the list once so each group below names only its kind, type and names.
    const auto add = [&items](const QString& sKind, ValueType_e valueType, std::initializer_list<const char*> names) {
        AddGroup(items, sKind, valueType, names);
    };
    add(Config(), AttributeItem::Variant,
        {"flash", "audioMute", "squelchValue", "squelchValueIndex", "commandModeValueIndex", "clockValueIndex",
         "lockMode", "boosterFeed"});
    add(Config(), AttributeItem::UnsignedInteger, {"meterRate", "frequency", "frequency2"});
    add(Config(), AttributeItem::SignedInteger, {"audioGain"});
    add(Config(), AttributeItem::String, {"channelName"});
    add(Status(), AttributeItem::Variant,
        {"encryptionStatus", "fdMode", "interferenceStatus", "interferenceStatus2", "antennaStatus",
         "antennaStatusF2", "txBatteryType", "txModel", "txPolarity", "antennaDiversity", "peakWarning",
         "commandStatusAf", "commandStatusCom"});
    add(Status(), AttributeItem::String,
        {"groupChannel", "groupChannel2", "unregisteredTxStatus", "txDeviceId", "txLock", "txMuteModeStatus",
         "txTalkSwitch", "audioOutLvlSwitch"});
    add(Status(), AttributeItem::UnsignedInteger,
        {"audioLedBitmap", "channelQuality", "txBatteryBars", "txBatteryChargePercent", "txBatteryCycleCount",
         "txBatteryHealthPercent", "txBatteryMinutes", "txPowerLevel"});
    add(Status(), AttributeItem::SignedInteger,
        {"audioLevelPeak", "audioLevelRms", "txBatteryTemperatureCelsius", "txBatteryTemperatureFahrenheit",
         "txInputPad", "txOffset"});
    add(Status(), AttributeItem::Boolean, {"active"});
    // These three are filled by CreateDefaultChannelAttributesMap right after the items are added.
    add(Property(), AttributeItem::String, {"deviceId", "deviceUuid", "family"});
    add(Property(), AttributeItem::Variant, {"squelchAvailable", "commandModeAvailable"});
    return items;
}

// Each antenna carries a second pair of readings with the F2 suffix next to the first pair.
QList<ItemSpec_t> AntennaItems()
{
    return {
        {"rssi", Status(), AttributeItem::SignedInteger},
        {"rssiLedBitmap", Status(), AttributeItem::UnsignedInteger},
        {"rssiF2", Status(), AttributeItem::SignedInteger},
        {"rssiLedBitmapF2", Status(), AttributeItem::UnsignedInteger},
    };
}

QList<ItemSpec_t> SlotItems()
{
    QList<ItemSpec_t> items;
    const auto add = [&items](const QString& sKind, ValueType_e valueType, std::initializer_list<const char*> names) {
        AddGroup(items, sKind, valueType, names);
    };
    add(Status(), AttributeItem::UnsignedInteger,
        {"slotBatteryBars", "slotBatteryChargePercent", "slotBatteryCycleCount", "slotBatteryHealthPercent",
         "slotBatteryMinutes", "slotRfPower"});
    add(Status(), AttributeItem::Variant, {"slotZarnLinkStatus"});
    add(Status(), AttributeItem::String, {"slotStatus"});
    add(Config(), AttributeItem::SignedInteger, {"slotInputPad", "slotOffset"});
    add(Config(), AttributeItem::Variant, {"slotPolarity", "slotRfOutput", "slotRfPowerMode"});
    add(Config(), AttributeItem::String, {"slotTxDeviceId"});
    add(Property(), AttributeItem::Variant, {"slotTxModel"});
    add(Property(), AttributeItem::String, {"slotBatteryType"});
    return items;
}

void AddItems(Attributes& attributes, const AttributeItem::NestedItems_t& path, const QList<ItemSpec_t>& items)
{
    for (const ItemSpec_t& item : items)
    {
        const QString sName = QString::fromLatin1(item.szName);
        // Config and Status are checked first; everything else, Property included, ends in the
        // last branch.
        if (item.sKind == Config())
        {
            attributes.AddConfig(path, sName, item.valueType);
        }
        else if (item.sKind == Status())
        {
            attributes.AddStatus(path, sName, item.valueType);
        }
        else
        {
            attributes.AddProperty(path, sName, item.valueType);
        }
    }
}

// One path step naming the channels list and the entry: channel "2" gives {{"channels", "2"}};
// antenna and slot paths append a second step to it.
AttributeItem::NestedItems_t ChannelPath(const QString& sChannelId)
{
    return {{ReceiverDevice::Attributes::Item::DeviceItem::sChannels, sChannelId}};
}

} // namespace

// Starts with the root items and an empty channels list; channels come later through the static
// Create functions.
ReceiverDevice::ReceiverDevice(const QString& sFamily, const QString& sId)
    : Device(GetDefaultDeviceAttributesMap(sFamily), sId)
{
}

// The base receiver lists no channels, antennas or slots, so its OnDisconnected resets only the
// device-level flag.
QStringList ReceiverDevice::GetAllChannels()
{
    return {};
}

QStringList ReceiverDevice::GetAllAntennas()
{
    return {};
}

QStringList ReceiverDevice::GetAllSlots()
{
    return {};
}

QSharedPointer<DeviceAttributes> ReceiverDevice::GetDefaultDeviceAttributesMap(const QString& sFamily)
{
    auto pAttributes = QSharedPointer<DeviceAttributes>::create(sFamily);
    AddItems(*pAttributes, {}, DeviceItems());
    // The list starts empty; each CreateDefaultChannelAttributesMap call fills in one entry's
    // items.
    pAttributes->AddMapList(Attributes::Item::DeviceItem::sChannels);
    return pAttributes;
}

void ReceiverDevice::CreateDefaultChannelAttributesMap(const QString& sFamily, const QString& sDeviceUuid,
                                                       const QString& sDeviceId, const QString& sChannelId,
                                                       QSharedPointer<DeviceAttributes> pAttributes)
{
    const AttributeItem::NestedItems_t path = ChannelPath(sChannelId);
    AddItems(*pAttributes, path, ChannelItems());
    // Set after AddItems so the three property items already exist under the channel path.
    pAttributes->SetValue(path, Attributes::Item::ChannelItem::sDeviceId, sDeviceId);
    pAttributes->SetValue(path, Attributes::Item::ChannelItem::sDeviceUuid, sDeviceUuid);
    pAttributes->SetValue(path, Attributes::Item::ChannelItem::sFamily, sFamily);
}

void ReceiverDevice::CreateDefaultChannelAntennaAttributesMap(const QString& sChannelId, const QString& sAntennaId,
                                                              QSharedPointer<DeviceAttributes> pAttributes)
{
    AttributeItem::NestedItems_t path = ChannelPath(sChannelId);
    // An antenna sits below its channel: channel "1" and antenna "A" give {{"channels", "1"},
    // {"antennas", "A"}}.
    path.append({Attributes::Item::ChannelItem::sAntennas, sAntennaId});
    AddItems(*pAttributes, path, AntennaItems());
}

void ReceiverDevice::CreateDefaultChannelSlotAttributesMap(const QString& sChannelId, const QString& sSlotId,
                                                           QSharedPointer<DeviceAttributes> pAttributes)
{
    AttributeItem::NestedItems_t path = ChannelPath(sChannelId);
    // Slots follow the same pattern under the channel's slots list.
    path.append({Attributes::Item::ChannelItem::sSlots, sSlotId});
    AddItems(*pAttributes, path, SlotItems());
}

void ReceiverDevice::OnDisconnected()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // Reset before the base handler runs, so the flags are already false when it does.
    pAttributes->SetValue(Attributes::Item::DeviceItem::sConnected, false);
    const QStringList channels = GetAllChannels();
    for (const QString& sChannelId : channels)
    {
        // Only channels that GetAllChannels reports are touched.
        pAttributes->SetValue(ChannelPath(sChannelId), Attributes::Item::ChannelItem::sActive, false);
    }
    Device::OnDisconnected();
}

} // namespace VRN
