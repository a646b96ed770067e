/*
 * Implements the root of an attribute tree on top of NestedMapAttributeItem. Each path-taking
 * accessor first turns its (list name, id) pairs into a nested map, through ResolveMap or
 * GetNestedMapAttributeItem. It then forwards to that map or to one of its items, and answers a
 * null or default value when any step is missing. Root-level forms pass an empty path, which
 * resolves to the tree itself. Single-item changes raised by the base class are relayed by
 * OnNestedMapAttributeItemUpdated, while the batch setters silence their items and emit one
 * AttributesUpdated themselves.
 */
#include "core/Attributes.h"

namespace VRN
{

Attributes::Attributes()
{
    // Every constructor runs this; without it, changes signalled by the base class would never
    // leave the tree as AttributesUpdated.
    ConnectRelay();
}

Attributes::Attributes(const QVariantMap& raw)
    : NestedMapAttributeItem(raw)
{
    ConnectRelay();
}

Attributes::Attributes(const Attributes& other)
    : NestedMapAttributeItem(other.GetMap()),
      m_dwRequestTimeout(other.m_dwRequestTimeout)
{
    // Qt connections are not copied with an object, so the copy connects its own relay; only the
    // items, rebuilt from the raw map, and the request time-out are taken from the other tree.
    ConnectRelay();
}

void Attributes::SetRequestTimeout(uint32_t dwMilliseconds)
{
    m_dwRequestTimeout = dwMilliseconds;
}

uint32_t Attributes::GetRequestTimeout() const
{
    return m_dwRequestTimeout;
}

Attributes::~Attributes() = default;

void Attributes::ConnectRelay()
{
    // The tree listens to itself: the base signal carries the item's path and sub-item map, and
    // the slot repackages them as an AttributesUpdated.
    connect(this, &NestedMapAttributeItem::NestedMapAttributeItemUpdated, this,
            &Attributes::OnNestedMapAttributeItemUpdated);
}

QVariantMap Attributes::GetMap() const
{
    // Convert yields the whole tree as one QVariant; QVariant::toMap gives an empty map if that
    // value is not a map.
    return Convert().toMap();
}

NestedMapAttributeItem::Ptr_t Attributes::GetNestedMapAttributeItem(const NestedItems_t& path) const
{
    // Each step looks up the list in the current map, then the id in that list, and the found
    // nested map becomes the current map. For the path [("bays", "2")] the result is nested map
    // "2" of list "bays". An empty path skips the loop and answers null, not the tree, which is
    // why callers that want the root for an empty path go through ResolveMap.
    const NestedMapAttributeItem* pCurrent = this;
    NestedMapAttributeItem::Ptr_t pNestedMap;
    for (const auto& [sListName, sId] : path)
    {
        const MapListAttributeItem::Ptr_t pList = pCurrent->GetMapList(sListName);
        if (pList.isNull())
        {
            return {};
        }
        pNestedMap = pList->GetNestedMap(sId);
        if (pNestedMap.isNull())
        {
            return {};
        }
        // pNestedMap holds this step's shared pointer, which keeps the map that pCurrent points
        // into alive until the next step has fetched its list.
        pCurrent = pNestedMap.data();
    }
    return pNestedMap;
}

NestedMapAttributeItem::Ptr_t Attributes::GetNestedMapAttributeItem(const NestedItems_t& path, bool bCreate)
{
    // Without bCreate this is the same read-only walk as the const overload, creating nothing.
    if (!bCreate)
    {
        return std::as_const(*this).GetNestedMapAttributeItem(path);
    }
    NestedMapAttributeItem* pCurrent = this;
    NestedMapAttributeItem::Ptr_t pNestedMap;
    for (const auto& [sListName, sId] : path)
    {
        MapListAttributeItem::Ptr_t pList = pCurrent->GetMapList(sListName);
        if (pList.isNull())
        {
            // A missing list is created only when its name is free. If an item of another kind
            // holds the name, or AddMapList refuses, the walk answers null, and any lists and maps
            // added in earlier steps stay in the tree.
            if (pCurrent->Contains(sListName) || !pCurrent->AddMapList(sListName))
            {
                return {};
            }
            pList = pCurrent->GetMapList(sListName);
        }
        // The result of AddNestedMap is not checked; the id is looked up next whether it was just
        // added or was already there.
        pList->AddNestedMap(sId);
        pNestedMap = pList->GetNestedMap(sId);
        pCurrent = pNestedMap.data();
    }
    return pNestedMap;
}

NestedMapAttributeItem* Attributes::ResolveMap(const NestedItems_t& path) const
{
    // The empty path means the tree itself; the const_cast lets the const accessors and the
    // mutating RemoveItem share this one resolver.
    if (path.isEmpty())
    {
        return const_cast<Attributes*>(this);
    }
    // Only the raw pointer is returned and the walk's shared pointer is released here, so the
    // result is valid only while the nested map stays in the tree; callers use it at once.
    return GetNestedMapAttributeItem(path).data();
}

MapAttributeItem::Ptr_t Attributes::GetMapAttributeItem(const NestedItems_t& path, const QString& sName) const
{
    const NestedMapAttributeItem* pMap = ResolveMap(path);
    return pMap == nullptr ? MapAttributeItem::Ptr_t() : pMap->GetMapItem(sName);
}

bool Attributes::Contains(const NestedItems_t& path) const
{
    // Applies to nested maps only: an empty path answers false, because the walk returns null for
    // it.
    return !GetNestedMapAttributeItem(path).isNull();
}

bool Attributes::Contains(const NestedItems_t& path, const QString& sName) const
{
    const NestedMapAttributeItem* pMap = ResolveMap(path);
    // Unlike the one-argument form, an empty path here checks the name at the root.
    return pMap != nullptr && pMap->Contains(sName);
}

bool Attributes::IsConfig(const NestedItems_t& path, const QString& sName) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    // False both when the item is missing and when it has another kind; IsProperty and IsStatus
    // below behave the same.
    return !pItem.isNull() && pItem->IsTypeConfig();
}

