#pragma once

#include "core/AttributeItem.h"

#include <QBasicTimer>

#include <cstdint>

namespace VRN
{

// Leaf of an attribute tree: one named item described by its sub-item map. Incoming values are
// converted to the item's value type and checked against its limits; a config item also carries
// one change request at a time, which fails when the device has not confirmed it in time.
class MapAttributeItem : public AttributeItem
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<MapAttributeItem>;

    struct Item
    {
        static inline const QString sId = QStringLiteral("id");

        struct SubItem
        {
            static inline const QString sAttributeType = QStringLiteral("attributeType");
            static inline const QString sValueType = QStringLiteral("valueType");
            static inline const QString sValue = QStringLiteral("value");
            static inline const QString sRequestedValue = QStringLiteral("requestedValue");
            static inline const QString sFailedRequestValue = QStringLiteral("failedRequestValue");
            static inline const QString sLengthMax = QStringLiteral("lengthMax");
            static inline const QString sValueMax = QStringLiteral("valueMax");
            static inline const QString sValueMin = QStringLiteral("valueMin");
            static inline const QString sValueStep = QStringLiteral("valueStep");
        };

        struct AttributeType
        {
            static inline const QString sConfig = QStringLiteral("config");
            static inline const QString sProperty = QStringLiteral("property");
            static inline const QString sStatus = QStringLiteral("status");
            static inline const QString sCommand = QStringLiteral("command");
        };
    };

    // A change request that the device has not confirmed within this time fails.
    static constexpr uint32_t s_dwDefaultRequestTimeout = 10000;
    // The process default, for the requests of items outside a tree and of trees that set no
    // time-out of their own (Attributes::SetRequestTimeout, which the device controllers use).
    static void SetRequestTimeout(uint32_t dwMilliseconds);
    static uint32_t GetRequestTimeout();

    MapAttributeItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType);
    MapAttributeItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType,
                     const QVariant& initialValue);
    // Rebuilt from one entry of a raw attribute dictionary; the entries are taken as they are.
    MapAttributeItem(const QString& sName, const QVariantMap& rawSubItems);
    ~MapAttributeItem() override;

    QString GetName() const;
    SubItemMap_t GetSubItemMap() const;
    QVariant Convert() const override;
    virtual QVariant Validate(const QString& sSubItem, const QVariant& value) const;

    bool Contains(const QString& sSubItem) const;
    QVariant GetSubItemValue(const QString& sSubItem) const;
    QVariant GetValue() const;
    // The pending request; when none is pending and bFallBackToValue is set, the value.
    QVariant GetRequestedValue(bool bFallBackToValue) const;
    QString GetType() const;
    uint32_t GetValueType() const;
    bool IsTypeConfig() const;
    bool IsTypeProperty() const;
    bool IsTypeStatus() const;
    bool IsTypeCommand() const;

    ValueType_e GetSubItemValueType(const QString& sSubItem) const;
    static QVariant ConvertToValueType(const ValueType_e& valueType, const QVariant& value);

    bool AddSubItem(const QString& sSubItem, const ValueType_e& valueType);
    bool AddSubItem(const QString& sSubItem, const ValueType_e& valueType, const QVariant& value);

    // The changed flags below are accumulators: they are only ever set to true.
    QVariant SetSubItemValue(const QString& sSubItem, const QVariant& value);
    QVariant SetSubItemValue(const QString& sSubItem, const QVariant& value, bool& bChanged);
    QVariant SetValue(const QVariant& value);
    QVariant SetValue(const QVariant& value, bool bEmit, bool& bChanged);
    QVariant SetRequestedValue(const QVariant& value);
    QVariant SetRequestedValue(const QVariant& value, bool bEmit, bool& bChanged);
    // Grows with every change of any sub-item: a writer that remembers the value it wrote and
    // this count knows, without a look-up, that writing the same value again changes nothing.
    quint64 GetRevision() const;

Q_SIGNALS:
    void MapAttributeItemUpdated(const QString& sItem, const SubItemMap_t& subItemMap);

public Q_SLOTS:
    void OnRequestTimeout();

protected:
    void timerEvent(QTimerEvent* pEvent) override;

private:
    void BuildDefaultSubItems(const QString& sAttributeType, uint32_t dwValueType, const QVariant& initialValue);
    // Keeps the invariant "a request is pending exactly while its time-out runs", whatever made
    // the request pending (a request, a raw dictionary, a merge or a copy).
    void SyncRequestTimer();
    // The time-out of the nearest tree root above the item that sets one, else the default.
    uint32_t GetOwnRequestTimeout() const;
    void EmitUpdated();
    // Reads again the sub-items that every write consults (kind, value type, limits, pending
    // request), after any of them was added or changed.
    void RefreshCachedSubItems();
    void RefreshCachedSubItems(const QString& sSubItem);
    // A map list finds its maps by id: the map holding an "id" item learns when its value changes.
    void NotifyOwnerOfIdChange(const QString& sSubItem) const;

    const QString m_sName;
    SubItemMap_t m_SubItems;
    QBasicTimer m_RequestTimer;
    // Copies of what the sub-items say, kept by RefreshCachedSubItems, so that writing a value
    // looks up no more sub-items than it changes.
    uint32_t m_dwValueType = 0;
    bool m_fConfig = false;
    bool m_fHasLimits = false;
    bool m_fRequestPending = false;
    quint64 m_nRevision = 0;
};

} // namespace VRN
