#pragma once

#include "platform/FtdiApi.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

namespace VRN
{

// Qt's listing of the system's serial ports walks every terminal device of the system and costs
// tens of milliseconds, and each device family lists the ports on every scan. A port comes and
// goes with its node in the system's device folder, so the list is taken again only when that
// folder has changed since. A change younger than the settling time is not trusted: the system
// may still be filling in a new port's details, so until the folder has been quiet that long
// every call lists afresh. Without the folder (a system that keeps no device nodes) every call
// lists afresh.
class SerialPortListCache
{
public:
    using Port_t = Platform::SerialPort_t;
    using Lister_t = std::function<QList<Port_t>()>;

    static constexpr qint64 s_nDefaultSettleMs = 10000;

    SerialPortListCache(QString sDeviceFolder, Lister_t lister, qint64 nSettleMs = s_nDefaultSettleMs);

    QList<Port_t> Ports();

private:
    bool IsCurrent(const QDateTime& folderChangedAt) const;

    const QString m_sDeviceFolder;
    const Lister_t m_Lister;
    const qint64 m_nSettleMs;
    QMutex m_Mutex;
    QList<Port_t> m_Ports;
    // When the folder had last changed as the kept list was taken; invalid while none is kept.
    QDateTime m_ListedFolderChangedAt;
};

} // namespace VRN
