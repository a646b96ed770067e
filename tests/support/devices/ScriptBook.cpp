/*
 * A mutex-guarded store of scripts per connector id, together with creation counts and the threads
 * that devices closed on. TakeScript is the only call that changes a stored script: it turns the
 * remaining failure budget into a flag for one device.
 */
#include "tests/support/devices/ScriptBook.h"

namespace VRN::Test
{

void ScriptBook::SetScript(const QString& sConnectorId, const DeviceScript_t& script)
{
    QMutexLocker lock(&m_Mutex);
    m_Scripts.insert(sConnectorId, script);
}

DeviceScript_t ScriptBook::TakeScript(const QString& sConnectorId)
{
    QMutexLocker lock(&m_Mutex);
    // An id without a script gets a default one inserted here, and its creation is still counted.
    ++m_Creations[sConnectorId];
    DeviceScript_t& script = m_Scripts[sConnectorId];
    DeviceScript_t taken = script;
    // Example: with nInitFailures 2, the first two devices get fFailThisInit set and every later
    // one succeeds, while the stored count goes 2, 1, 0.
    taken.fFailThisInit = script.nInitFailures > 0;
    if (taken.fFailThisInit)
    {
        --script.nInitFailures;
    }
    return taken;
}

DeviceScript_t ScriptBook::GetScript(const QString& sConnectorId) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Scripts.value(sConnectorId);
}

int ScriptBook::CreationCount(const QString& sConnectorId) const
{
    QMutexLocker lock(&m_Mutex);
    return m_Creations.value(sConnectorId);
}

void ScriptBook::RecordCloseThread(QThread* pThread)
{
    QMutexLocker lock(&m_Mutex);
    m_CloseThreads.append(pThread);
}

QList<QThread*> ScriptBook::CloseThreads() const
{
    QMutexLocker lock(&m_Mutex);
    return m_CloseThreads;
}

} // namespace VRN::Test