bool Attributes::IsConfig(const QString& sName) const
{
    return IsConfig(NestedItems_t(), sName);
}

bool Attributes::IsProperty(const NestedItems_t& path, const QString& sName) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    return !pItem.isNull() && pItem->IsTypeProperty();
}

bool Attributes::IsProperty(const QString& sName) const
{
    return IsProperty(NestedItems_t(), sName);
}

bool Attributes::IsStatus(const NestedItems_t& path, const QString& sName) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    return !pItem.isNull() && pItem->IsTypeStatus();
}

bool Attributes::IsStatus(const QString& sName) const
{
    return IsStatus(NestedItems_t(), sName);
}

bool Attributes::IsCommand(const QString& sName) const
{
    // Commands are looked up only at the root, matching AddCommand, which adds them nowhere else.
    const MapAttributeItem::Ptr_t pItem = GetMapItem(sName);
    return !pItem.isNull() && pItem->IsTypeCommand();
}

uint32_t Attributes::GetValueType(const NestedItems_t& path, const QString& sName) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    // Answers 0 when the path or the item is missing.
    return pItem.isNull() ? 0 : pItem->GetValueType();
}

uint32_t Attributes::GetValueType(const QString& sName) const
{
    return GetValueType(NestedItems_t(), sName);
}

AttributeItem::SubItemMap_t Attributes::GetSubItemMap(const NestedItems_t& path, const QString& sName) const
{
    const NestedMapAttributeItem* pMap = ResolveMap(path);
    return pMap == nullptr ? SubItemMap_t() : pMap->GetSubItemMap(sName);
}

QVariant Attributes::GetValue(const NestedItems_t& path, const QString& sName) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    return pItem.isNull() ? QVariant() : pItem->GetValue();
}

QVariant Attributes::GetValue(const QString& sName) const
{
    return GetValue(NestedItems_t(), sName);
}

QVariant Attributes::GetRequestedValue(const NestedItems_t& path, const QString& sName) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    // Passes true to the item's GetRequestedValue, as SetRequestedValue does when it reads the
    // request back.
    return pItem.isNull() ? QVariant() : pItem->GetRequestedValue(true);
}

QVariant Attributes::GetRequestedValue(const QString& sName) const
{
    return GetRequestedValue(NestedItems_t(), sName);
}

QVariant Attributes::GetSubItemValue(const NestedItems_t& path, const QString& sName, const QString& sSubItem) const
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    return pItem.isNull() ? QVariant() : pItem->GetSubItemValue(sSubItem);
}

QVariant Attributes::GetSubItemValue(const QString& sName, const QString& sSubItem) const
{
    return GetSubItemValue(NestedItems_t(), sName, sSubItem);
}

