#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace VRN
{

// The USB serial ports that sysfs shows under bus/usb-serial/devices. Each entry there leads to
// the port's folder (with "latency_timer"); its parent is the USB interface and that one's parent
// the USB device (with "idVendor", "idProduct", "product", "serial", "busnum", "devnum",
// "authorized"). The tty node of port ttyUSBn is dev/ttyUSBn.
class UsbSerialSysfs
{
public:
    struct Port_t
    {
        QString sName;
        // n of ttyUSBn; -1 when the name ends in no number.
        int iNumber = -1;
        QString sPortDir;
        QString sDeviceDir;
        QString sNodePath;
        // The node with every link resolved; empty when the node is missing.
        QString sNodeTarget;
        uint16_t wVendorId = 0;
        uint16_t wProductId = 0;
        QByteArray description;
        QByteArray serialNumber;
    };

    UsbSerialSysfs() = delete;

    // Every port whose USB device tells its vendor id, ordered by port number.
    static QList<Port_t> List();
    static bool IsPresent(const Port_t& port);
    static bool WriteLatencyTimer(const Port_t& port, uint8_t byMilliseconds);
    // A USB reset through usbfs, or else de- and re-authorising the device.
    static bool CycleDevice(const Port_t& port);

private:
    static bool ReadPort(const QString& sEntry, Port_t& port);
    static QByteArray ReadAttribute(const QString& sPath);
    static QByteArray ReadText(const QString& sPath);
    static bool ReadHex16(const QString& sPath, uint16_t& wValue);
    static bool WriteAttribute(const QString& sPath, const QByteArray& value);
    static bool ResetThroughUsbfs(const Port_t& port);
    static bool Reauthorize(const Port_t& port);
    static int TrailingNumber(const QString& sName);
};

} // namespace VRN
