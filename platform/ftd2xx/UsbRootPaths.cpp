/*
 * Builds sysfs and dev paths under the optional VRN_USB_ROOT directory, which is read afresh on
 * each call.
 */
#include "platform/ftd2xx/UsbRootPaths.h"

#include <QtGlobal>

namespace VRN
{

QString UsbRootPaths::Sys(const QString& sRelative)
{
    return Root() + QStringLiteral("/sys/") + sRelative;
}

QString UsbRootPaths::Dev(const QString& sRelative)
{
    return Root() + QStringLiteral("/dev/") + sRelative;
}

QString UsbRootPaths::Root()
{
    QString sRoot = qEnvironmentVariable(s_szRootVariable);
    // Trailing slashes are chopped, so "/tmp/x/" gives "/tmp/x/sys/..."; an unset variable gives
    // "" and so the plain "/sys/".
    while (sRoot.endsWith(QLatin1Char('/')))
    {
        sRoot.chop(1);
    }
    return sRoot;
}

} // namespace VRN
