/*
 * Routes an action to a function of the same name on an object. Call first checks that a
 * non-signal method of that name is declared past the given base. It then tries the engine's
 * script function, and then a direct C++ invoke taking a QJSValue or a QVariant.
 */
#include "platform/quickflux/QFFunctionRouter.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QVariant>

namespace
{

const char* const s_szScriptError = "QuickFlux: the function failed:";

} // namespace

bool QFFunctionRouter::Call(QObject* pTarget, const QMetaObject& base, const QString& type,
                            const QJSValue& message)
{
    if (!HasMethod(pTarget, base, type))
    {
        return false;
    }
    // The engine route is tried first; InvokeMethod serves when the object has no engine or the
    // property is not callable from script.
    if (CallScript(pTarget, type, {message}))
    {
        return true;
    }
    return InvokeMethod(pTarget, type, message);
}

bool QFFunctionRouter::CallScript(QObject* pTarget, const QString& sFunction, const QJSValueList& args)
{
    QJSEngine* pEngine = qjsEngine(pTarget);
    if (pEngine == nullptr)
    {
        return false;
    }
    // The object is wrapped so that the function runs with it as this.
    const QJSValue target = pEngine->toScriptValue(pTarget);
    QJSValue function = target.property(sFunction);
    if (!function.isCallable())
    {
        return false;
    }
    const QJSValue result = function.callWithInstance(target, args);
    if (result.isError())
    {
        qWarning() << s_szScriptError << sFunction << result.toString();
    }
    // True once the function was called, even if it threw; the error is only logged.
    return true;
}

bool QFFunctionRouter::HasMethod(const QObject* pTarget, const QMetaObject& base, const QString& sName)
{
    const QMetaObject* pMeta = pTarget->metaObject();
    const QByteArray name = sName.toUtf8();
    // Only methods past the base's count are searched.
    for (int i = base.methodCount(); i < pMeta->methodCount(); ++i)
    {
        const QMetaMethod method = pMeta->method(i);
        // name() carries no parameter list, so any overload of that name matches, and signals are
        // excluded.
        if (method.methodType() != QMetaMethod::Signal && method.name() == name)
        {
            return true;
        }
    }
    return false;
}

bool QFFunctionRouter::InvokeMethod(QObject* pTarget, const QString& sName, const QJSValue& message)
{
    const QByteArray name = sName.toUtf8();
    // QJSValue is tried first, then the message converted to a QVariant; false when neither
    // signature exists.
    if (QMetaObject::invokeMethod(pTarget, name.constData(), Qt::DirectConnection, Q_ARG(QJSValue, message)))
    {
        return true;
    }
    return QMetaObject::invokeMethod(pTarget, name.constData(), Qt::DirectConnection,
                                     Q_ARG(QVariant, message.toVariant()));
}
