#pragma once

#include "devices/DeviceController.h"
#include "devices/serial/RecorderUsbConnector.h"

namespace VRN
{
class PacketController;
class UsbScanner;
}

namespace VRN::Recorder
{

// The Recorders on USB: finds ports whose description holds "VRN_17_REC", builds and initialises
// a device for each, and keeps a placeholder for a port whose serial number does not name a
// Recorder and that could not be initialised, so it is not tried again.
class RecorderController : public DeviceController
{
    Q_OBJECT

public:
    static inline const QString s_sUnknownConnectorType =
        QStringLiteral("Unknown connector type at Recorder device creation");
    static inline const QString s_sGenericDeviceInitialized = QStringLiteral("Generic USB device initialized");

    explicit RecorderController(const QSharedPointer<PacketController>& pPacketController);
    ~RecorderController() override;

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

} // namespace VRN::Recorder
