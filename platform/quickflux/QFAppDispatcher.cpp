/*
 * Delivers actions one at a time from a FIFO queue, passing each through a hook first when one is
 * set. dispatch enqueues, then drains unless a drain is already running, so an action raised by a
 * handler waits behind the current one. m_bDispatching is that re-entrancy guard, and
 * OnHookDispatched shares it for actions the hook passes on later.
 */
#include "platform/quickflux/QFAppDispatcher.h"

#include "platform/quickflux/QFHook.h"

#include <QQmlEngine>

namespace
{

const QString s_sEngineDispatcherName = QStringLiteral("QuickFluxAppDispatcher");

} // namespace

QFAppDispatcher::QFAppDispatcher(QObject* pParent)
    : QObject(pParent)
{
}

QFAppDispatcher::~QFAppDispatcher() = default;

QFAppDispatcher* QFAppDispatcher::instance(QQmlEngine* pEngine)
{
    if (pEngine == nullptr)
    {
        return nullptr;
    }
    // The lookup is by object name among the engine's direct children only, so a second call on
    // the same engine returns the object built by the first.
    auto* pDispatcher =
        pEngine->findChild<QFAppDispatcher*>(s_sEngineDispatcherName, Qt::FindDirectChildrenOnly);
    if (pDispatcher == nullptr)
    {
        pDispatcher = new QFAppDispatcher(pEngine);
        pDispatcher->setObjectName(s_sEngineDispatcherName);
        // C++ ownership keeps the QML garbage collector from deleting the dispatcher; its parent,
        // the engine, owns it.
        QJSEngine::setObjectOwnership(pDispatcher, QJSEngine::CppOwnership);
    }
    return pDispatcher;
}

void QFAppDispatcher::setHook(QFHook* pHook)
{
    // The previous hook's connection is cut first, so only the current hook's output is delivered.
    disconnect(m_HookConnection);
    m_pHook = pHook;
    if (pHook != nullptr)
    {
        // A direct connection, so what the hook emits is delivered at once in the emitting thread.
        m_HookConnection = connect(pHook, &QFHook::dispatched, this, &QFAppDispatcher::OnHookDispatched,
                                   Qt::DirectConnection);
    }
}

QFHook* QFAppDispatcher::hook() const
{
    return m_pHook;
}

void QFAppDispatcher::dispatch(const QString& type, const QJSValue& message)
{
    m_Queue.enqueue({type, message});
    // A call made from inside a handler only enqueues; the outer DrainQueue loop picks the action
    // up.
    if (!m_bDispatching)
    {
        DrainQueue();
    }
}

void QFAppDispatcher::DrainQueue()
{
    m_bDispatching = true;
    while (!m_Queue.isEmpty())
    {
        const Action_t action = m_Queue.dequeue();
        if (m_pHook.isNull())
        {
            Q_EMIT dispatched(action.sType, action.message);
        }
        else
        {
            // The action is only handed over here; its delivery happens when the hook emits
            // dispatched, possibly before this call returns.
            m_pHook->dispatch(action.sType, action.message);
        }
    }
    m_bDispatching = false;
}

void QFAppDispatcher::OnHookDispatched(const QString& type, const QJSValue& message)
{
    // The hook may pass an action on long after it was dispatched (after a dialog): its
    // delivery then counts as a dispatch of its own, and what the handlers raise follows it.
    if (m_bDispatching)
    {
        // This branch covers a hook that passes the action on at once, from inside DrainQueue; no
        // nested drain starts, and the outer loop keeps the order.
        Q_EMIT dispatched(type, message);
        return;
    }
    m_bDispatching = true;
    Q_EMIT dispatched(type, message);
    m_bDispatching = false;
    // Actions queued during this delivery are drained now, each through the hook again.
    DrainQueue();
}
