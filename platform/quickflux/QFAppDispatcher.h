#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

class QFHook;
class QQmlEngine;

// The action dispatcher. An action dispatched while another one is on its way is queued and
// follows once that one is delivered, so handlers never see actions interleaved. With a hook
// installed every action goes through the hook first; what the hook passes on is delivered
// through dispatched at once, in the caller's thread.
class QFAppDispatcher : public QObject
{
    Q_OBJECT

public:
    explicit QFAppDispatcher(QObject* pParent = nullptr);
    ~QFAppDispatcher() override;

    // The engine-wide dispatcher ("AppDispatcher" in QML): built on first use as a child of the
    // engine, so it lives exactly as long as the engine.
    static QFAppDispatcher* instance(QQmlEngine* pEngine);

    Q_INVOKABLE void dispatch(const QString& type, const QJSValue& message = QJSValue());

    // The dispatcher does not own the hook; a destroyed hook leaves the dispatcher without one.
    void setHook(QFHook* pHook);
    QFHook* hook() const;

Q_SIGNALS:
    void dispatched(const QString& type, const QJSValue& message);

private:
    struct Action_t
    {
        QString sType;
        QJSValue message;
    };

    void OnHookDispatched(const QString& type, const QJSValue& message);
    void DrainQueue();

    QPointer<QFHook> m_pHook;
    QMetaObject::Connection m_HookConnection;
    QQueue<Action_t> m_Queue;
    bool m_bDispatching = false;
};
