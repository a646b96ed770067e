/*
 * Builds a fake USB serial device under a VirtualUsbRoot. CreatePty() opens a pty master wrapped
 * in PtyMaster. CreateSysfs() writes the device, interface and port folders with their attribute
 * files, then links the port and the tty node into the root. CreateAuthorizedPipe() puts a FIFO
 * watched by a socket notifier in place of the "authorized" attribute; each line "0" written to it
 * counts as a cycle request and emits CycleRequested(). Unplug() undoes whatever steps
 * construction reached, so the constructor calls it on failure and the destructor calls it again.
 */
#include "tests/support/VirtualUsbDevice.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRN::Test
{

namespace
{

const QString s_sUsbDevicesFolder = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1");
const QString s_sPortsFolder = QStringLiteral("bus/usb-serial/devices/");
const QString s_sPortPrefix = QStringLiteral("ttyUSB");
const QString s_sLatencyTimer = QStringLiteral("latency_timer");
const QByteArray s_DefaultLatencyTimer("16\n");
// Bus 1 for every device; the port number gives each device its place on it.
constexpr int s_iBusNumber = 1;

QString Child(const QString& sDir, const QString& sName)
{
    return sDir + QLatin1Char('/') + sName;
}

bool WriteFile(const QString& sPath, const QByteArray& content)
{
    QFile file(sPath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray Line(const QString& sText)
{
    return sText.toUtf8() + '\n';
}

QByteArray Hex16(uint16_t wValue)
{
    // Four lowercase hex digits and a newline: 0x403 becomes 0403 followed by a newline.
    return QByteArray::number(wValue, 16).rightJustified(4, '0') + '\n';
}

void CloseFd(int& iFd)
{
    if (iFd >= 0)
    {
        ::close(iFd);
        // Set to -1 so a later call, such as a second Unplug(), does nothing.
        iFd = -1;
    }
}

} // namespace

VirtualUsbDevice::VirtualUsbDevice(VirtualUsbRoot& root, const Config_t& config, QObject* pParent)
    : QObject(pParent)
    , m_Root(root)
    , m_Config(config)
    , m_iPortNumber(root.TakePortNumber())
    , m_sPortName(s_sPortPrefix + QString::number(m_iPortNumber))
{
    // Steps run in order and stop at the first failure; Unplug() then removes whatever the earlier
    // steps made.
    if (!root.IsValid() || !CreatePty() || !CreateSysfs())
    {
        qWarning("Virtual USB device %s could not be created: %s", qPrintable(m_sPortName), strerror(errno));
        Unplug();
        return;
    }
    m_fPlugged = true;
}

VirtualUsbDevice::~VirtualUsbDevice()
{
    Unplug();
}

bool VirtualUsbDevice::IsPlugged() const
{
    return m_fPlugged;
}

const VirtualUsbDevice::Config_t& VirtualUsbDevice::Config() const
{
    return m_Config;
}

QString VirtualUsbDevice::PortName() const
{
    return m_sPortName;
}

int VirtualUsbDevice::PortNumber() const
{
    return m_iPortNumber;
}

QString VirtualUsbDevice::NodePath() const
{
    return m_Root.DevPath(m_sPortName);
}

PtyMaster* VirtualUsbDevice::Master() const
{
    return m_pMaster;
}

bool VirtualUsbDevice::Termios(PtyTermios::Settings_t& settings) const
{
    // A pty's master answers with its slave's line settings, so they can be read whoever holds
    // the port, exclusively too, as a host in another process does.
    return m_pMaster != nullptr && PtyTermios::Read(m_pMaster->Fd(), settings);
}

int VirtualUsbDevice::LatencyTimer() const
{
    QFile file(Child(m_sPortDir, s_sLatencyTimer));
    if (!file.open(QIODevice::ReadOnly))
    {
        return -1;
    }
    bool fOk = false;
    // Trims the newline, so 16 followed by a newline reads as 16; a missing file or non-numeric
    // content gives -1.
    const int iValue = file.readAll().trimmed().toInt(&fOk);
    return fOk ? iValue : -1;
}

int VirtualUsbDevice::CycleRequests() const
{
    return m_nCycleRequests;
}

void VirtualUsbDevice::Unplug()
{
    if (m_Root.IsValid())
    {
        // Links go first, the reverse of CreateSysfs(), so the port leaves a scan before its
        // folders do.
        QFile::remove(m_Root.SysPath(s_sPortsFolder + m_sPortName));
        QFile::remove(NodePath());
    }
    // Empty when construction failed before CreateSysfs() set it.
    if (!m_sDeviceDir.isEmpty())
    {
        QDir(m_sDeviceDir).removeRecursively();
    }
    // Deleting the master closes its descriptor and hangs up the host side; the slave descriptor
    // and the FIFO go next.
    delete m_pMaster;
    m_pMaster = nullptr;
    CloseFd(m_iSlaveFd);
    delete m_pAuthorizedNotifier;
    m_pAuthorizedNotifier = nullptr;
    CloseFd(m_iAuthorizedReadFd);
    CloseFd(m_iAuthorizedWriteFd);
    m_fPlugged = false;
}

bool VirtualUsbDevice::CreatePty()
{
    // Non-blocking, as PtyMaster requires; O_NOCTTY keeps the pty from becoming this process's
    // controlling terminal.
    const int iMasterFd = ::open("/dev/ptmx", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (iMasterFd < 0)
    {
        return false;
    }
    // PtyMaster owns the descriptor from here on, so a failure below needs no separate close.
    m_pMaster = new PtyMaster(iMasterFd, this);
    char szSlave[128] = {};
    if (grantpt(iMasterFd) != 0 || unlockpt(iMasterFd) != 0 || ptsname_r(iMasterFd, szSlave, sizeof(szSlave)) != 0)
    {
        return false;
    }
    m_sSlavePath = QFile::decodeName(szSlave);
    // The device opens the slave itself so echo can be switched off before any host opens the
    // port.
    m_iSlaveFd = ::open(szSlave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_iSlaveFd < 0 || !PtyTermios::DisableEcho(m_iSlaveFd))
    {
        return false;
    }
    // The line settings stay with the pty while its master is open.
    if (m_Root.Host() == VirtualUsbRoot::Host_e::OtherProcess)
    {
        CloseFd(m_iSlaveFd);
    }
    return true;
}

bool VirtualUsbDevice::CreateSysfs()
{
    // For port number 0 this gives 1-1, so the folders are usb1/1-1/1-1:1.0/ttyUSB0, and devnum
    // below is 2.
    const QString sUsbPath = QStringLiteral("%1-%2").arg(s_iBusNumber).arg(m_iPortNumber + 1);
    m_sDeviceDir = m_Root.SysPath(Child(s_sUsbDevicesFolder, sUsbPath));
    const QString sInterfaceDir = Child(m_sDeviceDir, sUsbPath + QStringLiteral(":1.0"));
    m_sPortDir = Child(sInterfaceDir, m_sPortName);
    // mkpath also makes the device and interface folders above the port folder.
    if (!QDir().mkpath(m_sPortDir))
    {
        return false;
    }
    // && stops at the first failed write and leaves the rest unwritten; Unplug() removes the
    // partial tree.
    bool fOk = WriteFile(Child(m_sDeviceDir, QStringLiteral("idVendor")), Hex16(m_Config.wVendorId)) &&
               WriteFile(Child(m_sDeviceDir, QStringLiteral("idProduct")), Hex16(m_Config.wProductId)) &&
               WriteFile(Child(m_sDeviceDir, QStringLiteral("product")), Line(m_Config.sDescription)) &&
               WriteFile(Child(m_sDeviceDir, QStringLiteral("busnum")), Line(QString::number(s_iBusNumber))) &&
               WriteFile(Child(m_sDeviceDir, QStringLiteral("devnum")), Line(QString::number(m_iPortNumber + 2))) &&
               WriteFile(Child(sInterfaceDir, QStringLiteral("bInterfaceNumber")), QByteArray("00\n")) &&
               CreateAuthorizedPipe(Child(m_sDeviceDir, QStringLiteral("authorized")));
    if (fOk && !m_Config.sSerialNumber.isEmpty())
    {
        fOk = WriteFile(Child(m_sDeviceDir, QStringLiteral("serial")), Line(m_Config.sSerialNumber));
    }
    if (fOk && m_Config.fLatencyTimer)
    {
        fOk = WriteFile(Child(m_sPortDir, s_sLatencyTimer), s_DefaultLatencyTimer);
    }
    // Linked last, so a scan never sees a half-made device.
    return fOk && QFile::link(m_sSlavePath, NodePath()) &&
           QFile::link(m_sPortDir, m_Root.SysPath(s_sPortsFolder + m_sPortName));
}

bool VirtualUsbDevice::CreateAuthorizedPipe(const QString& sPath)
{
    // A FIFO in place of the attribute, so each write of the host is seen here. The device holds
    // a writer itself, so the pipe never reads end of file between the host's writes.
    const QByteArray path = QFile::encodeName(sPath);
    // mkfifo fails if anything already exists at the path.
    if (mkfifo(path.constData(), 0600) != 0)
    {
        return false;
    }
    // Read end first: a non-blocking open for reading succeeds without a writer, while a
    // non-blocking open for writing fails with ENXIO until a reader exists.
    m_iAuthorizedReadFd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_iAuthorizedWriteFd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_iAuthorizedReadFd < 0 || m_iAuthorizedWriteFd < 0)
    {
        return false;
    }
    m_pAuthorizedNotifier = new QSocketNotifier(m_iAuthorizedReadFd, QSocketNotifier::Read, this);
    connect(m_pAuthorizedNotifier, &QSocketNotifier::activated, this, &VirtualUsbDevice::OnAuthorizedWritten);
    return true;
}

void VirtualUsbDevice::OnAuthorizedWritten()
{
    char buffer[256];
    ssize_t nRead = 0;
    // Drains the FIFO; because the device holds a writer, an empty FIFO makes read fail with
    // EAGAIN instead of returning 0.
    while ((nRead = ::read(m_iAuthorizedReadFd, buffer, sizeof(buffer))) > 0)
    {
        m_AuthorizedInput.append(buffer, nRead);
    }
    qsizetype nEnd = 0;
    // Only whole lines count; a partial line stays in m_AuthorizedInput until its newline arrives.
    while ((nEnd = m_AuthorizedInput.indexOf('\n')) >= 0)
    {
        const QByteArray value = m_AuthorizedInput.left(nEnd).trimmed();
        m_AuthorizedInput.remove(0, nEnd + 1);
        // Only "0" asks for a cycle; other values such as "1" are consumed without effect.
        if (value == "0")
        {
            ++m_nCycleRequests;
            emit CycleRequested();
        }
    }
}

} // namespace VRN::Test
