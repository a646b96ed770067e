#include "platform/qsyncable/QSyncableQmlTypes.h"

#include <mutex>

// Generated together with the module's type description, which tools such as qmllint read.
void qml_register_types_QSyncable();

void registerQSyncableQmlTypes()
{
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] { qml_register_types_QSyncable(); });
}
