/*
 * Describes each channel in an inventory: its configuration and status attributes, a slot index
 * placed after the highest one in use, and a list of scene ids. The scene list is announced
 * whenever it changes but is left out of what is saved. Restoring first rewrites any slot index
 * stored with an unsigned-integer type as a real one, then hands the data to the base inventory. A
 * static-initialization hook registers the type with Qt's meta-type system.
 */
#include "stores/ChannelInventory.h"

#include <QDebug>

#include <cmath>

namespace VRN
{

namespace
{

// The sub-item key under which a stored attribute keeps its value type, as the migration below
// reads and rewrites it.
const QString s_sValueType = MapAttributeItem::Item::SubItem::sValueType;

} // namespace

ChannelInventory::ChannelInventory(QObject* pParent) : Inventory(pParent)
{
}

ChannelInventory::~ChannelInventory() = default;

void ChannelInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szNameKey, AttributeItem::String, Item::s_szNameDefault);
    pAttributes->AddConfig(Item::s_szRxUnitDeviceIdKey, AttributeItem::String, Item::s_szRxUnitIdDefault);
    pAttributes->AddConfig(Item::s_szRxChannelNumber, AttributeItem::String, Item::s_szRxChannelfault);
    pAttributes->AddConfig(Item::s_szTxDeviceIdKey, AttributeItem::String, Item::s_szTxIdDefault);
    pAttributes->AddConfig(Item::s_szGroupKey, AttributeItem::UnsignedInteger, 0u);
    // The default is computed here, when the attributes are created, from the channels already
    // present.
    pAttributes->AddConfig(Item::s_szSlotIndexKey, AttributeItem::Real, GetNextSlotIndex());
    pAttributes->AddConfig(Item::s_szFrequencyKey, AttributeItem::Real, 0.0);
    pAttributes->AddConfig(Item::s_szSettingsLockKey, AttributeItem::Boolean, true);
    pAttributes->AddConfig(Item::s_szUiTabIndexKey, AttributeItem::UnsignedInteger, 0u);
    pAttributes->AddConfig(Item::s_szRxPanelVisible, AttributeItem::Boolean, true);
    pAttributes->AddStatus(Item::s_szRxFamily, AttributeItem::String);
    pAttributes->AddStatus(Item::s_szRxUnitDeviceUuidKey, AttributeItem::String);
    pAttributes->AddStatus(Item::s_szTxFamily, AttributeItem::String);
    pAttributes->AddStatus(Item::s_szTxDeviceUuidKey, AttributeItem::String);
    pAttributes->AddMapList(Item::s_szScenesKey);
}

double ChannelInventory::GetNextSlotIndex() const
{
    double dHighest = 0.0;
    for (const QString& szId : GetItemIds())
    {
        dHighest = std::max(dHighest, GetItemValue(szId, Item::s_szSlotIndexKey).toDouble());
    }
    // The fraction of the highest slot is dropped before adding one. Slots 2.5 and 3 give 4, a
    // lone slot 2.5 gives 3, and an empty inventory gives 1.
    return std::trunc(dHighest) + 1.0;
}

bool ChannelInventory::AddScene(const QString& szSceneId, const QString& szChannelId)
{
    bool bChanged = false;
    // Success and change are reported separately: a call that leaves the list as it was announces
    // nothing.
    const bool bDone = AddToList(szChannelId, Item::s_szScenesKey, szSceneId, bChanged);
    if (bChanged)
    {
        AnnounceScenes(szChannelId);
    }
    return bDone;
}

bool ChannelInventory::RemoveScene(const QString& szSceneId, const QString& szChannelId)
{
    bool bChanged = false;
    // Same rule as AddScene: only an actual removal is announced.
    const bool bDone = RemoveFromList(szChannelId, Item::s_szScenesKey, szSceneId, bChanged);
    if (bChanged)
    {
        AnnounceScenes(szChannelId);
    }
    return bDone;
}

void ChannelInventory::AnnounceScenes(const QString& szChannelId)
{
    // Reached only after a change, so the channel exists. The full list is sent, not just the
    // added or removed id.
    const QStringList scenes = GetItem(szChannelId)->GetIdsList(Item::s_szScenesKey);
    Q_EMIT inventoryItemAttributeUpdated(szChannelId, {AttributeItem::ItemView_t(Item::s_szScenesKey, scenes)});
}

QVariant ChannelInventory::Dehydrate() const
{
    QVariantMap persisted = Inventory::Dehydrate().toMap();
    for (auto it = persisted.begin(); it != persisted.end(); ++it)
    {
        QVariantMap channel = it.value().toMap();
        // Scene lists are dropped from the saved data, so a saved file carries no scene list for
        // any channel.
        channel.remove(Item::s_szScenesKey);
        it.value() = channel;
    }
    return persisted;
}

bool ChannelInventory::Rehydrate(const QVariant& data)
{
    // Migration runs on a copy before the base restore, so the base sees only current value types.
    return Inventory::Rehydrate(MigrateLegacySlotIndex(data.toMap()));
}

QVariantMap ChannelInventory::MigrateLegacySlotIndex(const QVariantMap& stored)
{
    // Slots were whole numbers once. The restore keeps the stored value type, so a channel stored
    // then would go on holding whole slot numbers only.
    QVariantMap migrated = stored;
    for (auto it = migrated.begin(); it != migrated.end(); ++it)
    {
        QVariantMap channel = it.value().toMap();
        QVariantMap slotIndex = channel.value(Item::s_szSlotIndexKey).toMap();
        // Only unsigned-integer entries change; other types are kept as they are, so a second run
        // changes nothing more.
        if (slotIndex.value(s_sValueType).toUInt() != AttributeItem::UnsignedInteger)
        {
            continue;
        }
        // Stored as uint so it compares like the value read above. Only the type is rewritten; the
        // stored slot number itself is not touched.
        slotIndex.insert(s_sValueType, static_cast<uint>(AttributeItem::Real));
        channel.insert(Item::s_szSlotIndexKey, slotIndex);
        it.value() = channel;
        qWarning() << s_szSlotIndexMigratedMsg << it.key();
    }
    return migrated;
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterChannelInventory()
{
    qRegisterMetaType<VRN::ChannelInventory>();
}

} // namespace

// Runs the registration during static initialization, before main() starts.
Q_CONSTRUCTOR_FUNCTION(RegisterChannelInventory)
