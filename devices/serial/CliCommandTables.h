#pragma once

#include "devices/serial/CliCommand.h"

#include <QMap>
#include <QString>

namespace VRN
{

// The values each serial device family reads through its command line, by attribute key. The
// account argument of the serial-number command comes from SerialCliSettings when a table is built.
class CliCommandTables
{
public:
    CliCommandTables() = delete;

    static QMap<QString, CliCommand_t> GetRecorderCommands();
    static QMap<QString, CliCommand_t> GetLm60TransmitterCommands();
};

} // namespace VRN
