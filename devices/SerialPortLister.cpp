#include "devices/SerialPortLister.h"

#include "platform/ftd2xx/UsbRootPaths.h"
#include "platform/ftd2xx/UsbSerialSysfs.h"

#include <QSerialPortInfo>

namespace VRN
{

QList<SerialPortLister::Port_t> SerialPortLister::AvailablePorts()
{
    return qEnvironmentVariableIsEmpty(UsbRootPaths::s_szRootVariable) ? SystemPorts() : VirtualRootPorts();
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

QList<SerialPortLister::Port_t> SerialPortLister::VirtualRootPorts()
{
    QList<Port_t> ports;
    const QList<UsbSerialSysfs::Port_t> sysfsPorts = UsbSerialSysfs::List();
    for (const UsbSerialSysfs::Port_t& port : sysfsPorts)
    {
        ports.append({port.sNodePath, QString::fromUtf8(port.description), QString::fromUtf8(port.serialNumber),
                      true, port.wVendorId});
    }
    return ports;
}

} // namespace VRN
