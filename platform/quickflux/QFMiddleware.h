#pragma once

#include <QJSValue>
#include <QQuickItem>

#include <functional>

// One link of a middleware chain (QML "Middleware"). The chain calls dispatch(type, message),
// which a QML middleware overrides; the default passes the action on. next(type, message)
// hands an action to the following link, or to the stores after the last one, at once or
// later; a middleware that never calls next stops the action. With filterFunctionEnabled, a
// function named after the action's type takes the action instead of dispatch.
class QFMiddleware : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(bool filterFunctionEnabled READ filterFunctionEnabled WRITE setFilterFunctionEnabled NOTIFY
                   filterFunctionEnabledChanged)

public:
    using Next_t = std::function<void(const QString& type, const QJSValue& message)>;

    explicit QFMiddleware(QQuickItem* pParent = nullptr);
    ~QFMiddleware() override;

    bool filterFunctionEnabled() const;
    void setFilterFunctionEnabled(bool bEnabled);

    Q_INVOKABLE void dispatch(const QString& type, const QJSValue& message);
    Q_INVOKABLE void next(const QString& type, const QJSValue& message);

    // Set by the chain: where next leads. An empty function unlinks the middleware.
    void SetNext(const Next_t& next);
    // The chain's entry into this link.
    void Receive(const QString& type, const QJSValue& message);

Q_SIGNALS:
    void filterFunctionEnabledChanged();

private:
    bool m_bFilterFunctionEnabled = false;
    Next_t m_Next;
};
