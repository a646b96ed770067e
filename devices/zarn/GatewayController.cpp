/*
 * Finds ZARN gateways with two scanners, one on USB and one on UDP, and builds a UsbGatewayDevice
 * or TcpGatewayDevice for each one that DeviceController accepts. Scanner finds are queued into
 * OnConnectorFound, which turns a UDP configuration reply into a TCP connector and wraps a USB
 * connector before the base class takes over. CreateDevice then chooses the device type by
 * protocol. Every gateway and the UDP probe draw sequence numbers from one shared counter. After
 * initialisation, a network gateway whose id is already held is closed and remembered in
 * m_RefusedConnectors, and a failed USB device with a description other than the exact one becomes
 * a GenericDevice placeholder.
 */
#include "devices/zarn/GatewayController.h"

#include "core/GatewayDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/GenericDevice.h"
#include "devices/UdpConnector.h"
#include "devices/zarn/TcpGatewayDevice.h"
#include "devices/zarn/UsbGatewayDevice.h"

#include <QCoreApplication>

namespace VRN::Zarn
{

namespace
{

// References to the protocol names that connectors report; GetProtocol is compared against them to
// route each connector.
const QString& s_sUsb = VRN::UsbConnector::Attributes::Item::Protocol::sUsb;
const QString& s_sUdp = VRN::UdpConnector::Attributes::Item::Protocol::sUdp;
const QString& s_sTcp = VRN::TcpSocketConnector::Attributes::Item::Protocol::sTcp;

} // namespace

GatewayController::GatewayController(QSharedPointer<PacketController> pPacketController)
    : m_pUsbScanner(new UsbScanner(this))
    , m_pUdpScanner(new UdpScanner(this))
    , m_pPacketController(std::move(pPacketController))
{
    // Queued, so OnConnectorFound runs later from this object's event loop and not inside the
    // scanner's emit.
    connect(m_pUsbScanner, &Scanner::ConnectorFound, this, &GatewayController::OnConnectorFound,
            Qt::QueuedConnection);
    connect(m_pUdpScanner, &Scanner::ConnectorFound, this, &GatewayController::OnConnectorFound,
            Qt::QueuedConnection);
    // One validation pass per period: it also carries the network gateways' keep-alive.
    connect(m_pUdpScanner, &Scanner::ValidateConnectors, this, &DeviceController::ValidateDevices);

    // The UDP socket is created once per controller and held here; the quit hook below can release
    // it before the controller is destroyed.
    m_pUdpSocket = TcpGatewayDevice::InitUdpSocket();
    // Without an application object there is no quit signal, and the socket lives as long as the
    // controller.
    if (QCoreApplication::instance() != nullptr)
    {
        // The socket must not outlive the application object.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_pUdpSocket.reset(); });
    }

    m_pUdpScanner->SetListener(TcpGatewayDevice::GetUdpListenerPort());
    // Built once: every probe carries the same sequence number.
    m_pUdpScanner->SetProbePacket(TcpGatewayDevice::GetUdpProbeIp(), TcpGatewayDevice::GetUdpProbePort(),
                                  TcpGatewayDevice::GetUdpProbePacket(m_pSequenceCounter->Next()));
    // Only USB devices whose description passes this filter are reported as found.
    m_pUsbScanner->SetDescriptionFilter(GatewayDevice::GetExpectedUsbDescription());
}

GatewayController::~GatewayController()
{
    // Pending device creation is stopped before the scanners, so no queued find starts a new
    // device during teardown.
    StopDeviceCreation();
    m_pUsbScanner->Stop();
    m_pUdpScanner->Stop();
}

void GatewayController::SetUpdateTimings(const GatewayDevice::UpdateTimings_t& timings)
{
    // Both the copy in and the copy out run under the mutex, so a device built on another thread
    // never reads half-written timings.
    const std::scoped_lock lock(m_UpdateTimingsMutex);
    m_UpdateTimings = timings;
}

GatewayDevice::UpdateTimings_t GatewayController::GetUpdateTimings() const
{
    const std::scoped_lock lock(m_UpdateTimingsMutex);
    return m_UpdateTimings;
}

QString GatewayController::GetFamily() const
{
    return GatewayDevice::Attributes::Item::Family::sZarnGateway;
}

void GatewayController::SetScannerPeriod(unsigned int dwMilliseconds)
{
    m_pUdpScanner->SetPeriod(dwMilliseconds);
    m_pUsbScanner->SetPeriod(dwMilliseconds);
}

void GatewayController::StartScanner()
{
    m_pUdpScanner->Start();
    m_pUsbScanner->Start();
}

void GatewayController::StopScanner()
{
    m_pUdpScanner->Stop();
    m_pUsbScanner->Stop();
}

QSharedPointer<DeviceAttributes> GatewayController::GetDefaultAttributesMap() const
{
    return GatewayDeviceAttributes::GetDefaultAttributesMap(QString());
}

void GatewayController::OnConnectorFound(Connector::Ptr_t pConnector, ExternalDevicePayload::Ptr_t pPayload)
{
    // A null connector is ignored and never reaches the base class.
    if (pConnector.isNull())
    {
        return;
    }
    const QString sProtocol = pConnector->GetProtocol();
    Connector::Ptr_t pFound = pConnector;
    if (sProtocol == s_sUdp)
    {
        // Anything but a gateway's configuration reply is dropped here without a word.
        pFound = TcpGatewayDevice::BuildTcpConnectorFromScanner(pConnector, pPayload);
        // The null check covers any UDP datagram that is not a gateway configuration reply. A
        // refused link stays silent only while IsRefused still finds the device that holds its id.
        if (pFound.isNull() || IsRefused(pFound->GetId()))
        {
            return;
        }
    }
    else if (sProtocol == s_sUsb)
    {
        // Wrapped so that CreateDevice can later cast the connector to the Zarn USB type.
        // Connectors of other protocols pass on unchanged.
        pFound = QSharedPointer<Zarn::UsbConnector>::create(pConnector);
    }
    // The converted connector goes on with the original payload; DeviceController decides whether
    // a device is built.
    DeviceController::OnConnectorFound(pFound, pPayload);
}

bool GatewayController::IsRefused(const QString& sConnectorId)
{
    // Entries are removed lazily. When the device that held the id is gone, the entry is erased
    // here and the link is tried again at this find. Example: a gateway on USB holds id 1234, so
    // network link X is refused; once the USB device is unplugged, GetDevice fails, X is erased
    // and false is returned.
    const auto it = m_RefusedConnectors.constFind(sConnectorId);
    if (it == m_RefusedConnectors.cend())
    {
        return false;
    }
    if (GetDevice(it.value()))
    {
        return true;
    }
    m_RefusedConnectors.erase(it);
    return false;
}

void GatewayController::CreateDevice(Connector::Ptr_t pConnector)
{
    // A null connector yields an empty protocol and falls through to the log at the end.
    const QString sProtocol = pConnector ? pConnector->GetProtocol() : QString();
    if (sProtocol == s_sUsb)
    {
        // A USB connector that OnConnectorFound did not wrap fails this cast and is only logged.
        if (const auto pUsbConnector = pConnector.dynamicCast<Zarn::UsbConnector>())
        {
            CreateUsbDevice(pUsbConnector);
            return;
        }
    }
    else if (sProtocol == s_sTcp)
    {
        if (const auto pTcpConnector = pConnector.dynamicCast<Zarn::TcpSocketConnector>())
        {
            CreateTcpDevice(pTcpConnector);
            return;
        }
    }
    // The connector id stays pending: it is never tried again.
    Utils::LogDebug({s_sUnknownConnectorType, sProtocol});
}

void GatewayController::CreateUsbDevice(const QSharedPointer<Zarn::UsbConnector>& pConnector)
{
    const auto pDevice = QSharedPointer<UsbGatewayDevice>::create(pConnector, m_pPacketController);
    // Timings are copied when the device is built; a later SetUpdateTimings does not reach devices
    // that already exist.
    pDevice->SetUpdateTimings(GetUpdateTimings());
    InitializeGateway(pDevice);
}

void GatewayController::CreateTcpDevice(const QSharedPointer<Zarn::TcpSocketConnector>& pConnector)
{
    // A network gateway is built without a packet controller or update timings.
    InitializeGateway(QSharedPointer<TcpGatewayDevice>::create(pConnector));
}

void GatewayController::InitializeGateway(const QSharedPointer<GatewayDevice>& pDevice)
{
    // Must come before InitializeDevice, because the device needs the counter for every packet it
    // sends during Init.
    pDevice->SetSequenceCounter(m_pSequenceCounter);
    InitializeDevice(pDevice);
}

void GatewayController::OnDeviceInitialized(Device::Ptr_t pDevice)
{
    // Only a network gateway is checked for an id clash; null devices and USB devices go straight
    // to the base handling.
    if (pDevice.isNull() || pDevice->GetConnectorProtocol() != s_sTcp)
    {
        DeviceController::OnDeviceInitialized(pDevice);
        return;
    }
    // The id is the serial number the gateway reported during Init. There is a clash when a
    // different device object already holds that id.
    const Device::Ptr_t pHolder = GetDevice(pDevice->GetId());
    if (pHolder.isNull() || pHolder == pDevice)
    {
        DeviceController::OnDeviceInitialized(pDevice);
        return;
    }
    Utils::LogDebug({s_sGatewayIdInUse, pDevice->GetId(), pDevice->GetConnectorId(), pHolder->GetConnectorProtocol()});
    // The gateway is closed and its connector id remembered, so the next UDP find of the same link
    // is dropped in OnConnectorFound.
    pDevice->Close();
    m_RefusedConnectors.insert(pDevice->GetConnectorId(), pDevice->GetId());
    // Frees the connector id from the ones being built.
    DeviceController::OnDeviceInitializationFailure(pDevice);
}

void GatewayController::OnDeviceInitializationFailure(Device::Ptr_t pDevice)
{
    // Null, non-USB and exact-description devices get the base handling, so an exact "Gateway"
    // device is tried again at its next find.
    if (pDevice.isNull() || pDevice->GetConnectorProtocol() != s_sUsb ||
        pDevice->GetConnectorValue(VRN::UsbConnector::Attributes::Item::sDescription).toString() ==
            GatewayDevice::GetExpectedUsbDescription())
    {
        DeviceController::OnDeviceInitializationFailure(pDevice);
        return;
    }
    // A device that only mentions "Gateway" in its description and did not answer as one.
    const QString sConnectorId = pDevice->GetConnectorId();
    // The placeholder takes the connector id as its id and is reported as initialised, so its
    // connector is treated as already having a device.
    const auto pPlaceholder = QSharedPointer<GenericDevice>::create(sConnectorId);
    Utils::LogDebug({s_sGenericDeviceInitialized, pPlaceholder->GetId()});
    Q_EMIT DeviceInitialized(pPlaceholder);
}

} // namespace VRN::Zarn
