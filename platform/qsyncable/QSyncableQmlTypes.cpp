/*
 * Registers the QSyncable 1.0 module at most once per process; std::call_once turns repeated or
 * concurrent calls into no-ops.
 */
#include "platform/qsyncable/QSyncableQmlTypes.h"

#include <QQmlEngine>

#include <mutex>

void registerQSyncableQmlTypes()
{
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] { qmlRegisterModule("QSyncable", 1, 0); });
}
