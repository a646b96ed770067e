/*
 * Carries what every store shares: a StoreAttributes tree and a QQmlPropertyMap that mirrors its
 * top-level attributes for QML. A dispatched SetStoreConfigRequest carrying this store's id
 * becomes a RequestSetConfig call. The tree's AttributesUpdated signal then comes back through
 * OnStoreAttributeUpdated into the map, and into hydratableDataChanged for persisted items.
 * Dehydrate writes the tree without its status items. Rehydrate resets the tree with Init and
 * takes data only when its id and version match.
 */
#include "stores/Store.h"

#include <QJSEngine>

namespace VRN
{

namespace
{

constexpr const char s_szUnknownAttribute[] = "The requested attribute does not exist: ";
constexpr const char s_szStoreIdMismatch[] = "Failed to rehydrate store: Store ID mismatch";
constexpr const char s_szStoreVersionMismatch[] = "Failed to rehydrate store: Store version mismatch";
constexpr const char s_szMismatchSeparator[] = ": ";

} // namespace

Store::Store(const QString& storeId, int storeVersion, QObject* pParent)
    : QFStore(pParent),
      m_pStoreAttributes(StoreAttributes::Ptr_t::create(storeId, storeVersion)),
      m_pAttributeModel(new QQmlPropertyMap(this))
{
    // The map is handed to QML as a property; C++ ownership keeps the JavaScript engine from
    // deleting it while the store, its parent, lives.
    QJSEngine::setObjectOwnership(m_pAttributeModel, QJSEngine::CppOwnership);
    // A direct connection runs the handler inside the dispatch call, so the attribute is set
    // before dispatch returns.
    connect(this, &QFStore::dispatched, this, &Store::OnDispatched, Qt::DirectConnection);
    connect(m_pStoreAttributes.data(), &Attributes::AttributesUpdated, this, &Store::OnStoreAttributeUpdated,
            Qt::DirectConnection);
}

Store::~Store() = default;

void Store::Init()
{
    // The order matters: CreateStoreAttributes adds to the tree that Clean just reset, and the
    // model is filled only from the keys that result.
    Clean();
    CreateStoreAttributes();
    AddAttributesToModel(m_pStoreAttributes->GetMap().keys());
}

void Store::Clean()
{
    m_pStoreAttributes->RemoveAllItems();
}

bool Store::RequestSetConfig(const AttributeItem::NestedItems_t& path, const QString& item, const QVariant& value)
{
    const QVariant result = m_pStoreAttributes->SetValue(path, item, value);
    // A null result stands for an unknown item only when a value was given; setting a null value
    // always reports success.
    if (result.isNull() && !value.isNull())
    {
        qWarning() << s_szUnknownAttribute << item;
        return false;
    }
    return true;
}

bool Store::RequestSetConfig(const QString& item, const QVariant& value)
{
    return RequestSetConfig(AttributeItem::NestedItems_t(), item, value);
}

QQmlPropertyMap* Store::GetAttributeModel() const
{
    return m_pAttributeModel;
}

StoreAttributes::Ptr_t Store::GetStoreAttributes() const
{
    return m_pStoreAttributes;
}

void Store::AddAttributesToModel(const QStringList& names)
{
    // A name is either an item or a map list; the list is asked first because asking for the
    // sub-items of a list logs that there is no such item.
    for (const QString& sName : names)
    {
        const MapListAttributeItem::Ptr_t pList = m_pStoreAttributes->GetMapList(sName);
        if (!pList.isNull())
        {
            m_pAttributeModel->insert(sName, pList->Convert());
            continue;
        }
        if (!m_pStoreAttributes->Contains(sName))
        {
            continue;
        }
        const AttributeItem::SubItemMap_t subItemMap = m_pStoreAttributes->GetSubItemMap(sName);
        if (!subItemMap.isEmpty())
        {
            m_pAttributeModel->insert(sName, QVariant(subItemMap));
        }
    }
}

void Store::OnDispatched(const QString& type, const QJSValue& message)
{
    if (type != ActionTypes::sSetStoreConfigRequest)
    {
        return;
    }
    // Actions for other stores arrive here too; only a message whose szStoreId matches GetId() is
    // acted on.
    if (!message.hasProperty(AttributeKeys::sStoreId) ||
        message.property(AttributeKeys::sStoreId).toString() != GetId())
    {
        return;
    }
    if (!message.hasProperty(AttributeKeys::sItem) || !message.hasProperty(AttributeKeys::sValue))
    {
        return;
    }
    RequestSetConfig(PathFromMessage(message), message.property(AttributeKeys::sItem).toString(),
                     message.property(AttributeKeys::sValue).toVariant());
}

AttributeItem::NestedItems_t Store::PathFromMessage(const QJSValue& message)
{
    AttributeItem::NestedItems_t path;
    if (!message.hasProperty(AttributeKeys::sNestedItems))
    {
        return path;
    }
    // A map iterates in ascending key order: the path follows the list names, not the message.
    const QVariantMap nestedItems = message.property(AttributeKeys::sNestedItems).toVariant().toMap();
    for (auto it = nestedItems.cbegin(); it != nestedItems.cend(); ++it)
    {
        path.append({it.key(), it.value().toString()});
    }
    return path;
}

void Store::OnStoreAttributeUpdated(const QString&, const Attributes::ItemViewList_t& subItemMapViewList)
{
    bool bPersisted = false;
    for (const AttributeItem::ItemView_t& view : subItemMapViewList)
    {
        QString sKey = view.sItem;
        QVariant value = view.value;
        if (view.nestedItems.isEmpty())
        {
            // Status items change only the view; one plain non-status item is enough to announce
            // persisted data.
            bPersisted = bPersisted || !m_pStoreAttributes->IsStatus(view.sItem);
        }
        else
        {
            // For a nested change the first path element names the map list; the whole list is
            // converted again rather than patching one entry.
            sKey = view.nestedItems.first().first;
            const MapListAttributeItem::Ptr_t pList = m_pStoreAttributes->GetMapList(sKey);
            if (pList.isNull())
            {
                // This return leaves the remaining views unhandled and emits no signal.
                return;
            }
            value = pList->Convert();
            bPersisted = true;
        }
        // Only keys that AddAttributesToModel put in the map are refreshed; other attributes stay
        // out of the model.
        if (m_pAttributeModel->contains(sKey))
        {
            m_pAttributeModel->insert(sKey, value);
        }
    }
    if (bPersisted)
    {
        Q_EMIT hydratableDataChanged();
    }
}

QVariant Store::Dehydrate() const
{
    QVariantMap raw = m_pStoreAttributes->GetMap();
    const QStringList names = raw.keys();
    for (const QString& sName : names)
    {
        // Status items are dropped, so only persisted values are written and read back.
        if (m_pStoreAttributes->IsStatus(sName))
        {
            raw.remove(sName);
        }
    }
    return raw;
}

bool Store::Rehydrate(const QVariant& data)
{
    // Init runs first, so a rejected or empty input still leaves a freshly built default tree.
    Init();
    const QVariantMap raw = data.toMap();
    if (raw.isEmpty())
    {
        return true;
    }
    const StoreAttributes stored(raw);
    if (stored.GetValue(StoreAttributes::Item::szStoreId).toString() != GetId())
    {
        qWarning() << s_szStoreIdMismatch << s_szMismatchSeparator << GetId();
        return false;
    }
    bool bIsNumber = false;
    const double dStoredVersion = stored.GetValue(StoreAttributes::Item::szStoreVersion).toDouble(&bIsNumber);
    if (!bIsNumber || dStoredVersion != GetVersion())
    {
        qWarning() << s_szStoreVersionMismatch << s_szMismatchSeparator << GetVersion();
        return false;
    }
    m_pStoreAttributes->Update(raw, false);
    // The mirror is refreshed from raw directly, key by key, only for keys already in the model.
    for (const QString& sKey : m_pAttributeModel->keys())
    {
        if (raw.contains(sKey))
        {
            m_pAttributeModel->insert(sKey, raw.value(sKey));
        }
    }
    return true;
}

} // namespace VRN
