#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

namespace VRN::Test
{

// What a scripted device does, chosen per connector id by the test.
struct DeviceScript_t
{
    QString sDeviceId;            // empty: the connector id
    int nInitFailures = 0;        // this many inits fail before one succeeds
    bool fRebindFails = false;
    bool fForeign = false;        // a failed init leaves a placeholder instead of a retry
    std::shared_ptr<std::atomic<bool>> pInitGate; // set: init waits until it opens
    bool fFailThisInit = false;   // filled in by TakeScript for one device
};

// The scripts of one test, and what the devices recorded while running them.
class ScriptBook
{
public:
    void SetScript(const QString& sConnectorId, const DeviceScript_t& script);
    // The script for a new device of that connector; consumes one planned failure.
    DeviceScript_t TakeScript(const QString& sConnectorId);
    DeviceScript_t GetScript(const QString& sConnectorId) const;

    int CreationCount(const QString& sConnectorId) const;
    void RecordCloseThread(QThread* pThread);
    QList<QThread*> CloseThreads() const;

private:
    mutable QMutex m_Mutex;
    QMap<QString, DeviceScript_t> m_Scripts;
    QMap<QString, int> m_Creations;
    QList<QThread*> m_CloseThreads;
};

} // namespace VRN::Test
