#pragma once

#include "core/LockToken.h"
#include "devices/UsbConnector.h"

namespace VRN
{

// The USB connector of the serial families: the plain USB link with a lock token for callers that
// need several transfers to stay together.
class LockingUsbConnector : public UsbConnector
{
    Q_OBJECT

public:
    explicit LockingUsbConnector(const QString& sId);
    explicit LockingUsbConnector(const Connector::Ptr_t& pOther);

    LockToken_t GetScopedLock();

private:
    std::recursive_mutex m_Mutex;
};

} // namespace VRN
