#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>

// What a dispatcher hands every action to before the stores see it. The hook passes an action
// on by emitting dispatched, at once or later, or drops it by never doing so.
class QFHook : public QObject
{
    Q_OBJECT

public:
    explicit QFHook(QObject* pParent = nullptr);
    ~QFHook() override;

    virtual void dispatch(const QString& type, const QJSValue& message) = 0;

Q_SIGNALS:
    void dispatched(const QString& type, const QJSValue& message);
};
