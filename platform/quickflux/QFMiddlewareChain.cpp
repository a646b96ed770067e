/*
 * Threads actions, as a dispatcher hook, through an ordered list of middlewares. Each middleware's
 * next is bound to the link after it. PassTo moves along the list until a live middleware takes
 * the action, or the list ends and dispatched hands the action back to the dispatcher.
 */
#include "platform/quickflux/QFMiddlewareChain.h"

#include "platform/quickflux/QFMiddleware.h"

QFMiddlewareChain::QFMiddlewareChain(QObject* pParent)
    : QFHook(pParent)
{
}

QFMiddlewareChain::~QFMiddlewareChain()
{
    // Surviving middlewares are unlinked, so their next no longer leads into this chain.
    for (const QPointer<QFMiddleware>& pMiddleware : std::as_const(m_Middlewares))
    {
        if (!pMiddleware.isNull())
        {
            pMiddleware->SetNext({});
        }
    }
}

void QFMiddlewareChain::SetMiddlewares(const QList<QFMiddleware*>& middlewares)
{
    m_Middlewares.clear();
    for (int i = 0; i < middlewares.size(); ++i)
    {
        m_Middlewares.append(middlewares.at(i));
        // The link holds a guarded pointer, so a next called after the chain is gone does nothing.
        const QPointer<QFMiddlewareChain> pChain(this);
        middlewares.at(i)->SetNext([pChain, i](const QString& type, const QJSValue& message) {
            if (!pChain.isNull())
            {
                // E.g. the middleware at index 1 calling next resumes at index 2; the last link's
                // next ends in dispatched.
                pChain->PassTo(i + 1, type, message);
            }
        });
    }
}

void QFMiddlewareChain::dispatch(const QString& type, const QJSValue& message)
{
    PassTo(0, type, message);
}

void QFMiddlewareChain::PassTo(int iLink, const QString& type, const QJSValue& message)
{
    // A middleware destroyed while the chain lives is skipped rather than ending the chain.
    for (; iLink < m_Middlewares.size(); ++iLink)
    {
        if (!m_Middlewares.at(iLink).isNull())
        {
            m_Middlewares.at(iLink)->Receive(type, message);
            return;
        }
    }
    Q_EMIT dispatched(type, message);
}
