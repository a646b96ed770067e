#pragma once

#include "devices/TransmitterController.h"
#include "devices/serial/Lm60TransmitterDevice.h"
#include "devices/serial/Lm60UsbConnector.h"
#include "devices/serial/UsbSerialFamilyController.h"

namespace VRN::Lm60
{

using TransmitterControllerBase_t =
    UsbSerialFamilyController<VRN::TransmitterController, TransmitterDevice, UsbConnector>;

// The LM60 transmitters on USB: finds ports described "LM60 Transmitter", builds and initialises
// a device for each, and keeps a placeholder for a port that matched the filter under another
// description and could not be initialised, so it is not tried again.
class TransmitterController : public TransmitterControllerBase_t
{
    Q_OBJECT

public:
    static inline const QString s_sUnknownConnectorType =
        QStringLiteral("Unknown connector type at LM-60 Transmitter device creation");

    using TransmitterControllerBase_t::TransmitterControllerBase_t;

    QString GetFamily() const override;
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;

protected:
    bool IdentifiesFamily(const Device::Ptr_t& pDevice) const override;
    QString GetUnknownConnectorTypeMessage() const override;
};

} // namespace VRN::Lm60
