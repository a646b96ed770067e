#pragma once

#include "core/Utils.h"
#include "devices/DeviceController.h"
#include "devices/GenericDevice.h"
#include "devices/UsbConnector.h"
#include "devices/UsbScanner.h"

namespace VRN
{

class PacketController;

// What the controllers of the serial families on USB share: one USB scanner filtered on the
// family's description, each find turned into the family's connector type and device, and a
// placeholder for a port that is not one of the family's devices and failed to initialise, so it
// is not tried again. Base_T is the controller base of the family (DeviceController or
// TransmitterController); Device_T and Connector_T are the family's device and connector types.
template <typename Base_T, typename Device_T, typename Connector_T>
class UsbSerialFamilyController : public Base_T
{
public:
    static inline const QString s_sGenericDeviceInitialized = QStringLiteral("Generic USB device initialized");

    explicit UsbSerialFamilyController(const QSharedPointer<PacketController>& pPacketController)
        : m_pUsbScanner(new UsbScanner(this)), m_pPacketController(pPacketController)
    {
        QObject::connect(m_pUsbScanner, &Scanner::ConnectorFound, this, &DeviceController::OnConnectorFound,
                         Qt::QueuedConnection);
        QObject::connect(m_pUsbScanner, &Scanner::ValidateConnectors, this, &DeviceController::ValidateDevices);
        m_pUsbScanner->SetDescriptionFilter(Device_T::GetExpectedUsbDescription());
    }

    ~UsbSerialFamilyController() override
    {
        this->StopDeviceCreation();
        m_pUsbScanner->Stop();
    }

    void SetScannerPeriod(unsigned int dwMilliseconds) override { m_pUsbScanner->SetPeriod(dwMilliseconds); }
    void StartScanner() override { m_pUsbScanner->Start(); }
    void StopScanner() override { m_pUsbScanner->Stop(); }

    void OnConnectorFound(Connector::Ptr_t pConnector, ExternalDevicePayload::Ptr_t pPayload) override
    {
        if (!IsUsb(pConnector))
        {
            return;
        }
        Base_T::OnConnectorFound(QSharedPointer<Connector_T>::create(pConnector), pPayload);
    }

    void OnDeviceInitializationFailure(Device::Ptr_t pDevice) override
    {
        if (pDevice.isNull() || pDevice->GetConnectorProtocol() != UsbConnector::Attributes::Item::Protocol::sUsb ||
            IdentifiesFamily(pDevice))
        {
            Base_T::OnDeviceInitializationFailure(pDevice);
            return;
        }
        const QString sConnectorId = pDevice->GetConnectorId();
        const auto pPlaceholder = QSharedPointer<GenericDevice>::create(sConnectorId);
        Utils::LogDebug({s_sGenericDeviceInitialized, sConnectorId});
        Q_EMIT this->DeviceInitialized(pPlaceholder);
    }

    void CreateDevice(Connector::Ptr_t pConnector) override
    {
        if (!IsUsb(pConnector))
        {
            Utils::LogDebug({GetUnknownConnectorTypeMessage(), pConnector ? pConnector->GetProtocol() : QString()});
            return;
        }
        const auto pUsbConnector = pConnector.template dynamicCast<Connector_T>();
        if (pUsbConnector)
        {
            CreateUsbDevice(pUsbConnector);
        }
    }

    void CreateUsbDevice(const QSharedPointer<Connector_T>& pConnector)
    {
        this->InitializeDevice(QSharedPointer<Device_T>::create(pConnector, m_pPacketController));
    }

protected:
    // Whether the transport of a device that failed to initialise names one of the family's
    // devices (then it is retried at the next find, else it gets a placeholder).
    virtual bool IdentifiesFamily(const Device::Ptr_t& pDevice) const = 0;
    virtual QString GetUnknownConnectorTypeMessage() const = 0;

private:
    static bool IsUsb(const Connector::Ptr_t& pConnector)
    {
        return pConnector && pConnector->GetProtocol() == UsbConnector::Attributes::Item::Protocol::sUsb;
    }

    UsbScanner* m_pUsbScanner;
    QSharedPointer<PacketController> m_pPacketController;
};

} // namespace VRN
