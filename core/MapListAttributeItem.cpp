#include "core/MapListAttributeItem.h"

#include "core/NestedMapAttributeItem.h"

namespace VRN
{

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
    for (const NestedMapPtr_t& pNestedMap : m_NestedMaps)
    {
        if (pNestedMap->GetId() == sId)
        {
            return pNestedMap;
        }
    }
    return {};
}

bool MapListAttributeItem::AddNestedMap(const NestedMapPtr_t& pNestedMap)
{
    if (pNestedMap.isNull())
    {
        return false;
    }
    m_NestedMaps.append(pNestedMap);
    pNestedMap->AttachToOwner(this);
    connect(pNestedMap.data(), &NestedMapAttributeItem::NestedMapAttributeItemUpdated, this,
            &MapListAttributeItem::OnNestedMapAttributeItemUpdated);
    return true;
}

bool MapListAttributeItem::AddNestedMap(const QString& sId)
{
    if (!GetNestedMap(sId).isNull())
    {
        return true;
    }
    return AddNestedMap(NestedMapPtr_t::create(sId));
}

bool MapListAttributeItem::AddNestedMap(const QVariantMap& raw)
{
    return AddNestedMap(NestedMapPtr_t::create(raw));
}

bool MapListAttributeItem::RemoveNestedMap(const QString& sId)
{
    for (qsizetype i = 0; i < m_NestedMaps.size(); ++i)
    {
        if (m_NestedMaps.at(i)->GetId() != sId)
        {
            continue;
        }
        const NestedMapPtr_t pNestedMap = m_NestedMaps.takeAt(i);
        disconnect(pNestedMap.data(), nullptr, this, nullptr);
        pNestedMap->DetachFromOwner();
        return true;
    }
    return false;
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
    path.append({m_sName, sId});
    path.append(nestedItems);
    Q_EMIT MapListAttributeItemUpdated(path, sItem, subItemMap);
}

} // namespace VRN
