#pragma once

#include "devices/serial/LockingUsbConnector.h"

namespace VRN::Lm60
{

// The USB link of an LM60 transmitter, under the family's own type.
class UsbConnector : public LockingUsbConnector
{
    Q_OBJECT

public:
    explicit UsbConnector(const QString& sId);
    explicit UsbConnector(const Connector::Ptr_t& pOther);

    void BuildDefaultAttributes() const override;
};

} // namespace VRN::Lm60
