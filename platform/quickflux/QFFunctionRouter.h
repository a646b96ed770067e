#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>

// Routing of an action to a function named after its type, as stores and middlewares do when
// their filterFunctionEnabled is set. A function declared in QML is called through the object's
// engine; a C++ method is called when it takes the message as a QJSValue or a QVariant.
class QFFunctionRouter
{
public:
    QFFunctionRouter() = delete;

    // True when the object has such a function, declared past the base's own methods (so an
    // action never reaches the base's machinery by its name), and it was called.
    static bool Call(QObject* pTarget, const QMetaObject& base, const QString& type, const QJSValue& message);

    // Calls the script function of that name, which QML may have overridden, with the arguments.
    // False when the object has no engine or no such function.
    static bool CallScript(QObject* pTarget, const QString& sFunction, const QJSValueList& args);

private:
    static bool HasMethod(const QObject* pTarget, const QMetaObject& base, const QString& sName);
    static bool InvokeMethod(QObject* pTarget, const QString& sName, const QJSValue& message);
};
