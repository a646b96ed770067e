#pragma once

#include <QString>

namespace VRN
{

// Settings of the serial devices' command line. The account argument opens privileged commands
// (the serial number); it is configuration, never a constant of the code paths, and never logged.
class SerialCliSettings
{
public:
    SerialCliSettings() = delete;

    // The argument of the account packet; an empty value sends no account packet at all.
    static QString GetAccountArgument();

    static const QString s_sAccountArgumentKey;
    static const QString s_sDefaultAccountArgument;
};

} // namespace VRN
