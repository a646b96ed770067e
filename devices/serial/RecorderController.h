#pragma once

#include "devices/serial/RecorderDevice.h"
#include "devices/serial/RecorderUsbConnector.h"
#include "devices/serial/UsbSerialFamilyController.h"

namespace VRN::Recorder
{

using RecorderControllerBase_t = UsbSerialFamilyController<DeviceController, RecorderDevice, UsbConnector>;

// The Recorders on USB: finds ports whose description holds "VRN_17_REC", builds and initialises
// a device for each, and keeps a placeholder for a port whose serial number does not name a
// Recorder and that could not be initialised, so it is not tried again.
class RecorderController : public RecorderControllerBase_t
{
    Q_OBJECT

public:
    static inline const QString s_sUnknownConnectorType =
        QStringLiteral("Unknown connector type at Recorder device creation");

    using RecorderControllerBase_t::RecorderControllerBase_t;

    QString GetFamily() const override;
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;

protected:
    bool IdentifiesFamily(const Device::Ptr_t& pDevice) const override;
    QString GetUnknownConnectorTypeMessage() const override;
};

} // namespace VRN::Recorder
