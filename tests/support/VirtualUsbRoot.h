#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace VRN::Test
{

// A temporary fake root for USB devices (DIR/sys, DIR/dev) that the USB layer uses while this
// object lives: it sets VRN_USB_ROOT and restores the previous value when it goes. One at a time
// per process; create the VirtualUsbDevice objects after it and let them go before it.
class VirtualUsbRoot
{
public:
    // Where the host that opens the ports runs. A program in another process finds a port held
    // open by any process but itself busy, so the devices of such a root keep no tty of their own
    // open while the host has none.
    enum class Host_e
    {
        ThisProcess,
        OtherProcess,
    };

    explicit VirtualUsbRoot(Host_e host = Host_e::ThisProcess);
    ~VirtualUsbRoot();
    VirtualUsbRoot(const VirtualUsbRoot&) = delete;
    VirtualUsbRoot& operator=(const VirtualUsbRoot&) = delete;

    bool IsValid() const;
    Host_e Host() const;
    QString Path() const;
    QString SysPath(const QString& sRelative) const;
    QString DevPath(const QString& sRelative) const;
    // A port number no other device of this root has had: n of ttyUSBn.
    int TakePortNumber();

private:
    QTemporaryDir m_Dir;
    Host_e m_Host;
    bool m_fHadPrevious;
    QByteArray m_PreviousRoot;
    int m_nNextPort = 0;
};

} // namespace VRN::Test
