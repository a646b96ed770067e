#pragma once

#include "devices/DeviceController.h"
#include "devices/UdpScanner.h"
#include "devices/UsbScanner.h"
#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/TransactionCounter.h"
#include "devices/zarn/ZarnTcpSocketConnector.h"
#include "devices/zarn/ZarnUsbConnector.h"

#include <QHash>
#include <QUdpSocket>

#include <mutex>

namespace VRN
{
class PacketController;
}

namespace VRN::Zarn
{

// The ZARN gateways of the application: on USB (FTDI devices whose description contains
// "Gateway") and on the local network (answers to the broadcast configuration query). A USB
// gateway carries the gateway packages and can be updated; a network gateway cannot. A USB device
// with a longer description that does not answer as a gateway is kept as a placeholder, so it is
// not tried again; a device described exactly "Gateway" is tried again at every find.
//
// A gateway keeps the id it reports, whichever way it was found. A network gateway never takes
// an id that another device holds (the same gateway on USB, or another gateway whose serial number
// reads the same in 16 bits): it is closed, and its link is not tried again while that device is
// there.
class GatewayController : public DeviceController
{
    Q_OBJECT

public:
    static inline const QString s_sGenericDeviceInitialized = QStringLiteral("Generic USB device initialized");
    static inline const QString s_sUnknownConnectorType =
        QStringLiteral("Unknown connector type at ZARN Gateway device creation");
    static inline const QString s_sGatewayIdInUse =
        QStringLiteral("ZARN Gateway on the network not added: another device holds its id");

    explicit GatewayController(QSharedPointer<PacketController> pPacketController);
    ~GatewayController() override;

    // The update waits of the USB gateways made from now on; tests shorten them here.
    void SetUpdateTimings(const GatewayDevice::UpdateTimings_t& timings);
    GatewayDevice::UpdateTimings_t GetUpdateTimings() const;

    QString GetFamily() const override;
    void SetScannerPeriod(unsigned int dwMilliseconds) override;
    void StartScanner() override;
    void StopScanner() override;

public Q_SLOTS:
    void OnConnectorFound(VRN::Connector::Ptr_t pConnector, VRN::ExternalDevicePayload::Ptr_t pPayload) override;
    void OnDeviceInitializationFailure(VRN::Device::Ptr_t pDevice) override;
    void OnDeviceInitialized(VRN::Device::Ptr_t pDevice) override;

public:
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;
    void CreateDevice(Connector::Ptr_t pConnector) override;
    void CreateUsbDevice(const QSharedPointer<Zarn::UsbConnector>& pConnector);
    void CreateTcpDevice(const QSharedPointer<Zarn::TcpSocketConnector>& pConnector);

private:
    // The link of a network gateway that was refused for its id, while the device holding the id
    // is still there.
    bool IsRefused(const QString& sConnectorId);
    void InitializeGateway(const QSharedPointer<GatewayDevice>& pDevice);

    UsbScanner* m_pUsbScanner;
    UdpScanner* m_pUdpScanner;
    QSharedPointer<PacketController> m_pPacketController;
    // Keeps the socket of the network gateways' commands until the application quits.
    QSharedPointer<QUdpSocket> m_pUdpSocket;
    // Connector id of a refused network gateway → id of the device that holds its id.
    QHash<QString, QString> m_RefusedConnectors;
    const TransactionCounter::Ptr_t m_pSequenceCounter = TransactionCounter::Ptr_t::create();
    // Read on the pool threads that make the devices.
    mutable std::mutex m_UpdateTimingsMutex;
    GatewayDevice::UpdateTimings_t m_UpdateTimings;
};

} // namespace VRN::Zarn
