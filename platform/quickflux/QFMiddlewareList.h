#pragma once

#include <QPointer>
#include <QQuickItem>

class QFAppDispatcher;
class QFMiddlewareChain;

// Installs its child middlewares, in declaration order, as the hook of the dispatcher of its
// applyTarget (an action creator, whose dispatcher is followed when it changes, or a dispatcher).
class QFMiddlewareList : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QObject* applyTarget READ applyTarget WRITE setApplyTarget NOTIFY applyTargetChanged)

public:
    explicit QFMiddlewareList(QQuickItem* pParent = nullptr);
    ~QFMiddlewareList() override;

    QObject* applyTarget() const;
    void setApplyTarget(QObject* pTarget);

Q_SIGNALS:
    void applyTargetChanged();

protected:
    void componentComplete() override;

private:
    void Install();
    void InstallOn(QFAppDispatcher* pDispatcher);

    QPointer<QObject> m_pApplyTarget;
    QPointer<QFAppDispatcher> m_pDispatcher;
    QMetaObject::Connection m_CreatorConnection;
    QFMiddlewareChain* m_pChain;
};
