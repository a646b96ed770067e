/*
 * Implements the store. bind picks the dispatcher to listen to, following an action creator's
 * dispatcherChanged, and wires that dispatcher's dispatched signal straight into dispatch.
 * dispatch walks the child stores depth first, then the redispatch targets, then the optional
 * function routing, and emits dispatched last. Redispatch targets are held through guards, so a
 * destroyed target drops out of redispatchTargets without being erased from the list. The QML list
 * properties let children be declared inline, re-parenting each one to the store, and let the
 * target list be filled from QML.
 */
#include "platform/quickflux/QFStore.h"

#include "platform/quickflux/QFActionCreator.h"
#include "platform/quickflux/QFAppDispatcher.h"
#include "platform/quickflux/QFFunctionRouter.h"

namespace
{

const char* const s_szUnknownSource = "QFStore: bind needs an action creator or a dispatcher:";

} // namespace

QFStore::QFStore(QObject* pParent)
    : QObject(pParent)
{
}

QFStore::~QFStore() = default;

bool QFStore::filterFunctionEnabled() const
{
    return m_bFilterFunctionEnabled;
}

void QFStore::setFilterFunctionEnabled(bool bEnabled)
{
    if (m_bFilterFunctionEnabled == bEnabled)
    {
        return;
    }
    m_bFilterFunctionEnabled = bEnabled;
    Q_EMIT filterFunctionEnabledChanged();
}

QList<QFStore*> QFStore::redispatchTargets() const
{
    QList<QFStore*> targets;
    for (const QPointer<QFStore>& pTarget : m_RedispatchTargets)
    {
        if (!pTarget.isNull())
        {
            targets.append(pTarget);
        }
    }
    return targets;
}

void QFStore::setRedispatchTargets(const QList<QFStore*>& targets)
{
    m_RedispatchTargets.clear();
    for (QFStore* pTarget : targets)
    {
        m_RedispatchTargets.append(pTarget);
    }
}

QObject* QFStore::bindSource() const
{
    return m_pBindSource;
}

void QFStore::bind(QObject* pSource)
{
    // Each bind replaces the previous source fully: the old creator's follow connection goes
    // first, and BindDispatcher drops the old dispatcher connection.
    disconnect(m_CreatorConnection);
    m_pBindSource = pSource;
    if (auto* pCreator = qobject_cast<QFActionCreator*>(pSource))
    {
        m_CreatorConnection = connect(pCreator, &QFActionCreator::dispatcherChanged, this,
                                      [this, pCreator] { BindDispatcher(pCreator->dispatcher()); });
        BindDispatcher(pCreator->dispatcher());
    }
    else if (auto* pDispatcher = qobject_cast<QFAppDispatcher*>(pSource))
    {
        BindDispatcher(pDispatcher);
    }
    else
    {
        if (pSource != nullptr)
        {
            qWarning() << s_szUnknownSource << pSource;
        }
        // An unknown or null source leaves the store unbound rather than keeping the previous
        // dispatcher.
        BindDispatcher(nullptr);
    }
    Q_EMIT bindSourceChanged();
}

void QFStore::BindDispatcher(QFAppDispatcher* pDispatcher)
{
    disconnect(m_DispatcherConnection);
    if (pDispatcher != nullptr)
    {
        // With a direct connection the store handles the action inside the dispatcher's emission,
        // before that emit returns.
        m_DispatcherConnection =
            connect(pDispatcher, &QFAppDispatcher::dispatched, this, &QFStore::dispatch, Qt::DirectConnection);
    }
}

void QFStore::dispatch(const QString& type, const QJSValue& message)
{
    // A handler may delete or re-parent stores; every child is looked at through a guard.
    QList<QPointer<QFStore>> childStores;
    for (QObject* pChild : children())
    {
        if (auto* pStore = qobject_cast<QFStore*>(pChild))
        {
            childStores.append(pStore);
        }
    }
    for (const QPointer<QFStore>& pStore : childStores)
    {
        if (!pStore.isNull())
        {
            pStore->dispatch(type, message);
        }
    }
    // redispatchTargets builds a list of only the live targets before any of them runs.
    for (QFStore* pTarget : redispatchTargets())
    {
        pTarget->dispatch(type, message);
    }
    if (m_bFilterFunctionEnabled)
    {
        QFFunctionRouter::Call(this, QFStore::staticMetaObject, type, message);
    }
    Q_EMIT dispatched(type, message);
}

QQmlListProperty<QObject> QFStore::childrenList()
{
    return QQmlListProperty<QObject>(this, nullptr, &QFStore::AppendChild, &QFStore::ChildCount,
                                     &QFStore::ChildAt, nullptr);
}

QQmlListProperty<QFStore> QFStore::redispatchTargetsList()
{
    return QQmlListProperty<QFStore>(this, nullptr, &QFStore::AppendTarget, &QFStore::TargetCount,
                                     &QFStore::TargetAt, &QFStore::ClearTargets);
}

// QML hands each declared child here. Re-parenting makes it one of children(), which is what
// dispatch walks and what ChildCount and ChildAt report, so children that are not stores are
// counted too.
void QFStore::AppendChild(QQmlListProperty<QObject>* pList, QObject* pChild)
{
    if (pChild != nullptr)
    {
        pChild->setParent(pList->object);
    }
}

qsizetype QFStore::ChildCount(QQmlListProperty<QObject>* pList)
{
    return pList->object->children().size();
}

QObject* QFStore::ChildAt(QQmlListProperty<QObject>* pList, qsizetype index)
{
    // value yields null for an index outside the children.
    return pList->object->children().value(index);
}

void QFStore::AppendTarget(QQmlListProperty<QFStore>* pList, QFStore* pTarget)
{
    static_cast<QFStore*>(pList->object)->m_RedispatchTargets.append(pTarget);
}

qsizetype QFStore::TargetCount(QQmlListProperty<QFStore>* pList)
{
    return static_cast<QFStore*>(pList->object)->m_RedispatchTargets.size();
}

QFStore* QFStore::TargetAt(QQmlListProperty<QFStore>* pList, qsizetype index)
{
    return static_cast<QFStore*>(pList->object)->m_RedispatchTargets.value(index);
}

void QFStore::ClearTargets(QQmlListProperty<QFStore>* pList)
{
    static_cast<QFStore*>(pList->object)->m_RedispatchTargets.clear();
}
