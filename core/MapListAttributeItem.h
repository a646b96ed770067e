#pragma once

#include "core/AttributeItem.h"

#include <QHash>
#include <QStringList>

namespace VRN
{

class NestedMapAttributeItem;

// A named, ordered list of nested maps told apart by their ids. It relays a change inside one
// of its maps with the pair (list name, map id) put in front of the path. Maps are found by id
// through a table of the first map of each id, so a dock's hundreds of bays are found, built and
// updated in constant time each.
class MapListAttributeItem : public AttributeItem
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<MapListAttributeItem>;
    using NestedMapPtr_t = QSharedPointer<NestedMapAttributeItem>;

    explicit MapListAttributeItem(const QString& sName);
    ~MapListAttributeItem() override;

    QString GetName() const;
    QList<NestedMapPtr_t> GetMapListIterator() const;
    NestedMapPtr_t GetNestedMap(const QString& sId) const;
    bool AddNestedMap(const NestedMapPtr_t& pNestedMap);
    bool AddNestedMap(const QString& sId);
    bool AddNestedMap(const QVariantMap& raw);
    bool RemoveNestedMap(const QString& sId);
    QStringList GetIdsList() const;
    QVariant Convert() const override;
    // Told by a map of this list whose id may have changed: the table is built again when next
    // needed.
    void OnNestedMapIdChanged();

Q_SIGNALS:
    void MapListAttributeItemUpdated(const NestedItems_t& nestedItems, const QString& sItem,
                                     const SubItemMap_t& subItemMap);

public Q_SLOTS:
    void OnNestedMapAttributeItemUpdated(const QString& sId, const NestedItems_t& nestedItems, const QString& sItem,
                                         const SubItemMap_t& subItemMap);

private:
    const QHash<QString, NestedMapPtr_t>& MapsById() const;

    const QString m_sName;
    QList<NestedMapPtr_t> m_NestedMaps;
    // The first map of each id; empty and stale until next needed after an id changed or a map
    // left the list.
    mutable QHash<QString, NestedMapPtr_t> m_MapsById;
    mutable bool m_fMapsByIdStale = false;
};

} // namespace VRN
