#pragma once

#include "devices/UsbConnector.h"

namespace VRN::Zarn
{

// The USB link of a ZARN device (gateway or charge dock): the USB connector under the family's own
// type, so the family's controllers and devices can insist on it.
class UsbConnector : public VRN::UsbConnector
{
    Q_OBJECT

public:
    explicit UsbConnector(const QString& sId);
    explicit UsbConnector(const Connector::Ptr_t& pOther);

    void BuildDefaultAttributes() const override;
};

} // namespace VRN::Zarn
