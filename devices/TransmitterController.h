#pragma once

#include "devices/DeviceController.h"

namespace VRN
{

// Common base of the transmitter controllers: a device controller told when a gateway goes.
class TransmitterController : public DeviceController
{
    Q_OBJECT

public:
    using DeviceController::DeviceController;

public Q_SLOTS:
    virtual void OnGatewayRemoved(const QString& sGatewayId);
};

} // namespace VRN
