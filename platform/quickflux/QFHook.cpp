/*
 * Defines the constructor and out-of-line destructor of the abstract hook that dispatchers hand
 * actions to.
 */
#include "platform/quickflux/QFHook.h"

QFHook::QFHook(QObject* pParent)
    : QObject(pParent)
{
}

QFHook::~QFHook() = default;
