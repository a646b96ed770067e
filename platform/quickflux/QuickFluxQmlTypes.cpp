/*
 * Registers the QuickFlux types with QML once per process; call_once makes repeated calls, from
 * several engines or threads, do nothing.
 */
#include "platform/quickflux/QuickFluxQmlTypes.h"

#include "platform/quickflux/QFActionCreator.h"
#include "platform/quickflux/QFAppDispatcher.h"
#include "platform/quickflux/QFMiddleware.h"
#include "platform/quickflux/QFMiddlewareList.h"
#include "platform/quickflux/QFStore.h"

#include <QQmlEngine>

#include <mutex>

namespace
{

const char* const s_szUri = "QuickFlux";

// QML calls this provider for each engine and uses the returned object as that engine's
// AppDispatcher.
QObject* ProvideAppDispatcher(QQmlEngine* pEngine, QJSEngine*)
{
    return QFAppDispatcher::instance(pEngine);
}

} // namespace

void registerQuickFluxQmlTypes()
{
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] {
        qmlRegisterSingletonType<QFAppDispatcher>(s_szUri, 1, 0, "AppDispatcher", ProvideAppDispatcher);
        qmlRegisterType<QFActionCreator>(s_szUri, 1, 0, "ActionCreator");
        qmlRegisterType<QFStore>(s_szUri, 1, 0, "Store");
        qmlRegisterType<QFMiddleware>(s_szUri, 1, 0, "Middleware");
        qmlRegisterType<QFMiddlewareList>(s_szUri, 1, 0, "MiddlewareList");
        // Adds minor version 1.1 of the module, so an import of 1.1 resolves to the same types
        // registered as 1.0.
        qmlRegisterModule(s_szUri, 1, 1);
    });
}
