/*
 * Reads USB serial ports out of sysfs and acts on them through sysfs attributes and usbfs. List
 * walks the usb-serial devices folder, and ReadPort resolves each entry to its port folder, then
 * climbs to the USB device folder to read ids and strings; the result is sorted by port number.
 * Reading goes through ReadAttribute, one bounded non-blocking read, and writing through
 * WriteAttribute, which logs failures. Every path is built by UsbRootPaths, so a tree under
 * VRN_USB_ROOT serves in place of the real one.
 */
#include "platform/ftd2xx/UsbSerialSysfs.h"

#include "core/Utils.h"
#include "platform/ftd2xx/UsbRootPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VRN
{

namespace
{

const QString s_sPortsFolder = QStringLiteral("bus/usb-serial/devices");
const QString s_sLatencyTimer = QStringLiteral("latency_timer");
const QString s_sVendorId = QStringLiteral("idVendor");
const QString s_sProductId = QStringLiteral("idProduct");
const QString s_sProduct = QStringLiteral("product");
const QString s_sSerial = QStringLiteral("serial");
const QString s_sBusNumber = QStringLiteral("busnum");
const QString s_sDeviceNumber = QStringLiteral("devnum");
const QString s_sAuthorized = QStringLiteral("authorized");
// Bus and device numbers are zero-padded to three digits, e.g. bus 1 device 5 gives
// bus/usb/001/005 below dev.
const QString s_sUsbfsNode = QStringLiteral("bus/usb/%1/%2");
// Reauthorize writes these to the device's authorized attribute in this order.
const QByteArray s_Deauthorize("0\n");
const QByteArray s_Authorize("1\n");

const QString s_sFailedToWriteAttribute = QStringLiteral("Failed to write USB attribute");
const QString s_sFailedToResetDevice = QStringLiteral("Failed to reset USB device");

// USB string descriptors are at most 126 UTF-16 units, so their UTF-8 form fits easily.
constexpr qint64 s_nMaxAttributeSize = 512;

QString Child(const QString& sDir, const QString& sName)
{
    return sDir + QLatin1Char('/') + sName;
}

} // namespace

QList<UsbSerialSysfs::Port_t> UsbSerialSysfs::List()
{
    QList<Port_t> ports;
    const QDir folder(UsbRootPaths::Sys(s_sPortsFolder));
    // System also lists broken links and special files; ReadPort drops any entry whose canonical
    // path comes out empty.
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& sEntry : entries)
    {
        Port_t port;
        if (ReadPort(folder.filePath(sEntry), port))
        {
            ports.append(port);
        }
    }
    // Ports whose name ends in no number (-1) sort first, and equal numbers fall back to the name;
    // ordering by number puts ttyUSB2 before ttyUSB10.
    std::sort(ports.begin(), ports.end(), [](const Port_t& a, const Port_t& b) {
        return a.iNumber != b.iNumber ? a.iNumber < b.iNumber : a.sName < b.sName;
    });
    return ports;
}

bool UsbSerialSysfs::IsPresent(const Port_t& port)
{
    // True while the port folder resolved at listing time still exists.
    return QFileInfo::exists(port.sPortDir);
}

bool UsbSerialSysfs::WriteLatencyTimer(const Port_t& port, uint8_t byMilliseconds)
{
    // Written as decimal text with a newline, e.g. 1 ms gives "1\n".
    return WriteAttribute(Child(port.sPortDir, s_sLatencyTimer), QByteArray::number(byMilliseconds) + '\n');
}

bool UsbSerialSysfs::CycleDevice(const Port_t& port)
{
    // The || short-circuits, so Reauthorize runs only when the usbfs reset fails.
    return ResetThroughUsbfs(port) || Reauthorize(port);
}

bool UsbSerialSysfs::ReadPort(const QString& sEntry, Port_t& port)
{
    const QFileInfo entry(sEntry);
    port.sName = entry.fileName();
    port.iNumber = TrailingNumber(port.sName);
    // The canonical path follows the devices-folder link to the real port folder; it is empty for
    // a broken link, which drops the entry.
    port.sPortDir = entry.canonicalFilePath();
    if (port.sPortDir.isEmpty())
    {
        return false;
    }
    QDir deviceDir(port.sPortDir);
    // Two levels up: port folder to interface, then interface to USB device.
    if (!deviceDir.cdUp() || !deviceDir.cdUp())
    {
        return false;
    }
    port.sDeviceDir = deviceDir.path();
    // The vendor id is the only required attribute. Product id, product and serial keep their
    // defaults of 0 or empty when unreadable, since ReadHex16 leaves its output untouched on
    // failure.
    if (!ReadHex16(Child(port.sDeviceDir, s_sVendorId), port.wVendorId))
    {
        return false;
    }
    ReadHex16(Child(port.sDeviceDir, s_sProductId), port.wProductId);
    port.description = ReadText(Child(port.sDeviceDir, s_sProduct));
    port.serialNumber = ReadText(Child(port.sDeviceDir, s_sSerial));
    port.sNodePath = UsbRootPaths::Dev(port.sName);
    // Empty when the node is missing, because canonicalFilePath needs an existing file.
    port.sNodeTarget = QFileInfo(port.sNodePath).canonicalFilePath();
    return true;
}

