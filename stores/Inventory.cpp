/*
 * Keeps each item as an attribute tree in an id-ordered map, together with the connection that
 * relays the tree's AttributesUpdated signal as inventoryItemAttributeUpdated under the stored id.
 * Adding connects the relay and then announces the id. Removing announces the coming removal, cuts
 * the relay and then announces that the item is gone. Setters go through one SetValue that checks
 * the tree keeps exactly the requested value. The batch setters silence each tree's own signal and
 * send one combined signal instead. Added and removed items always raise hydratableDataChanged,
 * while attribute updates raise it only when something other than a status item changed.
 */
#include "stores/Inventory.h"

#include "core/AttributeMetaTypes.h"

#include <QDebug>

#include <algorithm>

namespace VRN
{

namespace
{

// Put between a warning message and the id or item name it concerns.
constexpr const char s_szSeparator[] = ": ";

} // namespace

Inventory::Inventory(QObject* pParent) : QObject(pParent)
{
    AttributeMetaTypes::Register();
    // Adding or removing an item always changes the persisted map; attribute updates are filtered
    // through the two slots below.
    connect(this, &Inventory::inventoryItemAdded, this, &Inventory::hydratableDataChanged);
    connect(this, &Inventory::inventoryItemRemoved, this, &Inventory::hydratableDataChanged);
    connect(this, &Inventory::inventoryItemAttributeUpdated, this, &Inventory::OnItemAttributeUpdated);
    connect(this, &Inventory::inventoryItemsAttributeUpdated, this, &Inventory::OnItemsAttributeUpdated);
}

Inventory::~Inventory() = default;

unsigned Inventory::Size() const
{
    return static_cast<unsigned>(m_Items.size());
}

bool Inventory::Contains(const QString& szId) const
{
    return m_Items.contains(szId);
}

QStringList Inventory::GetItemIds() const
{
    return m_Items.keys();
}

Attributes::Ptr_t Inventory::GetItem(const QString& szId) const
{
    // A missing id yields a default entry whose pointer is null, so null means "not held".
    return m_Items.value(szId).pAttributes;
}

Attributes::Ptr_t Inventory::CreateItemAttributes(const QString& szId)
{
    // The id is set before the subclass adds its items, so CreateCustomAttributes already sees it.
    const auto pAttributes = Attributes::Ptr_t::create();
    pAttributes->SetId(szId);
    CreateCustomAttributes(pAttributes);
    return pAttributes;
}

bool Inventory::AddNewItem(const QString& szId, const Attributes::Ptr_t& pAttributes)
{
    // A duplicate is refused with a warning, and the item already held keeps its tree and relay.
    if (m_Items.contains(szId))
    {
        qWarning() << s_szDuplicateMsg << s_szSeparator << szId;
        return false;
    }
    if (pAttributes.isNull())
    {
        return false;
    }
    // The relay names the key, not the tree's own id: a tree may be stored under another id.
    const QMetaObject::Connection relay =
        connect(pAttributes.data(), &Attributes::AttributesUpdated, this,
                [this, szId](const QString&, const AttributeItem::ItemViewList_t& views) {
                    Q_EMIT inventoryItemAttributeUpdated(szId, views);
                });
    // The relay is stored with the tree so that RemoveItem can cut exactly this connection.
    m_Items.insert(szId, {pAttributes, relay});
    Q_EMIT inventoryItemAdded(szId);
    return true;
}

bool Inventory::AddNewItem(const QString& szId, const QVariantMap& values)
{
    // Keys without a root item are skipped with a warning; for example, {"x": 1} with no root item
    // "x" adds the defaults only.
    const Attributes::Ptr_t pAttributes = CreateItemAttributes(szId);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
    {
        if (RootItem(pAttributes, it.key()).isNull())
        {
            qWarning() << s_szNoMatchingItemIdMsg << s_szSeparator << it.key();
            continue;
        }
        // An invalid value leaves the default that CreateItemAttributes put there.
        if (it.value().isValid())
        {
            pAttributes->SetValue(it.key(), it.value());
        }
    }
    // A duplicate id is refused here, and the tree built above is dropped.
    return AddNewItem(szId, pAttributes);
}

void Inventory::RemoveItem(const QString& szId)
{
    const auto it = m_Items.constFind(szId);
    if (it == m_Items.cend())
    {
        qWarning() << s_szNoMatchingItemIdMsg << s_szSeparator << szId;
        return;
    }
    // Sent while the item is still held, so listeners can still read its map and values.
    Q_EMIT inventoryItemAboutToBeRemoved(szId);
    // A caller may keep the tree: its later changes are no longer this inventory's.
    disconnect(m_Items.take(szId).relay);
    Q_EMIT inventoryItemRemoved(szId);
}

// False for an id not held, or when the tree holds a value other than the requested one
// afterwards. bEmit is passed on, so batch callers can keep the tree's own signal quiet.
bool Inventory::SetValue(const QString& szId, const AttributeItem::NestedItems_t& nestedItems, const QString& sItem,
                         const QVariant& value, bool& bChanged, bool bEmit)
{
    const Attributes::Ptr_t pAttributes = GetItem(szId);
    if (pAttributes.isNull())
    {
        qWarning() << s_szNoMatchingItemIdMsg << s_szSeparator << szId;
        return false;
    }
    const QVariant stored = pAttributes->SetValue(nestedItems, sItem, value, bChanged, bEmit);
    if (stored != value)
    {
        qWarning() << s_szInvalidItemMsg << sItem;
        return false;
    }
    return true;
}

bool Inventory::SetValue(const QString& szId, const AttributeItem::NestedItems_t& nestedItems, const QString& sItem,
                         const QVariant& value)
{
    bool bChanged = false;
    // bEmit true lets the tree announce the change itself, and the relay forwards it under szId.
    return SetValue(szId, nestedItems, sItem, value, bChanged, true);
}

bool Inventory::SetValues(const QString& szId, const AttributeItem::ItemViewList_t& views)
{
    bool bAllSet = true;
    AttributeItem::ItemViewList_t changed;
    for (const AttributeItem::ItemView_t& view : views)
    {
        bool bChanged = false;
        // SetValue runs before the && so every view is tried even after a failure.
        bAllSet = SetValue(szId, view.nestedItems, view.sItem, view.value, bChanged, false) && bAllSet;
        if (bChanged)
        {
            // The item's map is read where the view points, so a nested item reports its own map.
            const QVariantMap subItemMap = GetItem(szId)->GetSubItemMap(view.nestedItems, view.sItem);
            // A changed view carries the item's map at that path rather than the value that was
            // requested.
            changed.append(AttributeItem::ItemView_t(view.nestedItems, view.sItem, subItemMap));
        }
    }
    if (!changed.isEmpty())
    {
        // One signal for all changed views; OnItemAttributeUpdated decides whether the persisted
        // form changed.
        Q_EMIT inventoryItemAttributeUpdated(szId, changed);
    }
    return bAllSet;
}

bool Inventory::SetValueAll(const AttributeItem::NestedItems_t& nestedItems, const QString& sItem,
                            const QVariant& value)
{
    bool bAllSet = true;
    QStringList changedIds;
    // The keys are copied first and visited in id order; any failure makes the result false, but
    // the remaining items are still set.
    for (const QString& szId : m_Items.keys())
    {
        bool bChanged = false;
        bAllSet = SetValue(szId, nestedItems, sItem, value, bChanged, false) && bAllSet;
        if (bChanged)
        {
            changedIds.append(szId);
        }
    }
    if (!changedIds.isEmpty())
    {
        // OnItemsAttributeUpdated checks the status flag on the first changed id's tree only.
        Q_EMIT inventoryItemsAttributeUpdated(changedIds, nestedItems, sItem);
    }
    return bAllSet;
}

QVariantMap Inventory::GetItemMap(const QString& szId) const
{
    const Attributes::Ptr_t pAttributes = GetItem(szId);
    if (pAttributes.isNull())
    {
        qWarning() << s_szNoMatchingItemIdMsg << s_szSeparator << szId;
        // Unlike GetItemValue and GetItemSubMap, an unknown id is warned about here.
        return {};
    }
    return pAttributes->GetMap();
}

QVariantMap Inventory::GetItemSubMap(const QString& szId, const QString& sItem) const
{
    const Attributes::Ptr_t pAttributes = GetItem(szId);
    if (pAttributes.isNull())
    {
        qWarning() << s_szNoMatchingItemIdMsg << s_szSeparator << szId;
        return {};
    }
    const MapAttributeItem::Ptr_t pItem = RootItem(pAttributes, sItem);
    // A missing root item gives an empty map without a warning.
    return pItem.isNull() ? QVariantMap() : pItem->GetSubItemMap();
}

QVariant Inventory::GetItemValue(const QString& szId, const QString& sItem) const
{
    // RootItem accepts a null tree, so an unknown id silently gives an invalid QVariant.
    const MapAttributeItem::Ptr_t pItem = RootItem(GetItem(szId), sItem);
    return pItem.isNull() ? QVariant() : pItem->GetValue();
}

QList<QVariantMap> Inventory::GetInventoryValues(bool bIncludeId) const
{
    QList<QVariantMap> values;
    values.reserve(m_Items.size());
    for (const Entry_t& entry : m_Items)
    {
        QVariantMap itemValues;
        for (const QString& sName : entry.pAttributes->GetMap().keys())
        {
            // The item's id is among its root values, and it is skipped unless bIncludeId is set.
            if (bIncludeId || sName != MapAttributeItem::Item::sId)
            {
                const MapAttributeItem::Ptr_t pItem = RootItem(entry.pAttributes, sName);
                itemValues.insert(sName, pItem.isNull() ? QVariant() : pItem->GetValue());
            }
        }
        values.append(itemValues);
    }
    return values;
}

QString Inventory::findIdOf(const QString& sItem, const QVariant& value) const
{
    // The first match in id order wins; an empty string means no item matched.
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
    {
        const MapAttributeItem::Ptr_t pItem = RootItem(it.value().pAttributes, sItem);
        if (!pItem.isNull() && pItem->GetValue() == value)
        {
            return it.key();
        }
    }
    return QString();
}

QStringList Inventory::FindAllIdsOf(const QString& sItem, const QVariant& value) const
{
    QStringList ids;
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
    {
        const MapAttributeItem::Ptr_t pItem = RootItem(it.value().pAttributes, sItem);
        if (!pItem.isNull() && pItem->GetValue() == value)
        {
            ids.append(it.key());
        }
    }
    return ids;
}

QVariant Inventory::Dehydrate() const
{
    QVariantMap persisted;
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
    {
        QVariantMap raw = it.value().pAttributes->GetMap();
        // Status items are dropped from a copy of the map, so the live tree is left as it is. An
        // item with one status item and one other item is saved with the other item only.
        for (const QString& sName : raw.keys())
        {
            if (it.value().pAttributes->IsStatus(sName))
            {
                raw.remove(sName);
            }
        }
        persisted.insert(it.key(), raw);
    }
    return persisted;
}

bool Inventory::Rehydrate(const QVariant& data)
{
    // Every held item is removed first, with its removal signals. A value that is not a map gives
    // an empty map, which leaves the inventory empty.
    Clean();
    const QVariantMap stored = data.toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
    {
        const Attributes::Ptr_t pAttributes = CreateItemAttributes(it.key());
        pAttributes->Update(it.value().toMap(), false);
        // The tree is filled before it is added, so listeners of inventoryItemAdded see the stored
        // values; the result stays true whatever each add returns.
        AddNewItem(it.key(), pAttributes);
    }
    return true;
}

void Inventory::Clean()
{
    // The keys are copied first because RemoveItem takes each entry out of m_Items.
    for (const QString& szId : m_Items.keys())
    {
        RemoveItem(szId);
    }
}

bool Inventory::AddToList(const QString& szId, const QString& sList, const QString& sMemberId, bool& bChanged)
{
    const MapListAttributeItem::Ptr_t pList = GetList(szId, sList);
    if (pList.isNull())
    {
        return false;
    }
    // An existing member returns true without writing bChanged, so callers start bChanged at
    // false.
    if (pList->GetIdsList().contains(sMemberId))
    {
        return true;
    }
    bChanged = pList->AddNestedMap(sMemberId);
    return bChanged;
}

bool Inventory::RemoveFromList(const QString& szId, const QString& sList, const QString& sMemberId, bool& bChanged)
{
    const MapListAttributeItem::Ptr_t pList = GetList(szId, sList);
    if (pList.isNull())
    {
        return false;
    }
    // A member that is already absent counts as done, and the list is left untouched.
    if (!pList->GetIdsList().contains(sMemberId))
    {
        return true;
    }
    bChanged = pList->RemoveNestedMap(sMemberId);
    return bChanged;
}

MapListAttributeItem::Ptr_t Inventory::GetList(const QString& szId, const QString& sList) const
{
    const Attributes::Ptr_t pAttributes = GetItem(szId);
    return pAttributes.isNull() ? MapListAttributeItem::Ptr_t() : pAttributes->GetMapList(sList);
}

void Inventory::OnItemAttributeUpdated(const QString& szId, const AttributeItem::ItemViewList_t& views)
{
    // Only held trees are read; a relay for an id not held changes nothing persisted.
    const Attributes::Ptr_t pAttributes = GetItem(szId);
    if (pAttributes.isNull())
    {
        return;
    }
    // One non-status view is enough to raise hydratableDataChanged once for the whole batch.
    const bool bPersisted = std::any_of(views.cbegin(), views.cend(), [&](const AttributeItem::ItemView_t& view) {
        return !pAttributes->IsStatus(view.nestedItems, view.sItem);
    });
    if (bPersisted)
    {
        Q_EMIT hydratableDataChanged();
    }
}

void Inventory::OnItemsAttributeUpdated(const QStringList& ids, const AttributeItem::NestedItems_t& nestedItems,
                                        const QString& sItem)
{
    if (ids.isEmpty())
    {
        return;
    }
    const Attributes::Ptr_t pAttributes = GetItem(ids.first());
    if (pAttributes.isNull())
    {
        return;
    }
    if (!pAttributes->IsStatus(nestedItems, sItem))
    {
        Q_EMIT hydratableDataChanged();
    }
}

// Contains is checked before GetMapItem, so both a null tree and an unknown name give a null
// pointer.
MapAttributeItem::Ptr_t Inventory::RootItem(const Attributes::Ptr_t& pAttributes, const QString& sItem)
{
    if (pAttributes.isNull() || !pAttributes->Contains(sItem))
    {
        return {};
    }
    return pAttributes->GetMapItem(sItem);
}

} // namespace VRN
