/*
 * Builds each family's command table anew on every call. The families share the firmware and name
 * commands, and each has a serial-number command whose su argument is read from SerialCliSettings
 * at that moment.
 */
#include "devices/serial/CliCommandTables.h"

#include "core/DeviceAttributes.h"
#include "core/TransmitterDeviceAttributes.h"
#include "devices/serial/SerialCliSettings.h"

namespace VRN
{

namespace
{

using DeviceItem = DeviceAttributes::Item;
using TransmitterItem = TransmitterDeviceAttributes::Attributes::Item;

const QString s_sVersionPattern = QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)");
const QString s_sNumberPattern = QStringLiteral(R"(^\d+$)");
// [\s\S] also matches line breaks, so a name spanning several lines passes.
const QString s_sAnyTextPattern = QStringLiteral(R"(^[\s\S]*$)");

const CliCommand_t s_xFirmwareCmd{QStringLiteral("vrn_packageVersion"), QString(), s_sVersionPattern};
const CliCommand_t s_xNameCmd{QStringLiteral("vrn_devname"), QString(), s_sAnyTextPattern};

CliCommand_t SerialNumberCommand(const QString& sCommand)
{
    return {sCommand, SerialCliSettings::GetAccountArgument(), s_sNumberPattern};
}

} // namespace

QMap<QString, CliCommand_t> CliCommandTables::GetRecorderCommands()
{
    return {
        {DeviceItem::sFirmwareVersion, s_xFirmwareCmd},
        {MapAttributeItem::Item::sId, SerialNumberCommand(QStringLiteral("vrn_mfgbrdserialnum"))},
    };
}

QMap<QString, CliCommand_t> CliCommandTables::GetLm60TransmitterCommands()
{
    return {
        {DeviceItem::sFirmwareVersion, s_xFirmwareCmd},
        {MapAttributeItem::Item::sId, SerialNumberCommand(QStringLiteral("vrn_mfgbrdserialnum tx"))},
        {TransmitterItem::sName, s_xNameCmd},
    };
}

} // namespace VRN