QByteArray UsbSerialSysfs::ReadAttribute(const QString& sPath)
{
    // Non-blocking, so that a stray FIFO in a fake tree cannot hang the scan.
    const int iFd = open(QFile::encodeName(sPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (iFd < 0)
    {
        return {};
    }
    // One read of at most 512 bytes; longer content is cut off.
    QByteArray value(s_nMaxAttributeSize, '\0');
    ssize_t nRead = 0;
    do
    {
        nRead = read(iFd, value.data(), static_cast<size_t>(value.size()));
    } while (nRead < 0 && errno == EINTR);
    close(iFd);
    // A read error and an empty file both give an empty array.
    value.truncate(nRead > 0 ? static_cast<qsizetype>(nRead) : 0);
    return value;
}

QByteArray UsbSerialSysfs::ReadText(const QString& sPath)
{
    QByteArray text = ReadAttribute(sPath);
    if (text.endsWith('\n'))
    {
        text.chop(1);
    }
    return text;
}

bool UsbSerialSysfs::ReadHex16(const QString& sPath, uint16_t& wValue)
{
    bool fOk = false;
    // Whitespace and the newline are trimmed before parsing base 16, e.g. "1a2b\n" gives 0x1a2b.
    // Anything unparsable or above 0xFFFF returns false and leaves wValue as it was.
    const ushort wParsed = ReadAttribute(sPath).trimmed().toUShort(&fOk, 16);
    if (fOk)
    {
        wValue = wParsed;
    }
    return fOk;
}

bool UsbSerialSysfs::WriteAttribute(const QString& sPath, const QByteArray& value)
{
    // There is no O_CREAT, so the attribute must already exist.
    const int iFd = open(QFile::encodeName(sPath).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (iFd < 0)
    {
        Utils::LogDebug({s_sFailedToWriteAttribute, sPath, Utils::ErrnoText()});
        return false;
    }
    ssize_t nWritten = 0;
    do
    {
        nWritten = write(iFd, value.constData(), static_cast<size_t>(value.size()));
    } while (nWritten < 0 && errno == EINTR);
    // Only a write of the whole value counts as success.
    const bool fWritten = nWritten == value.size();
    if (!fWritten)
    {
        Utils::LogDebug({s_sFailedToWriteAttribute, sPath, Utils::ErrnoText()});
    }
    close(iFd);
    return fWritten;
}

bool UsbSerialSysfs::ResetThroughUsbfs(const Port_t& port)
{
    bool fBusOk = false;
    bool fDeviceOk = false;
    // Bus and device numbers are decimal; if either is missing or unparsable, the attempt ends
    // before any node is opened.
    const int iBus = ReadAttribute(Child(port.sDeviceDir, s_sBusNumber)).trimmed().toInt(&fBusOk);
    const int iDevice = ReadAttribute(Child(port.sDeviceDir, s_sDeviceNumber)).trimmed().toInt(&fDeviceOk);
    if (!fBusOk || !fDeviceOk)
    {
        return false;
    }
    const QString sNode =
        UsbRootPaths::Dev(s_sUsbfsNode.arg(iBus, 3, 10, QLatin1Char('0')).arg(iDevice, 3, 10, QLatin1Char('0')));
    const int iFd = open(QFile::encodeName(sNode).constData(), O_WRONLY | O_CLOEXEC);
    if (iFd < 0)
    {
        Utils::LogDebug({s_sFailedToResetDevice, sNode, Utils::ErrnoText()});
        return false;
    }
    // USBDEVFS_RESET resets the whole USB device, not only this port's interface.
    const bool fReset = ioctl(iFd, USBDEVFS_RESET, 0) == 0;
    if (!fReset)
    {
        Utils::LogDebug({s_sFailedToResetDevice, sNode, Utils::ErrnoText()});
    }
    close(iFd);
    return fReset;
}

bool UsbSerialSysfs::Reauthorize(const Port_t& port)
{
    const QString sPath = Child(port.sDeviceDir, s_sAuthorized);
    // If deauthorising fails nothing more is written; otherwise the result is that of the second
    // write.
    if (!WriteAttribute(sPath, s_Deauthorize))
    {
        return false;
    }
    return WriteAttribute(sPath, s_Authorize);
}

int UsbSerialSysfs::TrailingNumber(const QString& sName)
{
    // Scans back over trailing digits, e.g. "ttyUSB12" stops at index 6 and gives 12. With no
    // trailing digits the tail is empty, toInt fails and -1 results; a tail too large for int also
    // gives -1.
    qsizetype nStart = sName.size();
    while (nStart > 0 && sName.at(nStart - 1).isDigit())
    {
        --nStart;
    }
    bool fOk = false;
    const int iNumber = sName.mid(nStart).toInt(&fOk);
    return fOk ? iNumber : -1;
}

} // namespace VRN
