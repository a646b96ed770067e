#pragma once

#include "tests/support/VirtualUsbDevice.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/Crc16SerialPeer.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QPointer>

namespace VRN::Test
{

// A CRC-16 serial device on a virtual USB port: the protocol is Crc16SerialPeer's, wired to the
// pty master of a VirtualUsbDevice. It answers its command line (the family classes fill the
// table), takes a firmware update the way the device does, then reboots into the version the host
// announced: by default it leaves the bus and comes back on a new port with the same serial
// number; KeepLink models a reboot behind the USB bridge, silent for a while on the same port.
// It can also misbehave: stay silent, answer late, corrupt replies, stop or leave mid-update.
class SerialDeviceEmulator : public QObject
{
    Q_OBJECT

public:
    enum class Reboot_e
    {
        Replug,
        KeepLink,
    };

    struct Config_t
    {
        QString sDescription;  // the USB description
        QString sUsbSerial;    // the USB serial number
        QString sSerialNumber; // what the command line reports
        QString sVersion;
    };

    static inline const QString s_sVersionCommand = QStringLiteral("vrn_packageVersion");
    static inline const QString s_sAccountReply = QStringLiteral("Login successful");

    SerialDeviceEmulator(VirtualUsbRoot& root, const Config_t& config, QObject* pParent = nullptr);
    ~SerialDeviceEmulator() override;

    Crc16SerialPeer& Peer();
    // Null while unplugged.
    VirtualUsbDevice* UsbDevice() const;
    QString ConnectorId() const;
    QString Version() const;
    // The images the next update must deliver, by package target; ids come from the family.
    void ExpectImages(const QMap<QString, QByteArray>& imagesByTarget);

    void SetSilent(bool fSilent);
    void SetReplyDelay(int nMilliseconds);
    void CorruptNextReplies(int nCount);
    // After the n-th image-data request: say nothing more, or leave the bus (and stay away).
    void StopAfterDataRequests(int nCount);
    void UnplugAfterDataRequests(int nCount);
    void SetReboot(Reboot_e mode, int nMilliseconds);
    // After the reboot the command line stays silent.
    void SetSilentAfterReboot(bool fSilent);
    void Unplug();

    // Nothing goes to the host now: silent, rebooting or unplugged.
    bool IsQuiet() const;
    int ReceivedCliCount() const;
    int Reboots() const;

    // Wire figures: bytes each way, and per image-data request the time from the request's last
    // byte leaving here to the first byte of the host's answer arriving (nanoseconds).
    quint64 BytesFromHost() const;
    quint64 BytesToHost() const;
    QList<qint64> Turnarounds() const;

Q_SIGNALS:
    void Rebooted();

protected:
    // Family tables: the image id of each package target, and the command-line replies.
    void SetImageIds(const QMap<QString, quint16>& idsByTarget);
    void SetCliReply(const QString& sCommand, const QString& sReply, bool fNeedsAccount = false);
    // Bytes the device sends on its own (not an answer of the peer); they may be corrupted too.
    void Send(QByteArray bytes);

private:
    void Plug();
    void OnMasterReadyRead();
    void OnPeerBytes(const QByteArray& bytes);
    void OnUpdateFinished(bool fSuccess);
    void Reboot();

    VirtualUsbRoot& m_Root;
    Config_t m_Config;
    Crc16SerialPeer m_Peer;
    QPointer<VirtualUsbDevice> m_pUsbDevice;
    QMap<QString, quint16> m_ImageIds;

    bool m_fSilent = false;
    bool m_fRebooting = false;
    int m_nReplyDelay = 0;
    int m_nCorruptReplies = 0;
    int m_nStopAfter = -1;
    int m_nUnplugAfter = -1;
    Reboot_e m_RebootMode = Reboot_e::Replug;
    int m_nRebootTime = 50;
    bool m_fSilentAfterReboot = false;
    int m_nReboots = 0;

    quint64 m_qwBytesFromHost = 0;
    quint64 m_qwBytesToHost = 0;
    QElapsedTimer m_Clock;
    int m_nTimedRequests = 0;
    qint64 m_nRequestSent = -1;
    QList<qint64> m_Turnarounds;
};

} // namespace VRN::Test
