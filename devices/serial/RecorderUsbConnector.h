#pragma once

#include "devices/serial/LockingUsbConnector.h"

namespace VRN::Recorder
{

// The USB link of a Recorder, under the family's own type.
class UsbConnector : public LockingUsbConnector
{
    Q_OBJECT

public:
    explicit UsbConnector(const QString& sId);
    explicit UsbConnector(const Connector::Ptr_t& pOther);

    void BuildDefaultAttributes() const override;
};

} // namespace VRN::Recorder
