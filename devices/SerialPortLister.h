#pragma once

#include "platform/FtdiApi.h"

#include <QList>

namespace VRN
{

// The serial ports of the system as the USB layer sees them: Qt's own list, unless the platform
// layer lists the ports of a fake USB tree in its place (VRN_USB_ROOT), named by the full path of
// their node so that QSerialPort opens the fake node. Qt's list is taken again only when the
// system's device nodes have changed.
class SerialPortLister
{
public:
    using Port_t = Platform::SerialPort_t;

    SerialPortLister() = delete;

    static QList<Port_t> AvailablePorts();

private:
    static QList<Port_t> SystemPorts();
};

} // namespace VRN
