#pragma once

#include "core/NestedMapAttributeItem.h"

namespace VRN
{

// Root of one attribute tree (a device, connector, store or package). Items are addressed by a
// path of (list name, nested-map id) pairs and a name; the root forms use the empty path. Every
// change of an item leaves the tree as one AttributesUpdated carrying the item's whole sub-item
// map. A tree lives on its owner's thread and takes no locks.
class Attributes : public NestedMapAttributeItem
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<Attributes>;

    static inline const QString sIdSeparator = QStringLiteral("::");
    static inline const QString sMacSeparator = QStringLiteral(":");
    static inline const QString sVersionSeparator = QStringLiteral(".");
    static inline const QString sWordSeparator = QStringLiteral(" - ");

    Attributes();
    explicit Attributes(const QVariantMap& raw);
    // Deep copy rebuilt from the other tree's raw dictionary; shares no object with it.
    Attributes(const Attributes& other);
    ~Attributes() override;

    QVariantMap GetMap() const;

    // The time-out of the change requests of this tree's items, made afterwards; 0 leaves them
    // the process default. A copy of the tree keeps it.
    void SetRequestTimeout(uint32_t dwMilliseconds);
    uint32_t GetRequestTimeout() const;

    // Null for an empty path and when any step is missing; with bCreate the missing lists and
    // nested maps are added, so the whole path exists afterwards (unless a leaf takes a list name).
    NestedMapAttributeItem::Ptr_t GetNestedMapAttributeItem(const NestedItems_t& path) const;
    NestedMapAttributeItem::Ptr_t GetNestedMapAttributeItem(const NestedItems_t& path, bool bCreate);
    MapAttributeItem::Ptr_t GetMapAttributeItem(const NestedItems_t& path, const QString& sName) const;

    using NestedMapAttributeItem::Contains;
    using NestedMapAttributeItem::GetSubItemMap;
    bool Contains(const NestedItems_t& path) const;
    bool Contains(const NestedItems_t& path, const QString& sName) const;
    bool IsConfig(const NestedItems_t& path, const QString& sName) const;
    bool IsConfig(const QString& sName) const;
    bool IsProperty(const NestedItems_t& path, const QString& sName) const;
    bool IsProperty(const QString& sName) const;
    bool IsStatus(const NestedItems_t& path, const QString& sName) const;
    bool IsStatus(const QString& sName) const;
    bool IsCommand(const QString& sName) const;
    uint32_t GetValueType(const NestedItems_t& path, const QString& sName) const;
    uint32_t GetValueType(const QString& sName) const;
    SubItemMap_t GetSubItemMap(const NestedItems_t& path, const QString& sName) const;
    QVariant GetValue(const NestedItems_t& path, const QString& sName) const;
    QVariant GetValue(const QString& sName) const;
    QVariant GetRequestedValue(const NestedItems_t& path, const QString& sName) const;
    QVariant GetRequestedValue(const QString& sName) const;
    QVariant GetSubItemValue(const NestedItems_t& path, const QString& sName, const QString& sSubItem) const;
    QVariant GetSubItemValue(const QString& sName, const QString& sSubItem) const;
    QStringList GetIdsList(const NestedItems_t& path, const QString& sListName) const;
    QStringList GetIdsList(const QString& sListName) const;

    bool AddConfig(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType);
    bool AddConfig(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType,
                   const QVariant& initialValue);
    bool AddConfig(const QString& sName, const ValueType_e& valueType);
    bool AddConfig(const QString& sName, const ValueType_e& valueType, const QVariant& initialValue);
    bool AddProperty(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType);
    bool AddProperty(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType,
                     const QVariant& initialValue);
    bool AddProperty(const QString& sName, const ValueType_e& valueType);
    bool AddProperty(const QString& sName, const ValueType_e& valueType, const QVariant& initialValue);
    bool AddStatus(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType);
    bool AddStatus(const NestedItems_t& path, const QString& sName, const ValueType_e& valueType,
                   const QVariant& initialValue);
    bool AddStatus(const QString& sName, const ValueType_e& valueType);
    bool AddStatus(const QString& sName, const ValueType_e& valueType, const QVariant& initialValue);
    bool AddCommand(const QString& sName);
    bool AddSubItem(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                    const ValueType_e& valueType);
    bool AddSubItem(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                    const ValueType_e& valueType, const QVariant& value);
    bool AddSubItem(const QString& sName, const QString& sSubItem, const ValueType_e& valueType);
    bool AddSubItem(const QString& sName, const QString& sSubItem, const ValueType_e& valueType,
                    const QVariant& value);

    // The changed flags are accumulators: they are only ever set to true.
    QVariant SetValue(const NestedItems_t& path, const QString& sName, const QVariant& value, bool& bChanged,
                      bool bEmit);
    QVariant SetValue(const NestedItems_t& path, const QString& sName, const QVariant& value, bool& bChanged);
    QVariant SetValue(const NestedItems_t& path, const QString& sName, const QVariant& value);
    QVariant SetValue(const QString& sName, const QVariant& value);
    QVariant SetValue(const QString& sName, const QVariant& value, bool& bChanged);

    // Starts a change request; answers the pending request afterwards (the new one, or the one
    // that refused it), or the value when the request equalled it.
    QVariant SetRequestedValue(const NestedItems_t& path, const QString& sName, const QVariant& value,
                               bool& bChanged);
    QVariant SetRequestedValue(const NestedItems_t& path, const QString& sName, const QVariant& value);
    QVariant SetRequestedValue(const QString& sName, const QVariant& value);
    QVariant SetRequestedValue(const QString& sName, const QVariant& value, bool& bChanged);

    QVariant SetSubItemValue(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                             const QVariant& value, bool& bChanged);
    QVariant SetSubItemValue(const NestedItems_t& path, const QString& sName, const QString& sSubItem,
                             const QVariant& value);
    QVariant SetSubItemValue(const QString& sName, const QString& sSubItem, const QVariant& value);
    QVariant SetSubItemValue(const QString& sName, const QString& sSubItem, const QVariant& value, bool& bChanged);

    bool RemoveItem(const NestedItems_t& path, const QString& sName);
    bool RemoveItem(const QString& sName) override;
    void RemoveAllItems() override;

    // Batches: one AttributesUpdated listing every changed item (none when nothing changed).
    ItemViewList_t SetValues(const ItemViewList_t& views, bool bEmit = true);
    ItemViewList_t SetSubItemValues(const QList<SubItemView_t>& views, bool bEmit = true);
    ItemViewList_t SetRequestedValues(const ItemViewList_t& views);

Q_SIGNALS:
    void AttributesUpdated(const QString& sDeviceId, const ItemViewList_t& subItemMapViewList);

public Q_SLOTS:
    void OnNestedMapAttributeItemUpdated(const QString& sId, const NestedItems_t& nestedItems, const QString& sItem,
                                         const SubItemMap_t& subItemMap);

private:
    void ConnectRelay();
    NestedMapAttributeItem* ResolveMap(const NestedItems_t& path) const;
    bool AddItem(const NestedItems_t& path, const QString& sName, const QString& sAttributeType,
                 const ValueType_e& valueType, const QVariant& initialValue);
    template <typename View_t, typename Apply_t>
    ItemViewList_t ApplyToEach(const QList<View_t>& views, Apply_t apply) const;

    uint32_t m_dwRequestTimeout = 0;
};

} // namespace VRN
