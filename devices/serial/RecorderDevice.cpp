/*
 * Binds a Recorder to the shared USB CRC-16 device. The constructor builds a Recorder connector
 * from the one it is given, picks the Recorder attribute schema and the clear-then-await-version
 * mode for after an update, and loads the Recorder command table. Commands sent to it are only
 * logged, and only image id 2 maps to a firmware target.
 */
#include "devices/serial/RecorderDevice.h"

#include "core/RecorderDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/serial/CliCommandTables.h"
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
                     QSharedPointer<UsbConnector>::create(pConnector), pPacketController,
                     FwUpdateSession::AfterUpdate_e::ClearThenAwaitVersion)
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
    // Nothing is written to the link; each request only leaves a debug line with the device id.
    Utils::LogDebug({s_sUnknownCommand, GetId()});
}

QString RecorderDevice::GetFwImageTargetString(quint16 wImage)
{
    // Any other id, such as 1 or 3, goes through UnrecognizedImage, which logs it and returns an
    // empty target.
    if (wImage == s_wRecorderImage)
    {
        return RecorderFwPacket::Attributes::Item::File::Info::Target::sRecorder;
    }
    return UnrecognizedImage(wImage);
}

} // namespace VRN::Recorder
