/*
 * Lists serial ports from the sysfs tree under the VRN_USB_ROOT directory, instead of through the
 * system's own enumeration, whenever that variable is set.
 */
#include "platform/FtdiApi.h"
#include "platform/ftd2xx/UsbRootPaths.h"
#include "platform/ftd2xx/UsbSerialSysfs.h"

namespace VRN::Platform
{

bool ListSerialPortsInPlaceOfSystem(QList<SerialPort_t>& ports)
{
    // When the variable is unset or empty, this returns false and leaves ports untouched, so the
    // caller keeps its usual listing.
    if (qEnvironmentVariableIsEmpty(UsbRootPaths::s_szRootVariable))
    {
        return false;
    }
    ports.clear();
    const QList<UsbSerialSysfs::Port_t> sysfsPorts = UsbSerialSysfs::List();
    for (const UsbSerialSysfs::Port_t& port : sysfsPorts)
    {
        ports.append({port.sNodePath, QString::fromUtf8(port.description), QString::fromUtf8(port.serialNumber), true,
                      port.wVendorId});
    }
    return true;
}

} // namespace VRN::Platform
