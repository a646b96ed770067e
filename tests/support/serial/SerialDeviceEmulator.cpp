/*
 * Puts a Crc16SerialPeer on a VirtualUsbDevice. Bytes the host writes are read from the device's
 * master end on readyRead and fed to the peer. The peer's output passes the fault switches
 * (silence, stop or unplug after a number of data requests, delay, corruption) before it is
 * written back. Bytes are counted both ways, and the host's turnaround is timed after each new
 * data request. A successful update makes the emulator adopt the connect request's version and
 * reboot, staying quiet meanwhile and, in Replug mode, returning as a new USB device.
 */
#include "tests/support/serial/SerialDeviceEmulator.h"

#include "devices/serial/SerialCliSettings.h"

#include <QTimer>

namespace VRN::Test
{

SerialDeviceEmulator::SerialDeviceEmulator(VirtualUsbRoot& root, const Config_t& config, QObject* pParent)
    : QObject(pParent), m_Root(root), m_Config(config), m_Peer(this)
{
    m_Clock.start();
    m_Peer.SetAccountArgument(SerialCliSettings::GetAccountArgument());
    m_Peer.SetAccountReply(s_sAccountReply);
    // The version command needs no account; OnUpdateFinished replaces this reply with the updated
    // version.
    SetCliReply(s_sVersionCommand, m_Config.sVersion);
    connect(&m_Peer, &Crc16SerialPeer::BytesToHost, this, &SerialDeviceEmulator::OnPeerBytes);
    connect(&m_Peer, &Crc16SerialPeer::UpdateFinished, this, &SerialDeviceEmulator::OnUpdateFinished);
    // Plugging comes last, after the peer's signals are connected.
    Plug();
}

SerialDeviceEmulator::~SerialDeviceEmulator()
{
    delete m_pUsbDevice.data();
}

Crc16SerialPeer& SerialDeviceEmulator::Peer()
{
    return m_Peer;
}

VirtualUsbDevice* SerialDeviceEmulator::UsbDevice() const
{
    // Returns null both when no device exists and when the current one is unplugged, so reading
    // and sending both stop on unplug.
    return m_pUsbDevice && m_pUsbDevice->IsPlugged() ? m_pUsbDevice.data() : nullptr;
}

QString SerialDeviceEmulator::ConnectorId() const
{
    return m_Config.sDescription + QStringLiteral("::") + m_Config.sUsbSerial;
}

QString SerialDeviceEmulator::Version() const
{
    return m_Config.sVersion;
}

void SerialDeviceEmulator::ExpectImages(const QMap<QString, QByteArray>& imagesByTarget)
{
    QMap<quint16, QByteArray> byId;
    for (auto it = imagesByTarget.cbegin(); it != imagesByTarget.cend(); ++it)
    {
        // Targets map to image ids through SetImageIds, and a target without an id gets id 0. The
        // id-keyed map puts images in ascending id order; e.g. for the LM60, codec, main and radio
        // are asked for as main 2, radio 4, codec 6.
        byId.insert(m_ImageIds.value(it.key()), it.value());
    }
    QList<Crc16SerialPeer::Image_t> images;
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
    {
        images.append({it.key(), it.value()});
    }
    m_Peer.SetUpdateImages(images);
}

void SerialDeviceEmulator::SetSilent(bool fSilent)
{
    m_fSilent = fSilent;
}

void SerialDeviceEmulator::SetReplyDelay(int nMilliseconds)
{
    m_nReplyDelay = nMilliseconds;
}

void SerialDeviceEmulator::CorruptNextReplies(int nCount)
{
    m_nCorruptReplies = nCount;
}

void SerialDeviceEmulator::StopAfterDataRequests(int nCount)
{
    m_nStopAfter = nCount;
}

void SerialDeviceEmulator::UnplugAfterDataRequests(int nCount)
{
    m_nUnplugAfter = nCount;
}

void SerialDeviceEmulator::SetReboot(Reboot_e mode, int nMilliseconds)
{
    m_RebootMode = mode;
    m_nRebootTime = nMilliseconds;
}

void SerialDeviceEmulator::SetSilentAfterReboot(bool fSilent)
{
    m_fSilentAfterReboot = fSilent;
}

void SerialDeviceEmulator::Unplug()
{
    if (m_pUsbDevice)
    {
        m_pUsbDevice->Unplug();
    }
}

bool SerialDeviceEmulator::IsQuiet() const
{
    return m_fSilent || m_fRebooting || UsbDevice() == nullptr;
}

int SerialDeviceEmulator::ReceivedCliCount() const
{
    return m_Peer.GetReceivedCliTexts().size();
}

int SerialDeviceEmulator::Reboots() const
{
    return m_nReboots;
}

quint64 SerialDeviceEmulator::BytesFromHost() const
{
    return m_qwBytesFromHost;
}

quint64 SerialDeviceEmulator::BytesToHost() const
{
    return m_qwBytesToHost;
}

QList<qint64> SerialDeviceEmulator::Turnarounds() const
{
    return m_Turnarounds;
}

void SerialDeviceEmulator::SetImageIds(const QMap<QString, quint16>& idsByTarget)
{
    m_ImageIds = idsByTarget;
}

void SerialDeviceEmulator::SetCliReply(const QString& sCommand, const QString& sReply, bool fNeedsAccount)
{
    m_Peer.SetCliReplies(sCommand, {sReply}, fNeedsAccount);
}

void SerialDeviceEmulator::Plug()
{
    if (m_pUsbDevice)
    {
        // A replug replaces the previous device, which is deleted later; the new one has the same
        // description and USB serial.
        m_pUsbDevice->deleteLater();
    }
    m_pUsbDevice = new VirtualUsbDevice(m_Root, {m_Config.sDescription, m_Config.sUsbSerial}, this);
    connect(m_pUsbDevice->Master(), &QIODevice::readyRead, this, &SerialDeviceEmulator::OnMasterReadyRead);
}

void SerialDeviceEmulator::OnMasterReadyRead()
{
    VirtualUsbDevice* pDevice = UsbDevice();
    if (pDevice == nullptr)
    {
        return;
    }
    if (m_nRequestSent >= 0)
    {
        // The turnaround is the time in nanoseconds from writing the reply to a new data request
        // to the host's next bytes.
        m_Turnarounds.append(m_Clock.nsecsElapsed() - m_nRequestSent);
        m_nRequestSent = -1;
    }
    const QByteArray bytes = pDevice->Master()->readAll();
    m_qwBytesFromHost += static_cast<quint64>(bytes.size());
    // Bytes are counted even while silent or rebooting, then dropped before they reach the peer.
    if (m_fSilent || m_fRebooting)
    {
        return;
    }
    m_Peer.OnHostBytes(bytes);
}

void SerialDeviceEmulator::OnPeerBytes(const QByteArray& bytes)
{
    // The peer counts a data request before emitting it, so a limit of n drops the nth request
    // itself. With 3, the host sees two data requests.
    const int nRequests = m_Peer.GetDataRequestCount();
    if (m_nUnplugAfter >= 0 && nRequests >= m_nUnplugAfter)
    {
        // Not from inside the master's own signal.
        QTimer::singleShot(0, this, &SerialDeviceEmulator::Unplug);
        // The unplug happens once, and the silence drops anything the peer emits before the unplug
        // runs.
        m_nUnplugAfter = -1;
        m_fSilent = true;
        return;
    }
    if (m_nStopAfter >= 0 && nRequests >= m_nStopAfter)
    {
        // This silence lasts until a reboot resets m_fSilent.
        m_fSilent = true;
    }
    if (m_fSilent)
    {
        return;
    }
    // Only the reply to a new data request starts a turnaround; a delayed reply is never timed.
    const bool fNewRequest = nRequests > m_nTimedRequests;
    m_nTimedRequests = nRequests;
    if (m_nReplyDelay > 0)
    {
        QTimer::singleShot(m_nReplyDelay, this, [this, bytes] { Send(bytes); });
        return;
    }
    Send(bytes);
    if (fNewRequest)
    {
        m_nRequestSent = m_Clock.nsecsElapsed();
    }
}

void SerialDeviceEmulator::Send(QByteArray bytes)
{
    VirtualUsbDevice* pDevice = UsbDevice();
    if (pDevice == nullptr)
    {
        return;
    }
    if (m_nCorruptReplies > 0 && !bytes.isEmpty())
    {
        --m_nCorruptReplies;
        // Flips bits in the last byte of the write. Each corrupted write uses up one of the count,
        // even when it holds several packets.
        bytes[bytes.size() - 1] = static_cast<char>(bytes.at(bytes.size() - 1) ^ 0x5A);
    }
    m_qwBytesToHost += static_cast<quint64>(bytes.size());
    pDevice->Master()->write(bytes);
}

void SerialDeviceEmulator::OnUpdateFinished(bool fSuccess)
{
    if (!fSuccess)
    {
        return;
    }
    // The device takes the version named by the host's connect request, and its version reply
    // reports that version from now on.
    m_Config.sVersion = m_Peer.GetConnectVersion();
    SetCliReply(s_sVersionCommand, m_Config.sVersion);
    // While m_fRebooting is set, OnMasterReadyRead drops host bytes and IsQuiet reports true.
    m_fRebooting = true;
    // Not from inside the master's own signal.
    QTimer::singleShot(0, this, &SerialDeviceEmulator::Reboot);
}

void SerialDeviceEmulator::Reboot()
{
    if (m_RebootMode == Reboot_e::Replug)
    {
        Unplug();
    }
    // After the reboot time the device is back, as a new USB device in Replug mode. It stays
    // silent only if SetSilentAfterReboot asked for it, which also ends any earlier silence.
    QTimer::singleShot(m_nRebootTime, this, [this] {
        if (m_RebootMode == Reboot_e::Replug)
        {
            Plug();
        }
        m_fRebooting = false;
        m_fSilent = m_fSilentAfterReboot;
        ++m_nReboots;
        Q_EMIT Rebooted();
    });
}

} // namespace VRN::Test
