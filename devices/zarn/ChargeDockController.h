#pragma once

#include "devices/DeviceController.h"
#include "devices/GuardedValue.h"
#include "devices/zarn/ChargeDockDevice.h"

namespace VRN
{
class PacketController;
class SharedUdpListener;
class UdpScanner;
class UsbScanner;
} // namespace VRN

namespace VRN::Zarn
{

// Finds the docks of one model on USB (by description) and on the network (by the discovery
// datagrams that begin with the same text), turns each find into a dock connector whose id is
// the dock's own (USB serial number, dock id), and has the device controller build and watch
// the dock. Every tick of the network scanner removes the docks whose heartbeats stopped. The
// heartbeats of all its network docks arrive through one listener of the controller, which
// hands each datagram to its dock by sender address and by the dock id the frame carries; the
// listener joins the group on each interface as it comes; destroying the controller leaves the
// group.
class ChargeDockController : public DeviceController
{
    Q_OBJECT

public:
    static inline const QString s_sGenericDeviceInitialized = QStringLiteral("Generic USB device initialized");

    explicit ChargeDockController(const QSharedPointer<PacketController>& pPacketController);
    ~ChargeDockController() override;

    void SetScannerPeriod(unsigned int dwMilliseconds) override;
    void StartScanner() override;
    void StopScanner() override;

public Q_SLOTS:
    void OnConnectorFound(VRN::Connector::Ptr_t pConnector, VRN::ExternalDevicePayload::Ptr_t pPayload) override;
    void OnDeviceInitializationFailure(VRN::Device::Ptr_t pDevice) override;

public:
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;
    // The USB description of the model; discovery datagrams of the model begin with it too.
    virtual QString GetExpectedDescription() const = 0;

    // The waits of the docks created afterwards.
    void SetDeviceTimeouts(const ChargeDockDevice::Timeouts_t& timeouts);
    ChargeDockDevice::Timeouts_t GetDeviceTimeouts() const;

protected:
    QSharedPointer<PacketController> GetPacketController() const;
    // Hands a new dock of the model to the device controller (on the pool thread).
    void InitializeDock(const QSharedPointer<ChargeDockDevice>& pDevice);

private:
    void ConfigureScanners();

    UsbScanner* m_pUsbScanner;
    UdpScanner* m_pUdpScanner;
    QSharedPointer<PacketController> m_pPacketController;
    SharedUdpListener* m_pHeartbeatListener;
    // Set on the controller's thread, read by creations on the pool.
    GuardedValue<ChargeDockDevice::Timeouts_t> m_DeviceTimeouts;
    const TransactionCounter::Ptr_t m_pTransactionCounter = TransactionCounter::Ptr_t::create();
    bool m_fScannersConfigured = false;
};

} // namespace VRN::Zarn
