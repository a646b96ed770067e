/*
 * Turns the signals a subclass declares into dispatched actions. registerSignals records the
 * engine, takes the engine's dispatcher when none is set, and connects each subclass signal to a
 * QFSignalProxy. On emission, OnSignal looks the signal up, BuildMessage packs its arguments into
 * a script object made by that engine, and dispatch hands the result to the dispatcher.
 * componentComplete runs the registration for objects that QML creates.
 */
#include "platform/quickflux/QFActionCreator.h"

#include "platform/quickflux/QFAppDispatcher.h"
#include "platform/quickflux/QFSignalProxy.h"

#include <QQmlEngine>
#include <QStringList>

namespace
{

const char* const s_szNoEngine = "QFActionCreator: no QML engine to build the action's message; dropped:";
const char* const s_szNoDispatcher = "QFActionCreator: no dispatcher; dropped:";

} // namespace

QFActionCreator::QFActionCreator(QObject* pParent)
    : QObject(pParent)
{
}

QFActionCreator::~QFActionCreator() = default;

QFAppDispatcher* QFActionCreator::dispatcher() const
{
    return m_pDispatcher;
}

void QFActionCreator::setDispatcher(QFAppDispatcher* pDispatcher)
{
    if (m_pDispatcher == pDispatcher)
    {
        return;
    }
    // Dropping the watch on the previous dispatcher means its destruction no longer notifies this
    // object.
    disconnect(m_DispatcherDestroyed);
    m_pDispatcher = pDispatcher;
    if (pDispatcher != nullptr)
    {
        // The QPointer clears itself when the dispatcher dies; this connection only tells bindings
        // that dispatcher now reads null.
        m_DispatcherDestroyed =
            connect(pDispatcher, &QObject::destroyed, this, &QFActionCreator::dispatcherChanged);
    }
    Q_EMIT dispatcherChanged();
}

bool QFActionCreator::registerSignals(QQmlEngine* pEngine)
{
    if (pEngine == nullptr)
    {
        return false;
    }
    m_pEngine = pEngine;
    if (m_pDispatcher.isNull())
    {
        setDispatcher(QFAppDispatcher::instance(pEngine));
    }
    // Deleting the old proxy drops its connections, so a repeated call does not deliver each
    // signal twice.
    delete m_pSignalProxy;
    m_pSignalProxy = new QFSignalProxy(
        [this](int iSignalIndex, void** ppArgs) { OnSignal(iSignalIndex, ppArgs); }, this);
    const QMetaObject* pMeta = metaObject();
    bool bConnected = true;
    // Starting past the base's methods keeps dispatcherChanged and QObject's signals from becoming
    // actions. Signals declared in QML are included because metaObject() is the object's dynamic
    // meta-object.
    for (int i = QFActionCreator::staticMetaObject.methodCount(); i < pMeta->methodCount(); ++i)
    {
        if (pMeta->method(i).methodType() == QMetaMethod::Signal)
        {
            // Connect is evaluated first, so every signal is still tried after a failure; the
            // result is false if any one failed.
            bConnected = m_pSignalProxy->Connect(this, i) && bConnected;
        }
    }
    return bConnected;
}

void QFActionCreator::dispatch(const QString& type, const QJSValue& message)
{
    // Without a dispatcher, the action is dropped with a warning rather than kept.
    if (m_pDispatcher.isNull())
    {
        qWarning() << s_szNoDispatcher << type;
        return;
    }
    m_pDispatcher->dispatch(type, message);
}

void QFActionCreator::classBegin()
{
}

void QFActionCreator::componentComplete()
{
    registerSignals(qmlEngine(this));
}

void QFActionCreator::OnSignal(int iSignalIndex, void** ppArgs)
{
    // The index is taken as a method index of this object's meta-object, the same kind
    // registerSignals passed to Connect.
    const QMetaMethod signal = metaObject()->method(iSignalIndex);
    const QString sType = QString::fromUtf8(signal.name());
    if (m_pEngine.isNull())
    {
        qWarning() << s_szNoEngine << sType;
        return;
    }
    dispatch(sType, BuildMessage(signal, ppArgs));
}

QJSValue QFActionCreator::BuildMessage(const QMetaMethod& signal, void** ppArgs) const
{
    QJSValue message = m_pEngine->newObject();
    const QList<QByteArray> names = signal.parameterNames();
    for (int i = 0; i < signal.parameterCount(); ++i)
    {
        // ppArgs follows Qt's signal argument layout, where slot 0 is the return value, so
        // parameter i sits at i + 1.
        const QJSValue value = ToScriptValue(signal.parameterMetaType(i), ppArgs[i + 1]);
        // names.value yields an empty name for an index past the end of the list.
        message.setProperty(QString::fromUtf8(names.value(i)), value);
    }
    return message;
}

QJSValue QFActionCreator::ToScriptValue(QMetaType type, const void* pValue) const
{
    // QJSValue and QVariant arguments are unwrapped, so the script sees their contents.
    if (type == QMetaType::fromType<QJSValue>())
    {
        return *static_cast<const QJSValue*>(pValue);
    }
    if (type == QMetaType::fromType<QVariant>())
    {
        return m_pEngine->toScriptValue(*static_cast<const QVariant*>(pValue));
    }
    // A QStringList becomes a JavaScript array element by element, e.g. two strings give an array
    // of length 2.
    if (type == QMetaType::fromType<QStringList>())
    {
        const QStringList& list = *static_cast<const QStringList*>(pValue);
        QJSValue array = m_pEngine->newArray(static_cast<uint>(list.size()));
        for (int i = 0; i < list.size(); ++i)
        {
            array.setProperty(static_cast<quint32>(i), list.at(i));
        }
        return array;
    }
    // Any other type is copied into a QVariant of its meta type and converted by the engine.
    return m_pEngine->toScriptValue(QVariant(type, pValue));
}
