/*
 * Runs a USB scanner and a UDP discovery scanner for one dock model, plus one heartbeat listener
 * on the multicast group and heartbeat port that sorts datagrams by the dock id PeekDockId reads
 * from them. Finds from both scanners arrive queued on the controller's thread, are rebuilt into
 * dock connectors and are passed to the device controller. A USB find whose description is not the
 * model's and that fails to initialise gets a placeholder. The scanners and the listener are
 * configured on the first StartScanner. Each dock gets the controller's current timeouts and its
 * shared transaction counter, and network docks also get the listener's routes.
 */
#include "devices/zarn/ChargeDockController.h"

#include "core/ChargeDockAttributes.h"
#include "core/Utils.h"
#include "devices/GenericDevice.h"
#include "devices/SharedUdpListener.h"
#include "devices/UdpConnector.h"
#include "devices/UdpScanner.h"
#include "devices/UsbConnector.h"
#include "devices/UsbScanner.h"
#include "devices/zarn/ChargeDockDevice.h"
#include "devices/zarn/ChargeDockPacketParser.h"

namespace VRN::Zarn
{

ChargeDockController::ChargeDockController(const QSharedPointer<PacketController>& pPacketController)
    : m_pUsbScanner(new UsbScanner(this)),
      m_pUdpScanner(new UdpScanner(this)),
      m_pPacketController(pPacketController),
      m_pHeartbeatListener(new SharedUdpListener(ChargeDockDevice::GetUdpListenerHeartbeatPort(),
                                                 ChargeDockDevice::GetUdpListenerMulticastIp(),
                                                 &ChargeDockPacketParser::PeekDockId, this))
{
    // The connections are queued, so finds reach OnConnectorFound through the controller's event
    // loop on its own thread.
    connect(m_pUsbScanner, &Scanner::ConnectorFound, this, &ChargeDockController::OnConnectorFound,
            Qt::QueuedConnection);
    connect(m_pUdpScanner, &Scanner::ConnectorFound, this, &ChargeDockController::OnConnectorFound,
            Qt::QueuedConnection);
    connect(m_pUdpScanner, &Scanner::ValidateConnectors, this, &DeviceController::ValidateDevices);
    // The discovery scanner's membership follows the interfaces on every tick; the heartbeats of
    // the docks it finds through an interface that came (back) since must reach the listener too.
    connect(m_pUdpScanner, &Scanner::ValidateConnectors, m_pHeartbeatListener, &SharedUdpListener::RefreshGroup);
}

ChargeDockController::~ChargeDockController()
{
    StopDeviceCreation();
    m_pUsbScanner->Stop();
    m_pUdpScanner->Stop();
}

void ChargeDockController::SetScannerPeriod(unsigned int dwMilliseconds)
{
    m_pUsbScanner->SetPeriod(dwMilliseconds);
    m_pUdpScanner->SetPeriod(dwMilliseconds);
}

void ChargeDockController::StartScanner()
{
    // Configuration waits until here because GetExpectedDescription is pure virtual and cannot
    // reach the model's override from the constructor.
    ConfigureScanners();
    m_pUsbScanner->Start();
    m_pUdpScanner->Start();
}

void ChargeDockController::StopScanner()
{
    m_pUsbScanner->Stop();
    m_pUdpScanner->Stop();
}

void ChargeDockController::ConfigureScanners()
{
    // Repeated starts skip this step, so the heartbeat listener is opened only once.
    if (m_fScannersConfigured)
    {
        return;
    }
    // The discovery filter is the model description as UTF-8 bytes, and the USB filter is the same
    // text.
    m_pUdpScanner->SetListener(ChargeDockDevice::GetUdpListenerDiscoveryPort(),
                               ChargeDockDevice::GetUdpListenerMulticastIp(), GetExpectedDescription().toUtf8());
    m_pUsbScanner->SetDescriptionFilter(GetExpectedDescription());
    m_pHeartbeatListener->Open();
    m_fScannersConfigured = true;
}

void ChargeDockController::OnConnectorFound(Connector::Ptr_t pConnector, ExternalDevicePayload::Ptr_t pPayload)
{
    if (!pConnector)
    {
        return;
    }
    Connector::Ptr_t pDockConnector;
    const QString sProtocol = pConnector->GetProtocol();
    if (sProtocol == UdpConnector::Attributes::Item::Protocol::sUdp)
    {
        // A datagram of the wrong length yields no connector, and the find is dropped below.
        pDockConnector = ChargeDockDevice::BuildUdpConnectorFromScanner(pConnector, pPayload);
    }
    else if (sProtocol == UsbConnector::Attributes::Item::Protocol::sUsb)
    {
        // A USB port without a serial number yields no connector.
        pDockConnector = ChargeDockDevice::BuildUsbConnectorFromScanner(pConnector);
    }
    // Protocols other than UDP and USB leave the connector null and are ignored.
    if (pDockConnector)
    {
        DeviceController::OnConnectorFound(pDockConnector, pPayload);
    }
}

void ChargeDockController::OnDeviceInitializationFailure(Device::Ptr_t pDevice)
{
    // Null devices, non-USB devices and USB devices whose description equals the model's exactly
    // get the device controller's own failure handling. Only the remaining USB devices get a
    // placeholder.
    if (pDevice.isNull() || pDevice->GetConnectorProtocol() != UsbConnector::Attributes::Item::Protocol::sUsb ||
        pDevice->GetConnectorValue(UsbConnector::Attributes::Item::sDescription).toString() ==
            GetExpectedDescription())
    {
        DeviceController::OnDeviceInitializationFailure(pDevice);
        return;
    }
    // A USB device that only resembles the model is held by a placeholder, so it is not tried again.
    const QString sConnectorId = pDevice->GetConnectorId();
    const auto pPlaceholder = QSharedPointer<GenericDevice>::create(sConnectorId);
    Utils::LogDebug({s_sGenericDeviceInitialized, pPlaceholder->GetId()});
    Q_EMIT DeviceInitialized(pPlaceholder);
}

QSharedPointer<DeviceAttributes> ChargeDockController::GetDefaultAttributesMap() const
{
    return ChargeDockAttributes::GetDefaultAttributesMap(QString());
}

QSharedPointer<PacketController> ChargeDockController::GetPacketController() const
{
    return m_pPacketController;
}

void ChargeDockController::SetDeviceTimeouts(const ChargeDockDevice::Timeouts_t& timeouts)
{
    m_DeviceTimeouts.Set(timeouts);
}

ChargeDockDevice::Timeouts_t ChargeDockController::GetDeviceTimeouts() const
{
    return m_DeviceTimeouts.Get();
}

void ChargeDockController::InitializeDock(const QSharedPointer<ChargeDockDevice>& pDevice)
{
    // The timeouts are read at this moment, so a later SetDeviceTimeouts reaches only docks
    // created after it.
    pDevice->SetTimeouts(GetDeviceTimeouts());
    // Every dock of this controller draws its transaction ids from this one counter, in place of
    // the dock's own.
    pDevice->SetTransactionCounter(m_pTransactionCounter);
    const auto pUdpConnector = qSharedPointerDynamicCast<UdpConnector>(pDevice->GetConnector());
    if (pUdpConnector)
    {
        // UDP docks take their heartbeats from the shared listener's routes, keyed by their
        // numeric dock id.
        pUdpConnector->UseSharedListener(m_pHeartbeatListener->GetRoutes(), pDevice->GetDockId());
    }
    // Everything is applied before InitializeDevice, because the dock's Init already sends a
    // request and waits for a heartbeat.
    InitializeDevice(pDevice);
}

} // namespace VRN::Zarn