QStringList Attributes::GetIdsList(const NestedItems_t& path, const QString& sListName) const
{
    const NestedMapAttributeItem* pMap = ResolveMap(path);
    if (pMap == nullptr)
    {
        return {};
    }
    const MapListAttributeItem::Ptr_t pList = pMap->GetMapList(sListName);
    // Empty both when the path is missing and when the map holds no list of that name.
    return pList.isNull() ? QStringList() : pList->GetIdsList();
}

QStringList Attributes::GetIdsList(const QString& sListName) const
{
    return GetIdsList(NestedItems_t(), sListName);
}

bool Attributes::AddItem(const NestedItems_t& path, const QString& sName, const QString& sAttributeType,
                         const ValueType_e& valueType, const QVariant& initialValue)
{
    // At the root a duplicate name is left for AddMapItem to refuse. Below the root the path is
    // first created on demand, and a taken name is refused here before AddMapItem runs.
    if (path.isEmpty())
    {
        return AddMapItem(sName, sAttributeType, valueType, initialValue);
    }
    // Creating the path here means that adding the first item to a new id also adds that id's
    // nested map, and its list if needed. These stay in the tree even if the item itself is then
    // refused.
    const NestedMapAttributeItem::Ptr_t pMap = GetNestedMapAttributeItem(path, true);
    if (pMap.isNull() || pMap->Contains(sName))
    {
        return false;
    }
    return pMap->AddMapItem(sName, sAttributeType, valueType, initialValue);
}

bool Attributes::AddConfig(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType)
{
    return AddItem(path, sName, MapAttributeItem::Item::AttributeType::sConfig, valueType, QVariant());
}

bool Attributes::AddConfig(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType,
                           const QVariant& initialValue)
{
    return AddItem(path, sName, MapAttributeItem::Item::AttributeType::sConfig, valueType, initialValue);
}

bool Attributes::AddConfig(const QString& sName, const ValueType_e& valueType)
{
    return AddConfig(NestedItems_t(), sName, valueType);
}

bool Attributes::AddConfig(const QString& sName, const ValueType_e& valueType, const QVariant& initialValue)
{
    return AddConfig(NestedItems_t(), sName, valueType, initialValue);
}

bool Attributes::AddProperty(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType)
{
    return AddItem(path, sName, MapAttributeItem::Item::AttributeType::sProperty, valueType, QVariant());
}

bool Attributes::AddProperty(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType,
                             const QVariant& initialValue)
{
    return AddItem(path, sName, MapAttributeItem::Item::AttributeType::sProperty, valueType, initialValue);
}

bool Attributes::AddProperty(const QString& sName, const ValueType_e& valueType)
{
    return AddProperty(NestedItems_t(), sName, valueType);
}

bool Attributes::AddProperty(const QString& sName, const ValueType_e& valueType, const QVariant& initialValue)
{
    return AddProperty(NestedItems_t(), sName, valueType, initialValue);
}

bool Attributes::AddStatus(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType)
{
    return AddItem(path, sName, MapAttributeItem::Item::AttributeType::sStatus, valueType, QVariant());
}

bool Attributes::AddStatus(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType,
                           const QVariant& initialValue)
{
    return AddItem(path, sName, MapAttributeItem::Item::AttributeType::sStatus, valueType, initialValue);
}

bool Attributes::AddStatus(const QString& sName, const ValueType_e& valueType)
{
    return AddStatus(NestedItems_t(), sName, valueType);
}

bool Attributes::AddStatus(const QString& sName, const ValueType_e& valueType, const QVariant& initialValue)
{
    return AddStatus(NestedItems_t(), sName, valueType, initialValue);
}

bool Attributes::AddCommand(const QString& sName)
{
    // A command carries no value of its own: it gets type Variant and a null value, and is added
    // only at the root.
    return AddMapItem(sName, MapAttributeItem::Item::AttributeType::sCommand, Variant, QVariant());
}

bool Attributes::AddSubItem(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                            const ValueType_e& valueType)
{
    return AddSubItem(path, sName, sSubItem, valueType, QVariant());
}

bool Attributes::AddSubItem(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                            const ValueType_e& valueType, const QVariant& value)
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    // Adds to an existing item only; no path or item is created here, so a missing item gives
    // false.
    return !pItem.isNull() && pItem->AddSubItem(sSubItem, valueType, value);
}

