#pragma once

#include <QEnableSharedFromThis>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

namespace VRN
{

// Abstract node of an attribute tree: a leaf item, a map list, a nested map or a tree root.
//
// Ownership: nodes are always held by QSharedPointer. A container (or the object that owns a
// tree) is also the node's QObject parent so that the whole tree follows its owner to another
// thread, but the parent never deletes a node: AttachToOwner() makes the node leave its parent
// as the parent is being destroyed, and the shared pointers stay the only owners. A node that
// no shared pointer holds is left to its parent as usual.
class AttributeItem : public QObject, public QEnableSharedFromThis<AttributeItem>
{
    Q_OBJECT

public:
    enum ValueType_e
    {
        Variant = 0,
        SignedInteger = 1,
        UnsignedInteger = 2,
        Real = 3,
        String = 4,
        Boolean = 5,
        DateTime = 6
    };
    Q_ENUM(ValueType_e)

    // Sub-item name -> value: the whole description of one item.
    using SubItemMap_t = QMap<QString, QVariant>;
    // (map-list name, nested-map id) pairs from the root down; empty = root level.
    using NestedItems_t = QList<std::pair<QString, QString>>;

    struct ItemView_t;
    using ItemViewList_t = QList<ItemView_t>;

    // One item value. In requests and setter input, value is the new value; in every
    // attributes-updated signal and batch result it is the item's whole sub-item map.
    struct ItemView_t
    {
        ItemView_t() = default;
        ItemView_t(const QString& sItemName, const QVariant& itemValue);
        ItemView_t(const NestedItems_t& path, const QString& sItemName, const QVariant& itemValue);

        // These compare item names only; the path is ignored.
        static bool Contains(const ItemViewList_t& views, const QString& sItemName);
        static QVariant GetValue(const ItemViewList_t& views, const QString& sItemName,
                                 const QVariant& defaultValue = QVariant());
        // [unused, item name, value] -> sItem, value; the path stays as it is.
        static bool UpdateFromList(ItemView_t& view, const QList<QVariant>& list);

        bool operator==(const ItemView_t& other) const;

        NestedItems_t nestedItems;
        QString sItem;
        QVariant value;
    };

    struct SubItemView_t
    {
        SubItemView_t() = default;
        SubItemView_t(const QString& sItemName, const QString& sSubItemName, const QVariant& subItemValue);
        SubItemView_t(const NestedItems_t& path, const QString& sItemName, const QString& sSubItemName,
                      const QVariant& subItemValue);

        bool operator==(const SubItemView_t& other) const;

        NestedItems_t nestedItems;
        QString sItem;
        QString sSubItem;
        QVariant value;
    };

    using Ptr_t = QSharedPointer<AttributeItem>;

    AttributeItem();
    ~AttributeItem() override;

    // The node's content in raw form: a leaf gives its sub-item map, a list a list, a map a map.
    virtual QVariant Convert() const = 0;

    // Parents the node to pOwner (so it moves between threads with it) without handing it
    // ownership: while a shared pointer holds the node, it leaves pOwner when pOwner is destroyed.
    // False, and no change, for a null owner or one that lives in another thread.
    bool AttachToOwner(QObject* pOwner);
    // Drops the parent set by AttachToOwner.
    void DetachFromOwner();

private Q_SLOTS:
    void OnOwnerDestroyed();

private:
    QMetaObject::Connection m_OwnerConnection;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::AttributeItem::ItemView_t)
Q_DECLARE_METATYPE(VRN::AttributeItem::SubItemView_t)
