/*
 * Reads the account argument from the application's QSettings under its key, and falls back to the
 * built-in default when the key is unset.
 */
#include "devices/serial/SerialCliSettings.h"

#include <QSettings>

namespace VRN
{

const QString SerialCliSettings::s_sAccountArgumentKey = QStringLiteral("serialDevices/cliAccountArgument");
const QString SerialCliSettings::s_sDefaultAccountArgument = QStringLiteral("mox mox");

QString SerialCliSettings::GetAccountArgument()
{
    return QSettings().value(s_sAccountArgumentKey, s_sDefaultAccountArgument).toString();
}

} // namespace VRN
