#pragma once

// The FTDI D2XX calls of the USB layer, as the device layer sees them. On Windows they are the
// vendor's driver; elsewhere our stand-in in platform/ftd2xx serves them through the kernel's
// FTDI serial driver. The interface target vrn_ftdi_api links the one that applies.

#include <QList>
#include <QString>

#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include <ftd2xx.h>
#else
#include "platform/ftd2xx/Ftd2xx.h"
#endif

namespace VRN::Platform
{

// One serial port of the system as the USB layer's fallback sees it.
struct SerialPort_t
{
    // What QSerialPort::setPortName takes: the node's full path.
    QString sPortName;
    QString sDescription;
    QString sSerialNumber;
    bool fHasVendorId = false;
    uint16_t wVendorId = 0;
};

// The serial ports that the platform layer lists in place of the system's own: those of a fake
// USB tree where the stand-in serves one (VRN_USB_ROOT), FTDI ports included as on a real system.
// False when the system's own list applies, as it always does with the vendor's driver.
#ifdef _WIN32
inline bool ListSerialPortsInPlaceOfSystem(QList<SerialPort_t>&)
{
    return false;
}
#else
bool ListSerialPortsInPlaceOfSystem(QList<SerialPort_t>& ports);
#endif

} // namespace VRN::Platform
