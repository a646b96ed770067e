#pragma once

#include "platform/quickflux/QFStore.h"
#include "stores/Hydrator.h"
#include "stores/StoreAttributes.h"

#include <QQmlPropertyMap>

namespace VRN
{

// Base of every store: a Flux store with an attribute tree of its own that is persisted
// through the Hydrator operations and mirrored, one key per top-level attribute, into
// storeAttributeModel for the views. The views change store attributes with the action
// "SetStoreConfigRequest", handled here for every store that passes its actions on to this
// base. A change of a persisted (non-status) attribute is announced with hydratableDataChanged.
//
// Concrete stores call Init() at the end of their own constructor.
class Store : public QFStore, public Hydrator
{
    Q_OBJECT
    Q_PROPERTY(QQmlPropertyMap* storeAttributeModel READ GetAttributeModel NOTIFY attributeModelChanged)

public:
    struct ActionTypes
    {
        static inline const QString sSetStoreConfigRequest = QStringLiteral("SetStoreConfigRequest");
    };

    struct AttributeKeys
    {
        static inline const QString sStoreId = QStringLiteral("szStoreId");
        static inline const QString sItem = QStringLiteral("szItem");
        static inline const QString sValue = QStringLiteral("value");
        static inline const QString sNestedItems = QStringLiteral("nestedItems");
    };

    // Key field of the package lists.
    static inline const QString s_szModelUuid = QStringLiteral("modelUuid");

    Store(const QString& storeId, int storeVersion, QObject* pParent);
    ~Store() override;

    virtual QString GetId() const = 0;
    virtual int GetVersion() const = 0;
    bool Rehydrate(const QVariant& data) override;
    QVariant Dehydrate() const override;
    void Clean() override;

    // Resets the tree, lets the store add its attributes and mirrors every top-level attribute.
    void Init();
    // Sets an attribute's value with change notification; false (with a warning) when the tree
    // has no such attribute.
    bool RequestSetConfig(const AttributeItem::NestedItems_t& path, const QString& item, const QVariant& value);
    bool RequestSetConfig(const QString& item, const QVariant& value);

    QQmlPropertyMap* GetAttributeModel() const;
    StoreAttributes::Ptr_t GetStoreAttributes() const;

Q_SIGNALS:
    void attributeModelChanged();
    void hydratableDataChanged();

protected Q_SLOTS:
    virtual void OnDispatched(const QString& type, const QJSValue& message = QJSValue());
    virtual void OnStoreAttributeUpdated(const QString& sDeviceId,
                                         const Attributes::ItemViewList_t& subItemMapViewList);

protected:
    virtual void CreateStoreAttributes() = 0;
    virtual void AddAttributesToModel(const QStringList& names);

private:
    static AttributeItem::NestedItems_t PathFromMessage(const QJSValue& message);

    StoreAttributes::Ptr_t m_pStoreAttributes;
    QQmlPropertyMap* m_pAttributeModel;
};

} // namespace VRN
