/*
 * Runs the link side that the USB CRC-16 families share. The constructor takes the connector's id
 * as the device id and wires the connector's data and disconnect signals to the device. Init sets
 * the baud rate, opens the link and loads the command-line values. Close cuts every connection of
 * the connector before closing it. Of the values the command line reports, only the id and the
 * firmware version change anything here.
 */
#include "devices/serial/UsbCrc16Device.h"

#include "core/SharedChild.h"
#include "core/Utils.h"

namespace VRN
{

namespace
{

const QString s_sUnrecognizedImageId = QStringLiteral("Unrecognized Image ID");

} // namespace

UsbCrc16Device::UsbCrc16Device(const QSharedPointer<DeviceAttributes>& pSchema,
                               const QSharedPointer<UsbConnector>& pConnector,
                               const QSharedPointer<PacketController>& pPacketController,
                               FwUpdateSession::AfterUpdate_e afterUpdate)
    : Crc16Device(pSchema, pConnector->GetId(), pPacketController),
      m_pConnector(pConnector)
{
    AttachSharedChild(m_pConnector, this);
    GetUpdateSession().SetAfterUpdate(afterUpdate);
    connect(m_pConnector.data(), &Connector::IncomingData, this, &UsbCrc16Device::OnIncomingData);
    connect(m_pConnector.data(), &Connector::Disconnected, this, &UsbCrc16Device::OnDisconnected);
}

UsbCrc16Device::~UsbCrc16Device() = default;

bool UsbCrc16Device::Init()
{
    m_pConnector->SetBaudRate(s_dwBaudRate);
    if (!m_pConnector->Init())
    {
        // A failed Init still closes the connector before false goes back to the controller.
        m_pConnector->Close();
        return false;
    }
    // The updateable flag is stored only once the link is up; the result of Init then depends on
    // loading the command-line values.
    GetAttributes()->SetValue(DeviceAttributes::Item::sIsUpdateable, IsUpdateable());
    return LoadCliAttributes();
}

bool UsbCrc16Device::IsConnected()
{
    return m_pConnector->IsConnected();
}

void UsbCrc16Device::Close()
{
    // Removes every connection from the connector's signals, to this device and to any other
    // receiver, before the connector is closed.
    QObject::disconnect(m_pConnector.data(), nullptr, nullptr, nullptr);
    m_pConnector->Close();
    EndUpdateOnLinkLoss();
}

void UsbCrc16Device::SetConfig(const AttributeItem::ItemViewList_t&)
{
}

void UsbCrc16Device::ReadDevicePayload(DevicePayload::Ptr_t)
{
}

Connector::Ptr_t UsbCrc16Device::GetConnector() const
{
    return m_pConnector;
}

QSharedPointer<UsbConnector> UsbCrc16Device::GetUsbConnector() const
{
    return m_pConnector;
}

const QMap<QString, CliCommand_t>& UsbCrc16Device::GetAttributeCliCommands() const
{
    return m_AttributeCliCommands;
}

void UsbCrc16Device::SetAttributeCliCommands(const QMap<QString, CliCommand_t>& commands)
{
    m_AttributeCliCommands = commands;
}

void UsbCrc16Device::SetAttributeValue(const QString& sKey, const QVariant& value)
{
    // The reported id replaces the attribute tree's id and stops there; keys other than the id and
    // the firmware version are ignored.
    if (sKey == MapAttributeItem::Item::sId)
    {
        GetAttributes()->SetId(value.toString());
        return;
    }
    if (sKey == DeviceAttributes::Item::sFirmwareVersion)
    {
        ParseFwVersion(value.toString());
    }
}

QString UsbCrc16Device::UnrecognizedImage(quint16 wImage) const
{
    Utils::LogWarning({s_sUnrecognizedImageId, QString::number(wImage)});
    return {};
}

} // namespace VRN
