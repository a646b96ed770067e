/*
 * Collects the child items that are middlewares when the QML component completes, gives them to
 * its single chain object, and installs that chain as the hook of the dispatcher behind
 * applyTarget. Install resolves the target again each time it changes after completion. InstallOn
 * swaps the hook, but removes it from the previous dispatcher only while the chain is still that
 * dispatcher's hook, so a hook set by someone else is left alone. The destructor installs on null,
 * so no dispatcher is left holding the destroyed chain as its hook.
 */
#include "platform/quickflux/QFMiddlewareList.h"

#include "platform/quickflux/QFActionCreator.h"
#include "platform/quickflux/QFAppDispatcher.h"
#include "platform/quickflux/QFMiddleware.h"
#include "platform/quickflux/QFMiddlewareChain.h"

namespace
{

const char* const s_szUnknownTarget = "MiddlewareList: applyTarget needs an action creator or a dispatcher:";

} // namespace

QFMiddlewareList::QFMiddlewareList(QQuickItem* pParent)
    : QQuickItem(pParent), m_pChain(new QFMiddlewareChain(this))
{
}

QFMiddlewareList::~QFMiddlewareList()
{
    InstallOn(nullptr);
}

QObject* QFMiddlewareList::applyTarget() const
{
    return m_pApplyTarget;
}

void QFMiddlewareList::setApplyTarget(QObject* pTarget)
{
    if (m_pApplyTarget == pTarget)
    {
        return;
    }
    m_pApplyTarget = pTarget;
    Q_EMIT applyTargetChanged();
    // Before completion the chain holds no middlewares yet, so componentComplete does the first
    // install once the children are known.
    if (isComponentComplete())
    {
        Install();
    }
}

void QFMiddlewareList::componentComplete()
{
    QQuickItem::componentComplete();
    QList<QFMiddleware*> middlewares;
    for (QQuickItem* pItem : childItems())
    {
        if (auto* pMiddleware = qobject_cast<QFMiddleware*>(pItem))
        {
            middlewares.append(pMiddleware);
        }
    }
    m_pChain->SetMiddlewares(middlewares);
    Install();
}

void QFMiddlewareList::Install()
{
    // Drops the dispatcherChanged connection of a previous action creator, so a former target can
    // no longer move the hook.
    disconnect(m_CreatorConnection);
    if (auto* pCreator = qobject_cast<QFActionCreator*>(m_pApplyTarget.data()))
    {
        m_CreatorConnection = connect(pCreator, &QFActionCreator::dispatcherChanged, this,
                                      [this, pCreator] { InstallOn(pCreator->dispatcher()); });
        InstallOn(pCreator->dispatcher());
        return;
    }
    if (m_pApplyTarget != nullptr && qobject_cast<QFAppDispatcher*>(m_pApplyTarget.data()) == nullptr)
    {
        qWarning() << s_szUnknownTarget << m_pApplyTarget.data();
    }
    InstallOn(qobject_cast<QFAppDispatcher*>(m_pApplyTarget.data()));
}

void QFMiddlewareList::InstallOn(QFAppDispatcher* pDispatcher)
{
    if (!m_pDispatcher.isNull() && m_pDispatcher->hook() == m_pChain)
    {
        m_pDispatcher->setHook(nullptr);
    }
    m_pDispatcher = pDispatcher;
    if (pDispatcher != nullptr)
    {
        pDispatcher->setHook(m_pChain);
    }
}
