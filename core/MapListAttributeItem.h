#pragma once

#include "core/AttributeItem.h"

#include <QStringList>

namespace VRN
{

class NestedMapAttributeItem;

// A named, ordered list of nested maps told apart by their ids. It relays a change inside one
// of its maps with the pair (list name, map id) put in front of the path.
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

Q_SIGNALS:
    void MapListAttributeItemUpdated(const NestedItems_t& nestedItems, const QString& sItem,
                                     const SubItemMap_t& subItemMap);

public Q_SLOTS:
    void OnNestedMapAttributeItemUpdated(const QString& sId, const NestedItems_t& nestedItems, const QString& sItem,
                                         const SubItemMap_t& subItemMap);

private:
    const QString m_sName;
    QList<NestedMapPtr_t> m_NestedMaps;
};

} // namespace VRN
