/*
 * Lists the serial ports, taking the platform layer's list when it supplies one and otherwise Qt's
 * list of system ports. That list is kept in a cache watching /dev, which fills it through
 * SystemPorts.
 */
#include "devices/SerialPortLister.h"

#include "devices/SerialPortListCache.h"

#include <QSerialPortInfo>

namespace VRN
{

QList<SerialPortLister::Port_t> SerialPortLister::AvailablePorts()
{
    QList<Port_t> ports;
    if (Platform::ListSerialPortsInPlaceOfSystem(ports))
    {
        return ports;
    }
    // Built once, on the first call the platform layer does not answer; every later call reads the
    // same cache.
    static SerialPortListCache s_SystemPorts(QStringLiteral("/dev"), &SystemPorts);
    return s_SystemPorts.Ports();
}

QList<SerialPortLister::Port_t> SerialPortLister::SystemPorts()
{
    QList<Port_t> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos)
    {
        ports.append({info.systemLocation(), info.description(), info.serialNumber(), info.hasVendorIdentifier(),
                      info.vendorIdentifier()});
    }
    return ports;
}

} // namespace VRN
