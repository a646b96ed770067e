/*
 * Connects a ZARN gateway reached over USB to the generic gateway logic. It owns a USB connector,
 * reacts to its incoming-data and disconnection signals, and writes packets through it. Before
 * every read and write it sets the connector's baud rate from the current operation mode. The
 * connector must initialise before the base gateway does, and Close cuts the connector's signals
 * before closing it. Attribute items such as the serial number and port come from the connector.
 */
#include "devices/zarn/UsbGatewayDevice.h"

#include "core/SharedChild.h"
#include "core/Utils.h"

namespace VRN::Zarn
{

namespace
{

using Item = GatewayDevice::Attributes::Item;
using ConnectorItem = VRN::UsbConnector::Attributes::Item;

} // namespace

UsbGatewayDevice::UsbGatewayDevice(const QSharedPointer<Zarn::UsbConnector>& pConnector,
                                   QSharedPointer<PacketController> pPacketController)
    : GatewayDevice(pConnector->GetId(), std::move(pPacketController))
    , m_pConnector(QSharedPointer<Zarn::UsbConnector>::create(pConnector))
{
    AttachSharedChild(m_pConnector, this);
    // Queued, so reading runs from the event loop after the signal returns; such calls can still
    // arrive after Close, which is why OnIncomingData checks the handle.
    connect(m_pConnector.data(), &Connector::IncomingData, this, &UsbGatewayDevice::OnIncomingData,
            Qt::QueuedConnection);
    connect(m_pConnector.data(), &Connector::Disconnected, this, &UsbGatewayDevice::OnDisconnected);
    // A new device starts with no update in progress and with no update progress or messages.
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetValue(DeviceAttributes::Item::sIsUpdating, false);
    pAttributes->SetValue(DeviceAttributes::Item::sUpdateProgress, QVariant());
    pAttributes->SetValue(DeviceAttributes::Item::sUpdateMessages, QVariant());
    SetTerminalModePossible(true);
}

UsbGatewayDevice::~UsbGatewayDevice() = default;

bool UsbGatewayDevice::Init()
{
    // When the connector fails to initialise it is closed again and the base Init never runs.
    if (!m_pConnector->Init())
    {
        m_pConnector->Close();
        return false;
    }
    return GatewayDevice::Init();
}

bool UsbGatewayDevice::IsConnected()
{
    return m_pConnector->IsConnected();
}

void UsbGatewayDevice::Close()
{
    // Cutting every connection from the connector first stops further signals from reaching this
    // device during and after the close.
    QObject::disconnect(m_pConnector.data(), nullptr, nullptr, nullptr);
    m_pConnector->Close();
    EndUpdateOnLinkLoss();
}

void UsbGatewayDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
    // The USB link carries no gateway command.
    Utils::LogDebug({s_sUnknownCommand, GetId()});
}

void UsbGatewayDevice::OnIncomingData()
{
    // Arrivals queued before a Close find the link gone.
    if (!m_pConnector->HasValidHandle())
    {
        return;
    }
    // The rate is set before each read so that a change of operation mode takes effect on the next
    // arrival.
    SetOperationModeBaudRate();
    ReceiveFrom(*m_pConnector, s_sFailedToRead);
}

Connector::Ptr_t UsbGatewayDevice::GetConnector() const
{
    return m_pConnector;
}

bool UsbGatewayDevice::WritePacket(const QByteArray& packet)
{
    SetOperationModeBaudRate();
    if (m_pConnector->Write(packet))
    {
        return true;
    }
    // A failed write is logged with the device id and reported as false.
    Utils::LogWarning({s_sFailedToWrite, GetId()});
    return false;
}

void UsbGatewayDevice::SetOperationModeBaudRate()
{
    switch (GetOperationMode())
    {
    case OperationMode_e::Bootloader:
    case OperationMode_e::ExpectingBootloader:
        m_pConnector->SetBaudRate(s_dwBootloaderBaudRate);
        break;
    case OperationMode_e::Terminal:
    case OperationMode_e::Application:
    case OperationMode_e::ExpectingApplication:
    case OperationMode_e::ExpectingTerminal:
        m_pConnector->SetBaudRate(s_dwApplicationBaudRate);
        break;
    // An unknown mode leaves the current rate unchanged and only logs a warning.
    default:
        Utils::LogWarning({s_sUnknownModeBaudRate, GetId()});
        break;
    }
}

void UsbGatewayDevice::LoadBootloaderModeAttributes()
{
    // In its bootloader the gateway tells nothing about itself: the USB serial number names it.
    const QString sUsbSerial = m_pConnector->GetValue(ConnectorItem::sSerialNumber).toString();
    AttributeItem::ItemViewList_t views{{Item::sSerialNumber, sUsbSerial},
                                        {Item::sConnectorProtocol, GetConnectorProtocol()},
                                        {DeviceAttributes::Item::sIsUpdateable, IsUpdateable()}};
    // Only while initialising is the id also taken from the USB serial, prepended so it comes
    // first in the list.
    if (IsInitializing())
    {
        views.prepend({MapAttributeItem::Item::sId, sUsbSerial});
    }
    GetAttributes()->SetValues(views);
}

void UsbGatewayDevice::LoadAttributesFromConnector()
{
    // The port number is -1 while none is known; the item stays empty then.
    const QVariant port = m_pConnector->GetValue(ConnectorItem::sPort);
    GetAttributes()->SetValues({{Item::sConnectorProtocol, GetConnectorProtocol()},
                                {Item::sSerialPort, port.toInt() < 0 ? QVariant() : port}});
}

} // namespace VRN::Zarn
