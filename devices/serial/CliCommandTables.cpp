#include "devices/serial/CliCommandTables.h"

#include "devices/serial/SerialCliSettings.h"

namespace VRN
{

namespace
{

const QString s_sVersionPattern = QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)");
const QString s_sNumberPattern = QStringLiteral(R"(^\d+$)");
const QString s_sAnyTextPattern = QStringLiteral(R"(^[\s\S]*$)");

const CliCommand_t s_xFirmwareCmd{QStringLiteral("vrn_packageVersion"), QString(), s_sVersionPattern};
const CliCommand_t s_xNameCmd{QStringLiteral("vrn_devname"), QString(), s_sAnyTextPattern};

CliCommand_t SerialNumberCommand(const QString& sCommand)
{
    return {sCommand, SerialCliSettings::GetAccountArgument(), s_sNumberPattern};
}

} // namespace

const QString CliCommandTables::Item::sFirmwareVersion = QStringLiteral("firmwareVersion");
const QString CliCommandTables::Item::sId = QStringLiteral("id");
const QString CliCommandTables::Item::sName = QStringLiteral("name");

QMap<QString, CliCommand_t> CliCommandTables::GetRecorderCommands()
{
    return {
        {Item::sFirmwareVersion, s_xFirmwareCmd},
        {Item::sId, SerialNumberCommand(QStringLiteral("vrn_mfgbrdserialnum"))},
    };
}

QMap<QString, CliCommand_t> CliCommandTables::GetLm60TransmitterCommands()
{
    return {
        {Item::sFirmwareVersion, s_xFirmwareCmd},
        {Item::sId, SerialNumberCommand(QStringLiteral("vrn_mfgbrdserialnum tx"))},
        {Item::sName, s_xNameCmd},
    };
}

} // namespace VRN
