#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace VRN
{

// The serial ports of the system as the USB layer sees them. Normally that is Qt's own list; with
// VRN_USB_ROOT set it is the USB serial ports of that fake tree instead (FTDI ones included, as on
// a real system), named by the full path of their node so that QSerialPort opens the fake node.
class SerialPortLister
{
public:
    struct Port_t
    {
        // What QSerialPort::setPortName takes: the node's full path.
        QString sPortName;
        QString sDescription;
        QString sSerialNumber;
        bool fHasVendorId = false;
        uint16_t wVendorId = 0;
    };

    SerialPortLister() = delete;

    static QList<Port_t> AvailablePorts();

private:
    static QList<Port_t> SystemPorts();
    static QList<Port_t> VirtualRootPorts();
};

} // namespace VRN
