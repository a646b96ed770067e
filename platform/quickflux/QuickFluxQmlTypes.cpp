#include "platform/quickflux/QuickFluxQmlTypes.h"

#include <mutex>

// Generated from the types' declarations together with the module's type description, which
// tools such as qmllint read.
void qml_register_types_QuickFlux();

QFAppDispatcher* QFAppDispatcherSingleton::create(QQmlEngine* pEngine, QJSEngine*)
{
    return QFAppDispatcher::instance(pEngine);
}

void registerQuickFluxQmlTypes()
{
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] { qml_register_types_QuickFlux(); });
}
