#pragma once

#include "platform/quickflux/QFAppDispatcher.h"

#include <QtQml/qqml.h>

// Registers the QML module "QuickFlux" (1.0 and 1.1): the engine-wide singleton AppDispatcher,
// ActionCreator, Store, Middleware and MiddlewareList. Call before any engine loads QML that
// imports it; later calls do nothing.
void registerQuickFluxQmlTypes();

// QML's AppDispatcher: the engine's own dispatcher, the one QFAppDispatcher::instance gives.
struct QFAppDispatcherSingleton
{
    Q_GADGET
    QML_FOREIGN(QFAppDispatcher)
    QML_NAMED_ELEMENT(AppDispatcher)
    QML_SINGLETON

public:
    static QFAppDispatcher* create(QQmlEngine* pEngine, QJSEngine* pScriptEngine);
};
