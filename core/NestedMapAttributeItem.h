#pragma once

#include "core/AttributeItem.h"
#include "core/MapAttributeItem.h"
#include "core/MapListAttributeItem.h"

namespace VRN
{

// A set of named children (leaf items and map lists) identified by its String property "id".
// It relays every change of a child leaf, or of a leaf further down through a list, as
// NestedMapAttributeItemUpdated with the path below it.
class NestedMapAttributeItem : public AttributeItem
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<NestedMapAttributeItem>;

    NestedMapAttributeItem();
    explicit NestedMapAttributeItem(const QString& sId);
    // Rebuilt from a raw attribute dictionary; it has an "id" only when the dictionary has one.
    explicit NestedMapAttributeItem(const QVariantMap& raw);
    ~NestedMapAttributeItem() override;

    bool BuildDefaultItems(const QString& sId);

    bool Contains(const QString& sName) const;
    AttributeItem::Ptr_t GetAttributeItem(const QString& sName) const;
    MapAttributeItem::Ptr_t GetMapItem(const QString& sName) const;
    MapListAttributeItem::Ptr_t GetMapList(const QString& sName) const;
    SubItemMap_t GetSubItemMap(const QString& sName) const;

    QString GetId() const;
    QString SetId(const QString& sId);
    // Tells the list that holds this map, if any, that the map's id may have changed.
    void NotifyIdChanged();

    bool AddMapItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType);
    bool AddMapItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType,
                    const QVariant& initialValue);
    bool AddMapItem(const QString& sName, const QVariantMap& rawSubItems);
    bool AddMapAttributeItem(const QString& sName, const MapAttributeItem::Ptr_t& pItem);
    bool AddMapList(const QString& sName);
    bool AddMapList(const QString& sName, const QVariantList& rawList);
    bool AddMapListAttributeItem(const QString& sName, const MapListAttributeItem::Ptr_t& pList);

    QVariant Convert() const override;
    virtual bool RemoveItem(const QString& sName);
    virtual void RemoveAllItems();

    // Merges a raw dictionary: existing leaves take the raw sub-item values, missing leaves and
    // lists are added, nothing is removed (unless bClear drops every child first). Emits nothing.
    void Update(const QVariantMap& raw, bool bClear);
    void UpdateMapItem(const QString& sName, const QVariantMap& rawSubItems);
    void UpdateMapList(const QString& sName, const QVariantList& rawList);

Q_SIGNALS:
    void NestedMapAttributeItemUpdated(const QString& sId, const NestedItems_t& nestedItems, const QString& sItem,
                                       const SubItemMap_t& subItemMap);

public Q_SLOTS:
    virtual void OnMapAttributeItemUpdated(const QString& sItem, const SubItemMap_t& subItemMap);
    virtual void OnMapListAttributeItemUpdated(const NestedItems_t& nestedItems, const QString& sItem,
                                               const SubItemMap_t& subItemMap);

private:
    bool AddChild(const QString& sName, const AttributeItem::Ptr_t& pChild, const QString& sExistsMessage);
    void ReleaseChild(const AttributeItem::Ptr_t& pChild);
    void MergeRawEntry(const QString& sName, const QVariant& value);
    void HoldIdItem();

    QMap<QString, AttributeItem::Ptr_t> m_Items;
    MapAttributeItem::Ptr_t m_pIdItem;
};

} // namespace VRN
