#pragma once

#include "platform/quickflux/QFAppDispatcher.h"

#include <QJSValue>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

class QFSignalProxy;
class QQmlEngine;

// Base of action creators: every signal that a subclass declares (in C++ or in QML) becomes an
// action. Emitting the signal, or calling it from QML, dispatches an action whose type is the
// signal's name and whose message object holds one property per parameter, named after it.
class QFActionCreator : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QFAppDispatcher* dispatcher READ dispatcher WRITE setDispatcher NOTIFY dispatcherChanged)

public:
    explicit QFActionCreator(QObject* pParent = nullptr);
    ~QFActionCreator() override;

    QFAppDispatcher* dispatcher() const;
    void setDispatcher(QFAppDispatcher* pDispatcher);

    // Takes the engine's application dispatcher unless one is set, and turns the subclass's
    // signals into actions built with that engine. Calling it again rebinds to the new engine.
    bool registerSignals(QQmlEngine* pEngine);

    Q_INVOKABLE void dispatch(const QString& type, const QJSValue& message = QJSValue());

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void dispatcherChanged();

private:
    void OnSignal(int iSignalIndex, void** ppArgs);
    QJSValue BuildMessage(const QMetaMethod& signal, void** ppArgs) const;
    QJSValue ToScriptValue(QMetaType type, const void* pValue) const;

    QPointer<QFAppDispatcher> m_pDispatcher;
    QMetaObject::Connection m_DispatcherDestroyed;
    QPointer<QQmlEngine> m_pEngine;
    QFSignalProxy* m_pSignalProxy = nullptr;
};
