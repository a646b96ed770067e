#include "devices/serial/RecorderController.h"

#include "core/RecorderDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/GenericDevice.h"
#include "devices/UsbScanner.h"
#include "devices/serial/RecorderDevice.h"

namespace VRN::Recorder
{

using UsbItem = VRN::UsbConnector::Attributes::Item;

RecorderController::RecorderController(const QSharedPointer<PacketController>& pPacketController)
    : m_pUsbScanner(new UsbScanner(this)), m_pPacketController(pPacketController)
{
    connect(m_pUsbScanner, &Scanner::ConnectorFound, this, &RecorderController::OnConnectorFound,
            Qt::QueuedConnection);
    connect(m_pUsbScanner, &Scanner::ValidateConnectors, this, &DeviceController::ValidateDevices);
    m_pUsbScanner->SetDescriptionFilter(RecorderDevice::GetExpectedUsbDescription());
}

RecorderController::~RecorderController()
{
    StopDeviceCreation();
    m_pUsbScanner->Stop();
}

QString RecorderController::GetFamily() const
{
    return RecorderDevice::Attributes::Item::Family::sRecorder;
}

void RecorderController::SetScannerPeriod(unsigned int dwMilliseconds)
{
    m_pUsbScanner->SetPeriod(dwMilliseconds);
}

void RecorderController::StartScanner()
{
    m_pUsbScanner->Start();
}

void RecorderController::StopScanner()
{
    m_pUsbScanner->Stop();
}

void RecorderController::OnConnectorFound(Connector::Ptr_t pConnector, ExternalDevicePayload::Ptr_t pPayload)
{
    if (pConnector.isNull() || pConnector->GetProtocol() != UsbItem::Protocol::sUsb)
    {
        return;
    }
    DeviceController::OnConnectorFound(QSharedPointer<UsbConnector>::create(pConnector), pPayload);
}

void RecorderController::OnDeviceInitializationFailure(Device::Ptr_t pDevice)
{
    if (pDevice.isNull() || pDevice->GetConnectorProtocol() != UsbItem::Protocol::sUsb ||
        pDevice->GetConnectorValue(UsbItem::sSerialNumber)
            .toString()
            .contains(RecorderDevice::GetExpectedUsbDescription(), Qt::CaseSensitive))
    {
        DeviceController::OnDeviceInitializationFailure(pDevice);
        return;
    }
    const QString sConnectorId = pDevice->GetConnectorId();
    const auto pPlaceholder = QSharedPointer<GenericDevice>::create(sConnectorId);
    Utils::LogDebug({s_sGenericDeviceInitialized, sConnectorId});
    Q_EMIT DeviceInitialized(pPlaceholder);
}

QSharedPointer<DeviceAttributes> RecorderController::GetDefaultAttributesMap() const
{
    return RecorderDeviceAttributes::GetDefaultAttributesMap(QString());
}

void RecorderController::CreateDevice(Connector::Ptr_t pConnector)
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

void RecorderController::CreateUsbDevice(const QSharedPointer<UsbConnector>& pConnector)
{
    InitializeDevice(QSharedPointer<RecorderDevice>::create(pConnector, m_pPacketController));
}

} // namespace VRN::Recorder