bool Attributes::AddSubItem(const QString& sName, const QString& sSubItem, const ValueType_e& valueType)
{
    return AddSubItem(NestedItems_t(), sName, sSubItem, valueType, QVariant());
}

bool Attributes::AddSubItem(const QString& sName, const QString& sSubItem, const ValueType_e& valueType,
                            const QVariant& value)
{
    return AddSubItem(NestedItems_t(), sName, sSubItem, valueType, value);
}

QVariant Attributes::SetValue(const NestedItems_t& path, const QString& sName, const QVariant& value, bool& bChanged,
                              bool bEmit)
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    // bEmit is passed on to the item; the batch setters below pass false instead so that they can
    // report all their changes in one signal.
    return pItem.isNull() ? QVariant() : pItem->SetValue(value, bEmit, bChanged);
}

QVariant Attributes::SetValue(const NestedItems_t& path, const QString& sName, const QVariant& value, bool& bChanged)
{
    return SetValue(path, sName, value, bChanged, true);
}

QVariant Attributes::SetValue(const NestedItems_t& path, const QString& sName, const QVariant& value)
{
    // Overloads without bChanged use a local flag that starts false and is then discarded.
    bool bChanged = false;
    return SetValue(path, sName, value, bChanged, true);
}

QVariant Attributes::SetValue(const QString& sName, const QVariant& value)
{
    bool bChanged = false;
    return SetValue(NestedItems_t(), sName, value, bChanged, true);
}

QVariant Attributes::SetValue(const QString& sName, const QVariant& value, bool& bChanged)
{
    return SetValue(NestedItems_t(), sName, value, bChanged, true);
}

QVariant Attributes::SetRequestedValue(const NestedItems_t& path, const QString& sName, const QVariant& value,
                                       bool& bChanged)
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    if (pItem.isNull())
    {
        return QVariant();
    }
    // Unlike SetValue, the result is not taken from the setter: the pending request is read back
    // from the item after the call.
    pItem->SetRequestedValue(value, true, bChanged);
    return pItem->GetRequestedValue(true);
}

QVariant Attributes::SetRequestedValue(const NestedItems_t& path, const QString& sName, const QVariant& value)
{
    bool bChanged = false;
    return SetRequestedValue(path, sName, value, bChanged);
}

QVariant Attributes::SetRequestedValue(const QString& sName, const QVariant& value)
{
    bool bChanged = false;
    return SetRequestedValue(NestedItems_t(), sName, value, bChanged);
}

QVariant Attributes::SetRequestedValue(const QString& sName, const QVariant& value, bool& bChanged)
{
    return SetRequestedValue(NestedItems_t(), sName, value, bChanged);
}

QVariant Attributes::SetSubItemValue(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                                     const QVariant& value, bool& bChanged)
{
    const MapAttributeItem::Ptr_t pItem = GetMapAttributeItem(path, sName);
    return pItem.isNull() ? QVariant() : pItem->SetSubItemValue(sSubItem, value, bChanged);
}

QVariant Attributes::SetSubItemValue(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                                     const QVariant& value)
{
    bool bChanged = false;
    return SetSubItemValue(path, sName, sSubItem, value, bChanged);
}

QVariant Attributes::SetSubItemValue(const QString& sName, const QString& sSubItem, const QVariant& value)
{
    bool bChanged = false;
    return SetSubItemValue(NestedItems_t(), sName, sSubItem, value, bChanged);
}

QVariant Attributes::SetSubItemValue(const QString& sName, const QString& sSubItem, const QVariant& value,
                                     bool& bChanged)
{
    return SetSubItemValue(NestedItems_t(), sName, sSubItem, value, bChanged);
}

bool Attributes::RemoveItem(const NestedItems_t& path, const QString& sName)
{
    NestedMapAttributeItem* pMap = ResolveMap(path);
    return pMap != nullptr && pMap->RemoveItem(sName);
}

bool Attributes::RemoveItem(const QString& sName)
{
    // Declaring the path form of RemoveItem hides the base class's single-name overload, so the
    // root form is restated. The qualified call goes to the base directly instead of dispatching
    // back to this override.
    return NestedMapAttributeItem::RemoveItem(sName);
}

void Attributes::RemoveAllItems()
{
    NestedMapAttributeItem::RemoveAllItems();
}

