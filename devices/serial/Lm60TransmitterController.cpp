#include "devices/serial/Lm60TransmitterController.h"

#include "core/TransmitterDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/GenericDevice.h"
#include "devices/UsbScanner.h"
#include "devices/serial/Lm60TransmitterDevice.h"

namespace VRN::Lm60
{

using UsbItem = VRN::UsbConnector::Attributes::Item;

TransmitterController::TransmitterController(const QSharedPointer<PacketController>& pPacketController)
    : m_pUsbScanner(new UsbScanner(this)), m_pPacketController(pPacketController)
{
    connect(m_pUsbScanner, &Scanner::ConnectorFound, this, &TransmitterController::OnConnectorFound,
            Qt::QueuedConnection);
    connect(m_pUsbScanner, &Scanner::ValidateConnectors, this, &DeviceController::ValidateDevices);
    m_pUsbScanner->SetDescriptionFilter(TransmitterDevice::GetExpectedUsbDescription());
}

TransmitterController::~TransmitterController()
{
    StopDeviceCreation();
    m_pUsbScanner->Stop();
}

QString TransmitterController::GetFamily() const
{
    return TransmitterDevice::Attributes::Item::Family::sLm60Transmitter;
}

void TransmitterController::SetScannerPeriod(unsigned int dwMilliseconds)
{
    m_pUsbScanner->SetPeriod(dwMilliseconds);
}

void TransmitterController::StartScanner()
{
    m_pUsbScanner->Start();
}

void TransmitterController::StopScanner()
{
    m_pUsbScanner->Stop();
}

void TransmitterController::OnConnectorFound(Connector::Ptr_t pConnector, ExternalDevicePayload::Ptr_t pPayload)
{
    if (pConnector.isNull() || pConnector->GetProtocol() != UsbItem::Protocol::sUsb)
    {
        return;
    }
    DeviceController::OnConnectorFound(QSharedPointer<UsbConnector>::create(pConnector), pPayload);
}

void TransmitterController::OnDeviceInitializationFailure(Device::Ptr_t pDevice)
{
    if (pDevice.isNull() || pDevice->GetConnectorProtocol() != UsbItem::Protocol::sUsb ||
        pDevice->GetConnectorValue(UsbItem::sDescription).toString() == TransmitterDevice::GetExpectedUsbDescription())
    {
        DeviceController::OnDeviceInitializationFailure(pDevice);
        return;
    }
    const QString sConnectorId = pDevice->GetConnectorId();
    const auto pPlaceholder = QSharedPointer<GenericDevice>::create(sConnectorId);
    Utils::LogDebug({s_sGenericDeviceInitialized, sConnectorId});
    Q_EMIT DeviceInitialized(pPlaceholder);
}

QSharedPointer<DeviceAttributes> TransmitterController::GetDefaultAttributesMap() const
{
    return TransmitterDeviceAttributes::GetDefaultAttributesMap(QString());
}

void TransmitterController::CreateDevice(Connector::Ptr_t pConnector)
{
    if (pConnector->GetProtocol() != UsbItem::Protocol::sUsb)
    {
        Utils::LogDebug({s_sUnknownConnectorType, pConnector->GetProtocol()});
        return;
    }
    const auto pUsbConnector = pConnector.dynamicCast<UsbConnector>();
    if (pUsbConnector)
    {
        CreateUsbDevice(pUsbConnector);
    }
}

void TransmitterController::CreateUsbDevice(const QSharedPointer<UsbConnector>& pConnector)
{
    InitializeDevice(QSharedPointer<TransmitterDevice>::create(pConnector, m_pPacketController));
}

} // namespace VRN::Lm60
