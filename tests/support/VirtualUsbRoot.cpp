/*
 * Builds a temporary directory holding empty sys/bus/usb-serial/devices and dev folders and points
 * the UsbRootPaths root variable at it while the object lives. The earlier value and whether it
 * was set at all are captured in the initializer list, before the constructor overwrites them, so
 * the destructor can put that value back or unset the variable. The path helpers join names under
 * the temporary directory.
 */
#include "tests/support/VirtualUsbRoot.h"

#include "platform/ftd2xx/UsbRootPaths.h"

#include <QDir>

namespace VRN::Test
{

namespace
{

const QString s_sPortsFolder = QStringLiteral("sys/bus/usb-serial/devices");
const QString s_sDevFolder = QStringLiteral("dev");

} // namespace

VirtualUsbRoot::VirtualUsbRoot(Host_e host)
    : m_Host(host)
    , m_fHadPrevious(qEnvironmentVariableIsSet(UsbRootPaths::s_szRootVariable))
    , m_PreviousRoot(qgetenv(UsbRootPaths::s_szRootVariable))
{
    // If the temporary directory could not be made, nothing is created and the environment is left
    // unchanged; the destructor then writes back the state that is already there.
    if (!m_Dir.isValid())
    {
        return;
    }
    const QDir root(m_Dir.path());
    root.mkpath(s_sPortsFolder);
    root.mkpath(s_sDevFolder);
    qputenv(UsbRootPaths::s_szRootVariable, QFile::encodeName(m_Dir.path()));
}

VirtualUsbRoot::~VirtualUsbRoot()
{
    if (m_fHadPrevious)
    {
        qputenv(UsbRootPaths::s_szRootVariable, m_PreviousRoot);
    }
    else
    {
        qunsetenv(UsbRootPaths::s_szRootVariable);
    }
}

bool VirtualUsbRoot::IsValid() const
{
    return m_Dir.isValid();
}

VirtualUsbRoot::Host_e VirtualUsbRoot::Host() const
{
    return m_Host;
}

QString VirtualUsbRoot::Path() const
{
    return m_Dir.path();
}

QString VirtualUsbRoot::SysPath(const QString& sRelative) const
{
    return m_Dir.filePath(QStringLiteral("sys/") + sRelative);
}

QString VirtualUsbRoot::DevPath(const QString& sRelative) const
{
    return m_Dir.filePath(s_sDevFolder + QLatin1Char('/') + sRelative);
}

int VirtualUsbRoot::TakePortNumber()
{
    // Post-increment, so the first call returns 0, the next 1, and so on.
    return m_nNextPort++;
}

} // namespace VRN::Test
