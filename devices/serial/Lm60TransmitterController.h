#pragma once

#include "devices/TransmitterController.h"
#include "devices/serial/Lm60UsbConnector.h"

namespace VRN
{
class PacketController;
class UsbScanner;
}

namespace VRN::Lm60
{

// The LM60 transmitters on USB: finds ports described "LM60 Transmitter", builds and initialises
// a device for each, and keeps a placeholder for a port that matched the filter under another
// description and could not be initialised, so it is not tried again.
class TransmitterController : public VRN::TransmitterController
{
    Q_OBJECT

public:
    static inline const QString s_sUnknownConnectorType =
        QStringLiteral("Unknown connector type at LM-60 Transmitter device creation");
    static inline const QString s_sGenericDeviceInitialized = QStringLiteral("Generic USB device initialized");

    explicit TransmitterController(const QSharedPointer<PacketController>& pPacketController);
    ~TransmitterController() override;

    QString GetFamily() const override;
    void SetScannerPeriod(unsigned int dwMilliseconds) override;
    void StartScanner() override;
    void StopScanner() override;

public Q_SLOTS:
    void OnConnectorFound(VRN::Connector::Ptr_t pConnector, VRN::ExternalDevicePayload::Ptr_t pPayload) override;
    void OnDeviceInitializationFailure(VRN::Device::Ptr_t pDevice) override;

public:
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;
    void CreateDevice(Connector::Ptr_t pConnector) override;

    void CreateUsbDevice(const QSharedPointer<UsbConnector>& pConnector);

private:
    UsbScanner* m_pUsbScanner;
    QSharedPointer<PacketController> m_pPacketController;
};

} // namespace VRN::Lm60
