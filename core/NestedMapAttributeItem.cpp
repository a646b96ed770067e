/*
 * Holds a map's children by name in a sorted QMap, each a leaf MapAttributeItem or a
 * MapListAttributeItem, and keeps a direct pointer to the "id" leaf. Every add goes through
 * AddChild, which refuses a taken name, attaches the child to this map, and refreshes the id
 * pointer and tells the holding list whenever "id" is touched. Every removal goes through
 * ReleaseChild. Update merges raw dictionaries entry by entry and matches list elements to
 * existing maps by id. Changes of children are relayed upward with this map's id in front of their
 * path.
 */
#include "core/NestedMapAttributeItem.h"

#include "core/Utils.h"


namespace VRN
{

namespace
{

// Each message is logged together with the name it concerns, as in {s_sItemExists, sName}.
const QString s_sItemExists = QStringLiteral("A map attribute item with the given identifier already exists");
const QString s_sListExists = QStringLiteral("A map list attribute item with the given identifier already exists");
const QString s_sItemNotFound = QStringLiteral("No map attribute item with the given identifier could be found");
const QString s_sInvalidRawType = QStringLiteral("The raw attribute dictionary contains an invalid QVariant type.");

// The id a nested map rebuilt from this dictionary has.
QString RawId(const QVariantMap& raw)
{
    // Reads raw["id"]["value"]; an id entry that is missing or is not a dictionary gives an empty
    // id.
    return raw.value(MapAttributeItem::Item::sId).toMap().value(MapAttributeItem::Item::SubItem::sValue).toString();
}

} // namespace

// Delegates with no id, so even a default map has an "id" child.
NestedMapAttributeItem::NestedMapAttributeItem()
    : NestedMapAttributeItem(QString())
{
}

NestedMapAttributeItem::NestedMapAttributeItem(const QString& sId)
{
    // Going through AddChild, this also sets m_pIdItem.
    BuildDefaultItems(sId);
}

NestedMapAttributeItem::NestedMapAttributeItem(const QVariantMap& raw)
{
    // Starting cleared, the map holds only what the dictionary gives; no default "id" is built
    // here.
    Update(raw, true);
}

NestedMapAttributeItem::~NestedMapAttributeItem()
{
    // Children still held elsewhere outlive this map: they leave it before Qt would delete them.
    for (const AttributeItem::Ptr_t& pChild : std::as_const(m_Items))
    {
        ReleaseChild(pChild);
    }
}

bool NestedMapAttributeItem::BuildDefaultItems(const QString& sId)
{
    // The "id" leaf is a String property with sId as its initial value; this fails when an "id"
    // child already exists.
    return AddMapItem(MapAttributeItem::Item::sId, MapAttributeItem::Item::AttributeType::sProperty, String, sId);
}

bool NestedMapAttributeItem::Contains(const QString& sName) const
{
    return m_Items.contains(sName);
}

AttributeItem::Ptr_t NestedMapAttributeItem::GetAttributeItem(const QString& sName) const
{
    return m_Items.value(sName);
}

MapAttributeItem::Ptr_t NestedMapAttributeItem::GetMapItem(const QString& sName) const
{
    const AttributeItem::Ptr_t pChild = m_Items.value(sName);
    if (pChild.isNull())
    {
        Utils::LogDebug({s_sItemNotFound, sName});
        return {};
    }
    // objectCast gives null when the child under that name is a list rather than a leaf.
    return pChild.objectCast<MapAttributeItem>();
}

MapListAttributeItem::Ptr_t NestedMapAttributeItem::GetMapList(const QString& sName) const
{
    // Null both for an absent name and for a leaf under that name; unlike GetMapItem, nothing is
    // logged.
    return m_Items.value(sName).objectCast<MapListAttributeItem>();
}

AttributeItem::SubItemMap_t NestedMapAttributeItem::GetSubItemMap(const QString& sName) const
{
    const AttributeItem::Ptr_t pChild = m_Items.value(sName);
    // A list child casts to null here and is logged as not found, just like an absent name.
    const MapAttributeItem::Ptr_t pItem = pChild.objectCast<MapAttributeItem>();
    if (pItem.isNull())
    {
        Utils::LogDebug({s_sItemNotFound, sName});
        return {};
    }
    return pItem->GetSubItemMap();
}

QString NestedMapAttributeItem::GetId() const
{
    // A map without an "id" leaf reads as having an empty id.
    return m_pIdItem.isNull() ? QString() : m_pIdItem->GetValue().toString();
}

QString NestedMapAttributeItem::SetId(const QString& sId)
{
    if (m_pIdItem.isNull())
    {
        // Without an "id" leaf nothing is set.
        return QString();
    }
    bool bChanged = false;
    // The result is the value that SetValue returns, as text, not sId itself.
    return m_pIdItem->SetValue(sId, false, bChanged).toString();
}

// Ids are read with every frame a device handles: the "id" child is held instead of being looked
// up among the map's children each time.
void NestedMapAttributeItem::HoldIdItem()
{
    // Null when there is no "id" child or it is not a leaf.
    m_pIdItem = m_Items.value(MapAttributeItem::Item::sId).objectCast<MapAttributeItem>();
}

void NestedMapAttributeItem::NotifyIdChanged()
{
    // A map with no parent, or with a parent of another kind, tells no one.
    if (auto* pList = qobject_cast<MapListAttributeItem*>(parent()))
    {
        pList->OnNestedMapIdChanged();
    }
}

bool NestedMapAttributeItem::AddMapItem(const QString& sName, const QString& sAttributeType,
                                        const ValueType_e& valueType)
{
    // Each AddMapItem overload builds a leaf and passes through AddMapAttributeItem, so every leaf
    // is registered and connected the same way.
    return AddMapAttributeItem(sName, MapAttributeItem::Ptr_t::create(sName, sAttributeType, valueType));
}

bool NestedMapAttributeItem::AddMapItem(const QString& sName, const QString& sAttributeType,
                                        const ValueType_e& valueType, const QVariant& initialValue)
{
    return AddMapAttributeItem(sName,
                               MapAttributeItem::Ptr_t::create(sName, sAttributeType, valueType, initialValue));
}

bool NestedMapAttributeItem::AddMapItem(const QString& sName, const QVariantMap& rawSubItems)
{
    return AddMapAttributeItem(sName, MapAttributeItem::Ptr_t::create(sName, rawSubItems));
}

bool NestedMapAttributeItem::AddMapAttributeItem(const QString& sName, const MapAttributeItem::Ptr_t& pItem)
{
    // A null item or a taken name fails before any connection is made.
    if (pItem.isNull() || !AddChild(sName, pItem, s_sItemExists))
    {
        return false;
    }
    // Connected only once the leaf is in m_Items, so each change of the leaf is relayed as
    // NestedMapAttributeItemUpdated with an empty nested path.
    connect(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated, this,
            &NestedMapAttributeItem::OnMapAttributeItemUpdated);
    return true;
}

bool NestedMapAttributeItem::AddMapList(const QString& sName)
{
    return AddMapListAttributeItem(sName, MapListAttributeItem::Ptr_t::create(sName));
}

bool NestedMapAttributeItem::AddMapList(const QString& sName, const QVariantList& rawList)
{
    const MapListAttributeItem::Ptr_t pList = MapListAttributeItem::Ptr_t::create(sName);
    for (const QVariant& element : rawList)
    {
        // An element that is not a dictionary is passed on as an empty dictionary by toMap().
        pList->AddNestedMap(element.toMap());
    }
    return AddMapListAttributeItem(sName, pList);
}

bool NestedMapAttributeItem::AddMapListAttributeItem(const QString& sName, const MapListAttributeItem::Ptr_t& pList)
{
    if (pList.isNull() || !AddChild(sName, pList, s_sListExists))
    {
        return false;
    }
    connect(pList.data(), &MapListAttributeItem::MapListAttributeItemUpdated, this,
            &NestedMapAttributeItem::OnMapListAttributeItemUpdated);
    return true;
}

bool NestedMapAttributeItem::AddChild(const QString& sName, const AttributeItem::Ptr_t& pChild,
                                      const QString& sExistsMessage)
{
    // Leaves and lists share one namespace: a second child of either kind under a taken name is
    // refused and logged.
    if (m_Items.contains(sName))
    {
        Utils::LogDebug({sExistsMessage, sName});
        return false;
    }
    m_Items.insert(sName, pChild);
    // The map becomes the child's owner for thread affinity, while the shared pointers still
    // decide its lifetime.
    pChild->AttachToOwner(this);
    // Adding "id" refreshes the held id leaf and tells the list, which rebuilds its id table when
    // it next needs it.
    if (sName == MapAttributeItem::Item::sId)
    {
        HoldIdItem();
        NotifyIdChanged();
    }
    return true;
}

void NestedMapAttributeItem::ReleaseChild(const AttributeItem::Ptr_t& pChild)
{
    // Cuts every connection from the child to this map, so a released child that lives on
    // elsewhere no longer relays into it.
    disconnect(pChild.data(), nullptr, this, nullptr);
    pChild->DetachFromOwner();
}

QVariant NestedMapAttributeItem::Convert() const
{
    QVariantMap raw;
    for (auto it = m_Items.cbegin(); it != m_Items.cend(); ++it)
    {
        // QMap iterates in key order, so the raw dictionary holds the children sorted by name,
        // each converted recursively.
        raw.insert(it.key(), it.value()->Convert());
    }
    return raw;
}

bool NestedMapAttributeItem::RemoveItem(const QString& sName)
{
    // take removes and returns the child at once; an absent name gives null and false.
    const AttributeItem::Ptr_t pChild = m_Items.take(sName);
    if (pChild.isNull())
    {
        return false;
    }
    ReleaseChild(pChild);
    // Removing "id" leaves m_pIdItem null and the id empty, and the holding list is told.
    if (sName == MapAttributeItem::Item::sId)
    {
        HoldIdItem();
        NotifyIdChanged();
    }
    return true;
}

void NestedMapAttributeItem::RemoveAllItems()
{
    // Saved first, because removing "id" empties the id.
    const QString sId = GetId();
    // The keys are copied because RemoveItem changes m_Items during the loop.
    const QStringList names = m_Items.keys();
    for (const QString& sName : names)
    {
        RemoveItem(sName);
    }
    // What remains is only a fresh "id" leaf with the old value; all other children are gone.
    BuildDefaultItems(sId);
}

void NestedMapAttributeItem::Update(const QVariantMap& raw, bool bClear)
{
    if (bClear)
    {
        // m_Items is emptied before any child is released, and the local copy keeps the children
        // alive until the loop ends.
        const QMap<QString, AttributeItem::Ptr_t> items = std::exchange(m_Items, {});
        for (const AttributeItem::Ptr_t& pChild : items)
        {
            ReleaseChild(pChild);
        }
        // After the clear, m_pIdItem is null and the list is told; an "id" entry in raw attaches a
        // new leaf through AddChild.
        HoldIdItem();
        NotifyIdChanged();
    }
    for (auto it = raw.cbegin(); it != raw.cend(); ++it)
    {
        MergeRawEntry(it.key(), it.value());
    }
}

void NestedMapAttributeItem::MergeRawEntry(const QString& sName, const QVariant& value)
{
    // A dictionary becomes a leaf and a list becomes a map list; for example {"name": {"value":
    // "A"}} updates or adds the leaf "name". Any other type is logged with its type id and
    // skipped.
    if (value.typeId() == QMetaType::QVariantMap)
    {
        if (Contains(sName))
        {
            UpdateMapItem(sName, value.toMap());
            return;
        }
        AddMapItem(sName, value.toMap());
        return;
    }
    if (value.typeId() == QMetaType::QVariantList)
    {
        if (Contains(sName))
        {
            UpdateMapList(sName, value.toList());
            return;
        }
        AddMapList(sName, value.toList());
        return;
    }
    Utils::LogDebug({s_sInvalidRawType, sName, QString::number(value.typeId())});
}

void NestedMapAttributeItem::UpdateMapItem(const QString& sName, const QVariantMap& rawSubItems)
{
    const MapAttributeItem::Ptr_t pItem = GetMapItem(sName);
    if (pItem.isNull())
    {
        AddMapItem(sName, rawSubItems);
        return;
    }
    for (auto it = rawSubItems.cbegin(); it != rawSubItems.cend(); ++it)
    {
        // Sub-items the leaf lacks are first added as Variant, so a raw dictionary can extend an
        // existing leaf.
        if (!pItem->Contains(it.key()))
        {
            pItem->AddSubItem(it.key(), Variant);
        }
        pItem->SetSubItemValue(it.key(), it.value());
    }
}

void NestedMapAttributeItem::UpdateMapList(const QString& sName, const QVariantList& rawList)
{
    const MapListAttributeItem::Ptr_t pList = GetMapList(sName);
    if (pList.isNull())
    {
        AddMapList(sName, rawList);
        return;
    }
    // A raw map's id is read from the dictionary itself, and the list finds a map by id in
    // constant time, so a merge costs as much as the list and the dictionary hold.
    for (const QVariant& element : rawList)
    {
        const QVariantMap rawMap = element.toMap();
        const Ptr_t pFound = pList->GetNestedMap(RawId(rawMap));
        if (pFound)
        {
            // The merge is made without clearing, so the found map keeps any children that rawMap
            // does not mention.
            pFound->Update(rawMap, false);
            continue;
        }
        // An element whose id matches no map in the list is rebuilt whole from its dictionary and
        // appended.
        pList->AddNestedMap(Ptr_t::create(rawMap));
    }
}

void NestedMapAttributeItem::OnMapAttributeItemUpdated(const QString& sItem, const SubItemMap_t& subItemMap)
{
    // A leaf held directly by this map has an empty nested path; for id "7" and leaf "name" the
    // relay is ("7", [], "name", subItems).
    Q_EMIT NestedMapAttributeItemUpdated(GetId(), NestedItems_t(), sItem, subItemMap);
}

void NestedMapAttributeItem::OnMapListAttributeItemUpdated(const NestedItems_t& nestedItems, const QString& sItem,
                                                           const SubItemMap_t& subItemMap)
{
    // The list has already put its name and the inner map's id in front of the path; this map adds
    // its own id ahead of that.
    Q_EMIT NestedMapAttributeItemUpdated(GetId(), nestedItems, sItem, subItemMap);
}

} // namespace VRN
