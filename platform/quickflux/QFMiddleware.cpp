/*
 * Implements one middleware link. Receive, the chain's entry, tries a function named after the
 * type, then a dispatch declared in QML, then the C++ dispatch. The C++ dispatch calls next, which
 * follows the function the chain set through SetNext.
 */
#include "platform/quickflux/QFMiddleware.h"

#include "platform/quickflux/QFFunctionRouter.h"

namespace
{

const char* const s_szUnlinked = "Middleware: not part of a MiddlewareList; dropped:";
const QString s_sDispatchFunction = QStringLiteral("dispatch");

} // namespace

QFMiddleware::QFMiddleware(QQuickItem* pParent)
    : QQuickItem(pParent)
{
}

QFMiddleware::~QFMiddleware() = default;

bool QFMiddleware::filterFunctionEnabled() const
{
    return m_bFilterFunctionEnabled;
}

void QFMiddleware::setFilterFunctionEnabled(bool bEnabled)
{
    if (m_bFilterFunctionEnabled == bEnabled)
    {
        return;
    }
    m_bFilterFunctionEnabled = bEnabled;
    Q_EMIT filterFunctionEnabledChanged();
}

void QFMiddleware::dispatch(const QString& type, const QJSValue& message)
{
    next(type, message);
}

void QFMiddleware::next(const QString& type, const QJSValue& message)
{
    // When unlinked, after the chain was destroyed or SetNext({}) was called, the action is
    // dropped with a warning.
    if (!m_Next)
    {
        qWarning() << s_szUnlinked << type;
        return;
    }
    m_Next(type, message);
}

void QFMiddleware::SetNext(const Next_t& next)
{
    m_Next = next;
}

void QFMiddleware::Receive(const QString& type, const QJSValue& message)
{
    // dispatch and next belong to QFMiddleware itself, so they lie below the base and never match
    // an action type.
    if (m_bFilterFunctionEnabled && QFFunctionRouter::Call(this, QFMiddleware::staticMetaObject, type, message))
    {
        return;
    }
    // Through the engine, so that a dispatch declared in QML takes the action.
    if (QFFunctionRouter::CallScript(this, s_sDispatchFunction, {QJSValue(type), message}))
    {
        return;
    }
    // With no engine, or no callable dispatch property, the C++ default passes the action straight
    // on.
    dispatch(type, message);
}
