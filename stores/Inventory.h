#pragma once

#include "core/Attributes.h"
#include "stores/Hydrator.h"

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace VRN
{

// A keyed collection of attribute trees, ordered by id: each item is one tree whose root id is
// the item's id. Every value change of an item is relayed under the id the item is stored with;
// a change of anything but a status item counts as a change of the persisted form, which is one
// nested map of all items without their status items. Subclasses decide what a new item holds.
class Inventory : public QObject, public Hydrator
{
    Q_OBJECT

public:
    static inline const QString s_szDuplicateMsg = QStringLiteral("Attempting to create a duplicate inventory item");
    static inline const QString s_szInvalidItemMsg = QStringLiteral("The requested item does not exist");
    static inline const QString s_szNoMatchingItemIdMsg = QStringLiteral("Inventory ID not found");

    explicit Inventory(QObject* pParent = nullptr);
    ~Inventory() override;

    bool Rehydrate(const QVariant& data) override;
    QVariant Dehydrate() const override;
    void Clean() override;

    unsigned Size() const;
    bool Contains(const QString& szId) const;
    QStringList GetItemIds() const;

    // A new tree with the subclass's items under the id; the inventory does not keep it.
    Attributes::Ptr_t CreateItemAttributes(const QString& szId);
    bool AddNewItem(const QString& szId, const Attributes::Ptr_t& pAttributes);
    // A new item from the defaults, with the root-level values of the map set on it.
    bool AddNewItem(const QString& szId, const QVariantMap& values);
    void RemoveItem(const QString& szId);

    // True when the item holds exactly the value afterwards.
    bool SetValue(const QString& szId, const AttributeItem::NestedItems_t& nestedItems, const QString& sItem,
                  const QVariant& value, bool& bChanged, bool bEmit);
    bool SetValue(const QString& szId, const AttributeItem::NestedItems_t& nestedItems, const QString& sItem,
                  const QVariant& value);
    // Sets every view, then announces the changed ones in one inventoryItemAttributeUpdated.
    bool SetValues(const QString& szId, const AttributeItem::ItemViewList_t& views);
    // Sets one item path in every item, then announces the changed ids in one signal.
    bool SetValueAll(const AttributeItem::NestedItems_t& nestedItems, const QString& sItem, const QVariant& value);

    QVariantMap GetItemMap(const QString& szId) const;
    QVariantMap GetItemSubMap(const QString& szId, const QString& sItem) const;
    QVariant GetItemValue(const QString& szId, const QString& sItem) const;
    // One map of values per item in id order; "id" only when asked for.
    QList<QVariantMap> GetInventoryValues(bool bIncludeId) const;
    QString findIdOf(const QString& sItem, const QVariant& value) const;
    QStringList FindAllIdsOf(const QString& sItem, const QVariant& value) const;

Q_SIGNALS:
    void inventoryItemAdded(QString szId);
    void inventoryItemAboutToBeRemoved(QString szId);
    void inventoryItemRemoved(QString szId);
    void inventoryItemAttributeUpdated(QString szId, VRN::AttributeItem::ItemViewList_t subItemMapViewList);
    void inventoryItemsAttributeUpdated(QStringList ids, VRN::AttributeItem::NestedItems_t nestedItems, QString sItem);
    void hydratableDataChanged();

protected:
    virtual void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) = 0;

    // The held tree of that id; null when the id is not held.
    Attributes::Ptr_t GetItem(const QString& szId) const;
    // Membership of a root-level map list of one item: false for an item not held, a list it
    // lacks or a list that refuses the change; bChanged tells whether the list changed.
    bool AddToList(const QString& szId, const QString& sList, const QString& sMemberId, bool& bChanged);
    bool RemoveFromList(const QString& szId, const QString& sList, const QString& sMemberId, bool& bChanged);

private:
    struct Entry_t
    {
        Attributes::Ptr_t pAttributes;
        QMetaObject::Connection relay;
    };

    void OnItemAttributeUpdated(const QString& szId, const AttributeItem::ItemViewList_t& views);
    void OnItemsAttributeUpdated(const QStringList& ids, const AttributeItem::NestedItems_t& nestedItems,
                                 const QString& sItem);
    MapListAttributeItem::Ptr_t GetList(const QString& szId, const QString& sList) const;
    static MapAttributeItem::Ptr_t RootItem(const Attributes::Ptr_t& pAttributes, const QString& sItem);

    QMap<QString, Entry_t> m_Items;
};

} // namespace VRN
