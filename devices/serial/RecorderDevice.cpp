#include "devices/serial/RecorderDevice.h"

#include "core/RecorderDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/serial/CliCommandTables.h"
#include "devices/serial/FwUpdateRecovery.h"
#include "firmware/RecorderFwPacket.h"

namespace VRN::Recorder
{

namespace
{

const QString s_sExpectedConnectorDescription = QStringLiteral("VRN_17_REC");

} // namespace

RecorderDevice::RecorderDevice(const QSharedPointer<UsbConnector>& pConnector,
                               const QSharedPointer<PacketController>& pPacketController)
    : UsbCrc16Device(RecorderDeviceAttributes::GetDefaultAttributesMap(Attributes::Item::Family::sRecorder),
                     QSharedPointer<UsbConnector>::create(pConnector), pPacketController)
{
    SetAttributeCliCommands(CliCommandTables::GetRecorderCommands());
}

QString RecorderDevice::GetExpectedUsbDescription()
{
    return s_sExpectedConnectorDescription;
}

bool RecorderDevice::RebindTransportOnCurrentThread()
{
    return GetUsbConnector()->ReopenOnCurrentThread();
}

void RecorderDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
    Utils::LogDebug({s_sUnknownCommand, GetId()});
}

void RecorderDevice::OnFirmwareUpdateCompleted()
{
    const Device::Ptr_t pSelf = sharedFromThis();
    FwUpdateRecovery::PauseForReboot();
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetValue(DeviceAttributes::Item::sFirmwareVersion, QVariant());
    pAttributes->SetValue(DeviceAttributes::Item::sUpdateProgress, QVariant());
    pAttributes->SetValue(DeviceAttributes::Item::sUpdateMessages, QVariant());
    pAttributes->SetValue(DeviceAttributes::Item::sIsUpdating, false);
    FwUpdateRecovery::WaitForVersion(*this);
}

QString RecorderDevice::GetFwImageTargetString(quint16 wImage)
{
    if (wImage == s_wRecorderImage)
    {
        return RecorderFwPacket::Attributes::Item::File::Info::Target::sRecorder;
    }
    return UnrecognizedImage(wImage);
}

} // namespace VRN::Recorder
