#pragma once

#include "tests/support/PtyMaster.h"
#include "tests/support/PtyTermios.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QObject>
#include <QString>

#include <cstdint>

class QSocketNotifier;

namespace VRN::Test
{

// A USB serial device plugged into a VirtualUsbRoot: the sysfs entries a kernel serial driver
// makes (port folder with "latency_timer", interface folder, device folder with "idVendor",
// "idProduct", "product", "serial", "busnum", "devnum", "authorized"), linked from
// bus/usb-serial/devices/ttyUSBn, and dev/ttyUSBn linked to a pseudo-terminal whose master is
// Master(). With an FTDI vendor id the USB layer lists and opens it; with another vendor id it is
// an ordinary USB serial port that only serial-port code sees (through NodePath()).
//
// The device keeps a descriptor of the pty's host side open itself, so the master never reads
// end of file while the host has the port closed. Unplug (or destruction) removes the entries
// and closes the master, which hangs the host side up.
class VirtualUsbDevice : public QObject
{
    Q_OBJECT

public:
    static constexpr uint16_t s_wFtdiVendorId = 0x0403;
    static constexpr uint16_t s_wFt232rProductId = 0x6001;

    struct Config_t
    {
        QString sDescription;
        // Empty: the device has no serial string (no "serial" attribute).
        QString sSerialNumber;
        uint16_t wVendorId = s_wFtdiVendorId;
        uint16_t wProductId = s_wFt232rProductId;
        // False: the port has no "latency_timer" attribute, so the timer cannot be set.
        bool fLatencyTimer = true;
    };

    VirtualUsbDevice(VirtualUsbRoot& root, const Config_t& config, QObject* pParent = nullptr);
    ~VirtualUsbDevice() override;

    bool IsPlugged() const;
    const Config_t& Config() const;
    // "ttyUSBn".
    QString PortName() const;
    int PortNumber() const;
    // The tty node as the host opens it: DIR/dev/ttyUSBn.
    QString NodePath() const;
    // Null once unplugged.
    PtyMaster* Master() const;
    // The host side's line settings as applied now; false once unplugged.
    bool Termios(PtyTermios::Settings_t& settings) const;
    // The "latency_timer" value; -1 without the attribute.
    int LatencyTimer() const;
    // How often the host asked to cycle (de-authorise) the device. The device itself stays
    // plugged; a test that wants the re-enumeration unplugs it and plugs a new one on CycleRequested.
    int CycleRequests() const;

    void Unplug();

Q_SIGNALS:
    void CycleRequested();

private:
    bool CreatePty();
    bool CreateSysfs();
    bool CreateAuthorizedPipe(const QString& sPath);
    void OnAuthorizedWritten();

    VirtualUsbRoot& m_Root;
    Config_t m_Config;
    int m_iPortNumber;
    QString m_sPortName;
    QString m_sDeviceDir;
    QString m_sPortDir;
    QString m_sSlavePath;
    bool m_fPlugged = false;
    PtyMaster* m_pMaster = nullptr;
    int m_iSlaveFd = -1;
    int m_iAuthorizedReadFd = -1;
    int m_iAuthorizedWriteFd = -1;
    QSocketNotifier* m_pAuthorizedNotifier = nullptr;
    QByteArray m_AuthorizedInput;
    int m_nCycleRequests = 0;
};

} // namespace VRN::Test
