#pragma once

// Registers the QML module "QuickFlux" (1.0 and 1.1): the engine-wide singleton AppDispatcher,
// ActionCreator, Store, Middleware and MiddlewareList. Call before any engine loads QML that
// imports it; later calls do nothing.
void registerQuickFluxQmlTypes();
