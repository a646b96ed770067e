#pragma once

#include <QString>

namespace VRN
{

// One value read through the device command line.
struct CliCommand_t
{
    QString sCommand;         // text sent to the device
    QString sSuArgument;      // when not empty, "su " + argument is sent before the command
    QString sResponsePattern; // regular expression the reply must match; empty accepts any reply
};

} // namespace VRN
