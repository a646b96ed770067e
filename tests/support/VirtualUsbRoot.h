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
    VirtualUsbRoot();
    ~VirtualUsbRoot();
    VirtualUsbRoot(const VirtualUsbRoot&) = delete;
    VirtualUsbRoot& operator=(const VirtualUsbRoot&) = delete;

    bool IsValid() const;
    QString Path() const;
    QString SysPath(const QString& sRelative) const;
    QString DevPath(const QString& sRelative) const;
    // A port number no other device of this root has had: n of ttyUSBn.
    int TakePortNumber();

private:
    QTemporaryDir m_Dir;
    bool m_fHadPrevious;
    QByteArray m_PreviousRoot;
    int m_nNextPort = 0;
};

} // namespace VRN::Test
