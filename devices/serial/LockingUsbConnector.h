#pragma once

#include "devices/UsbConnector.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

namespace VRN
{

// The USB connector of the serial families: the plain USB link with a recursive mutex for
// callers that need several transfers to stay together.
class LockingUsbConnector : public UsbConnector
{
    Q_OBJECT

public:
    // Unlocks the mutex when its last copy goes.
    using ScopedLock_t = QSharedPointer<QMutexLocker<QRecursiveMutex>>;

    explicit LockingUsbConnector(const QString& sId);
    explicit LockingUsbConnector(const Connector::Ptr_t& pOther);

    ScopedLock_t GetScopedLock();

private:
    QRecursiveMutex m_Mutex;
};

} // namespace VRN
