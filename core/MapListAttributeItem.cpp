/*
 * Keeps an ordered list of shared nested maps under one name and finds them by id through a hash
 * that is rebuilt lazily from the list. Adding a map attaches it to this list and connects its
 * update signal, which is re-emitted with the list's name and the map's id put in front of the
 * reported path. Removing a map, or destroying the list, disconnects and detaches it again. Ids
 * may repeat: the first map of each id is the one found, and OnNestedMapIdChanged or a removal
 * only marks the hash stale.
 */
#include "core/MapListAttributeItem.h"

#include "core/NestedMapAttributeItem.h"

namespace VRN
{

namespace
{

// Like a search from the front of the list, the table finds the first map of each id.
void IndexIfFirst(QHash<QString, MapListAttributeItem::NestedMapPtr_t>& mapsById,
                  const MapListAttributeItem::NestedMapPtr_t& pNestedMap)
{
    const QString sId = pNestedMap->GetId();
    if (!mapsById.contains(sId))
    {
        mapsById.insert(sId, pNestedMap);
    }
}

} // namespace

MapListAttributeItem::MapListAttributeItem(const QString& sName)
    : m_sName(sName)
{
}

MapListAttributeItem::~MapListAttributeItem()
{
    // Maps still held elsewhere outlive this list: they leave it before Qt would delete them.
    for (const NestedMapPtr_t& pNestedMap : std::as_const(m_NestedMaps))
    {
        disconnect(pNestedMap.data(), nullptr, this, nullptr);
        pNestedMap->DetachFromOwner();
    }
}

QString MapListAttributeItem::GetName() const
{
    return m_sName;
}

QList<MapListAttributeItem::NestedMapPtr_t> MapListAttributeItem::GetMapListIterator() const
{
    return m_NestedMaps;
}

MapListAttributeItem::NestedMapPtr_t MapListAttributeItem::GetNestedMap(const QString& sId) const
{
    return MapsById().value(sId);
}

const QHash<QString, MapListAttributeItem::NestedMapPtr_t>& MapListAttributeItem::MapsById() const
{
    // A stale table is rebuilt here in list order on the next look-up, so the first map of each id
    // wins again.
    if (!m_fMapsByIdStale)
    {
        return m_MapsById;
    }
    m_MapsById.clear();
    m_MapsById.reserve(m_NestedMaps.size());
    for (const NestedMapPtr_t& pNestedMap : m_NestedMaps)
    {
        IndexIfFirst(m_MapsById, pNestedMap);
    }
    m_fMapsByIdStale = false;
    return m_MapsById;
}

void MapListAttributeItem::OnNestedMapIdChanged()
{
    // Rebuilding waits for the next look-up, so several id changes in a row cost one rebuild.
    m_fMapsByIdStale = true;
    m_MapsById.clear();
}

bool MapListAttributeItem::AddNestedMap(const NestedMapPtr_t& pNestedMap)
{
    if (pNestedMap.isNull())
    {
        return false;
    }
    m_NestedMaps.append(pNestedMap);
    // A stale table is not patched, since its rebuild will include this map anyway.
    if (!m_fMapsByIdStale)
    {
        IndexIfFirst(m_MapsById, pNestedMap);
    }
    pNestedMap->AttachToOwner(this);
    connect(pNestedMap.data(), &NestedMapAttributeItem::NestedMapAttributeItemUpdated, this,
            &MapListAttributeItem::OnNestedMapAttributeItemUpdated);
    return true;
}

bool MapListAttributeItem::AddNestedMap(const QString& sId)
{
    // An existing id counts as success, and no second map is made.
    if (!GetNestedMap(sId).isNull())
    {
        return true;
    }
    return AddNestedMap(NestedMapPtr_t::create(sId));
}

bool MapListAttributeItem::AddNestedMap(const QVariantMap& raw)
{
    // A raw map is appended even when its id is already in the list; look-ups keep finding the
    // earlier map.
    return AddNestedMap(NestedMapPtr_t::create(raw));
}

bool MapListAttributeItem::RemoveNestedMap(const QString& sId)
{
    const NestedMapPtr_t pNestedMap = GetNestedMap(sId);
    if (pNestedMap.isNull())
    {
        return false;
    }
    // removeOne drops only the first entry holding this pointer.
    m_NestedMaps.removeOne(pNestedMap);
    // A later map of the same id, if any, is the one found from now on.
    OnNestedMapIdChanged();
    disconnect(pNestedMap.data(), nullptr, this, nullptr);
    pNestedMap->DetachFromOwner();
    return true;
}

QStringList MapListAttributeItem::GetIdsList() const
{
    QStringList ids;
    ids.reserve(m_NestedMaps.size());
    for (const NestedMapPtr_t& pNestedMap : m_NestedMaps)
    {
        ids.append(pNestedMap->GetId());
    }
    return ids;
}

QVariant MapListAttributeItem::Convert() const
{
    QVariantList raw;
    raw.reserve(m_NestedMaps.size());
    for (const NestedMapPtr_t& pNestedMap : m_NestedMaps)
    {
        raw.append(pNestedMap->Convert());
    }
    return raw;
}

void MapListAttributeItem::OnNestedMapAttributeItemUpdated(const QString& sId, const NestedItems_t& nestedItems,
                                                           const QString& sItem, const SubItemMap_t& subItemMap)
{
    NestedItems_t path;
    path.reserve(nestedItems.size() + 1);
    // The list's name and the map's id go in front of the path the map reported, giving the full
    // path from this list down to the item.
    path.append({m_sName, sId});
    path.append(nestedItems);
    Q_EMIT MapListAttributeItemUpdated(path, sItem, subItemMap);
}

} // namespace VRN
