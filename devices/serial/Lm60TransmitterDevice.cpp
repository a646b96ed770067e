/*
 * Builds the LM60 transmitter device on the USB CRC-16 base. It installs the family's command
 * table and return-wait behaviour, keeps the name as a local attribute, refuses generic commands,
 * and maps the three firmware image ids to package targets.
 */
#include "devices/serial/Lm60TransmitterDevice.h"

#include "core/TransmitterDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/serial/CliCommandTables.h"
#include "firmware/Lm60TransmitterFwPacket.h"

namespace VRN::Lm60
{

namespace
{

const QString s_sExpectedConnectorDescription = QStringLiteral("LM60 Transmitter");

using Target = Lm60TransmitterFwPacket::Attributes::Item::File::Info::Target;
using TransmitterItem = TransmitterDeviceAttributes::Attributes::Item;

} // namespace

TransmitterDevice::TransmitterDevice(const QSharedPointer<UsbConnector>& pConnector,
                                     const QSharedPointer<PacketController>& pPacketController)
    : UsbCrc16Device(TransmitterDeviceAttributes::GetDefaultAttributesMap(Attributes::Item::Family::sLm60Transmitter),
                     QSharedPointer<UsbConnector>::create(pConnector), pPacketController,
                     FwUpdateSession::AfterUpdate_e::AwaitVersionThenClear)
{
    // The command table maps attributes to command-line reads such as the version.
    SetAttributeCliCommands(CliCommandTables::GetLm60TransmitterCommands());
}

QString TransmitterDevice::GetExpectedUsbDescription()
{
    return s_sExpectedConnectorDescription;
}

void TransmitterDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
    // No command is sent; the request is only logged with the device id.
    Utils::LogDebug({s_sUnknownCommand, GetId()});
}

void TransmitterDevice::SetAttributeValue(const QString& sKey, const QVariant& value)
{
    // The name is stored as text in the local attributes and is not passed on to the base.
    if (sKey == TransmitterItem::sName)
    {
        GetAttributes()->SetValue(TransmitterItem::sName, value.toString());
        return;
    }
    UsbCrc16Device::SetAttributeValue(sKey, value);
}

QString TransmitterDevice::GetFwImageTargetString(quint16 wImage)
{
    // Ids 2, 4 and 6 name the main, radio and codec images. Any other id goes to the base's
    // handling.
    switch (wImage)
    {
    case s_wMainImage:
        return Target::sMain;
    case s_wRadioImage:
        return Target::sRadio;
    case s_wCodecImage:
        return Target::sCodec;
    default:
        return UnrecognizedImage(wImage);
    }
}

} // namespace VRN::Lm60