template <typename View_t, typename Apply_t>
AttributeItem::ItemViewList_t Attributes::ApplyToEach(const QList<View_t>& views, Apply_t apply) const
{
    ItemViewList_t changedItems;
    // A heartbeat sets dozens of items of one nested map: the map is looked up once for each run
    // of views with the same path, and held while its items are set.
    const NestedItems_t* pLastPath = nullptr;
    NestedMapAttributeItem::Ptr_t pNestedMap;
    const NestedMapAttributeItem* pMap = nullptr;
    for (const View_t& view : views)
    {
        // Paths are compared by value, so only consecutive views with equal paths share one
        // lookup. With views (P, a), (P, b), (root, c), (P, d), P is resolved twice and the root
        // once.
        if (pLastPath == nullptr || *pLastPath != view.nestedItems)
        {
            pNestedMap = view.nestedItems.isEmpty() ? NestedMapAttributeItem::Ptr_t()
                                                    : GetNestedMapAttributeItem(view.nestedItems);
            // An empty path selects the tree itself. A missing nested map leaves pMap null, and
            // every view of that run is then skipped without an entry.
            pMap = view.nestedItems.isEmpty() ? this : pNestedMap.data();
            pLastPath = &view.nestedItems;
        }
        const MapAttributeItem::Ptr_t pItem = pMap == nullptr ? MapAttributeItem::Ptr_t() : pMap->GetMapItem(view.sItem);
        if (pItem.isNull())
        {
            continue;
        }
        bool bChanged = false;
        // apply only ever sets bChanged to true, so the flag is reset for each view to tell which
        // items changed.
        apply(*pItem, view, bChanged);
        if (bChanged)
        {
            // A changed item is recorded with its whole Convert() value, not only the value that
            // was set.
            changedItems.append(ItemView_t(view.nestedItems, view.sItem, pItem->Convert()));
        }
    }
    return changedItems;
}

AttributeItem::ItemViewList_t Attributes::SetValues(const ItemViewList_t& views, bool bEmit)
{
    const ItemViewList_t changedItems =
        ApplyToEach(views, [](MapAttributeItem& item, const ItemView_t& view, bool& bChanged) {
            // The item is told not to emit (false), so the one batch signal below replaces one
            // signal per item.
            item.SetValue(view.value, false, bChanged);
        });
    if (bEmit && !changedItems.isEmpty())
    {
        // Nothing is emitted when no item changed or when bEmit is false, but the changed list is
        // returned either way.
        Q_EMIT AttributesUpdated(GetId(), changedItems);
    }
    return changedItems;
}

AttributeItem::ItemViewList_t Attributes::SetSubItemValues(const QList<SubItemView_t>& views, bool bEmit)
{
    const ItemViewList_t changedItems =
        ApplyToEach(views, [](MapAttributeItem& item, const SubItemView_t& view, bool& bChanged) {
            // Each view appends its own entry when it changes something, so two changed sub-items
            // of one item give two entries for that item.
            item.SetSubItemValue(view.sSubItem, view.value, bChanged);
        });
    if (bEmit && !changedItems.isEmpty())
    {
        Q_EMIT AttributesUpdated(GetId(), changedItems);
    }
    return changedItems;
}

AttributeItem::ItemViewList_t Attributes::SetRequestedValues(const ItemViewList_t& views)
{
    // The items arm their own time-outs, so these requests cannot stay pending for ever either.
    const ItemViewList_t changedItems =
        ApplyToEach(views, [](MapAttributeItem& item, const ItemView_t& view, bool& bChanged) {
            // Requests are raised with emit false. Unlike the other batches there is no bEmit
            // parameter, so this one always emits when anything changed.
            item.SetRequestedValue(view.value, false, bChanged);
        });
    if (!changedItems.isEmpty())
    {
        Q_EMIT AttributesUpdated(GetId(), changedItems);
    }
    return changedItems;
}

void Attributes::OnNestedMapAttributeItemUpdated(const QString& sId, const NestedItems_t& nestedItems,
                                                 const QString& sItem, const SubItemMap_t& subItemMap)
{
    // Wraps one item's sub-item map as a QVariantMap inside a one-element list, so single changes
    // and batches reach listeners in the same shape; sId is passed through unchanged.
    Q_EMIT AttributesUpdated(sId, {ItemView_t(nestedItems, sItem, QVariant(QVariantMap(subItemMap)))});
}

} // namespace VRN
