#pragma once

#include "platform/quickflux/QFHook.h"

#include <QList>
#include <QPointer>

class QFMiddleware;

// The hook that a MiddlewareList installs: each action enters the first middleware; the next
// of each middleware leads to the following one, and the next of the last one passes the
// action back to the dispatcher.
class QFMiddlewareChain : public QFHook
{
    Q_OBJECT

public:
    explicit QFMiddlewareChain(QObject* pParent = nullptr);
    ~QFMiddlewareChain() override;

    void SetMiddlewares(const QList<QFMiddleware*>& middlewares);

    void dispatch(const QString& type, const QJSValue& message) override;

private:
    void PassTo(int iLink, const QString& type, const QJSValue& message);

    QList<QPointer<QFMiddleware>> m_Middlewares;
};
