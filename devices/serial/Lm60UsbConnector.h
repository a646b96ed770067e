#pragma once

#include "devices/UsbConnector.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

namespace VRN::Lm60
{

// The USB link of an LM60 transmitter: the USB connector under the family's own type, with a
// recursive mutex for callers that need several transfers to stay together.
class UsbConnector : public VRN::UsbConnector
{
    Q_OBJECT

public:
    // Unlocks the mutex when its last copy goes.
    using ScopedLock_t = QSharedPointer<QMutexLocker<QRecursiveMutex>>;

    explicit UsbConnector(const QString& sId);
    explicit UsbConnector(const Connector::Ptr_t& pOther);

    void BuildDefaultAttributes() const override;

    ScopedLock_t GetScopedLock();

private:
    QRecursiveMutex m_Mutex;
};

} // namespace VRN::Lm60
