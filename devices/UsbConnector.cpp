/*
 * Opens a USB serial device named by its "serialNumber" attribute, first through the FT_ driver
 * calls and, when that fails, through a QSerialPort found by the same serial number among ports
 * whose vendor id is not s_wFtdiVendorId. The connector then holds either a device handle or a
 * serial port, and Read, Write, IsConnected and SetBaudRate each act on whichever one is held.
 * Incoming bytes raise IncomingData, from a Windows event that the driver signals on received
 * characters or from the port's readyRead. Write loops until the driver or port has taken all
 * bytes and treats a run of rounds without progress as a stall that reports Disconnected.
 */
#include "devices/UsbConnector.h"

#include "core/Utils.h"
#include "devices/SerialPortLister.h"
#include "platform/RxEventApi.h"

#include <QSerialPort>

#include <algorithm>
#include <iterator>
#include <limits>

namespace
{

// Passed as both the receive and the transmit USB transfer size.
constexpr uint32_t s_dwTransferSize = 4096;
// Read and write time-out of the driver calls, in milliseconds; a read that times out returns
// fewer bytes, which Read handles.
constexpr uint32_t s_dwLinkTimeout = 25;
// The latency timer tried first; the fallback value is tried only when the device refuses it.
constexpr uint8_t s_byLatencyTimer = 1;
constexpr uint8_t s_byFallbackLatencyTimer = 2;
// Value of the port number until FT_GetComPortNumber fills it.
constexpr int32_t s_lNoComPort = -1;
// The driver's read and write calls take a 32-bit count, so one round moves at most this many
// bytes and a larger buffer takes further rounds.
constexpr qint64 s_nMaxCallSize = std::numeric_limits<uint32_t>::max();

// Indexed by FT_STATUS value, from FT_OK at index 0 upward.
const char* const s_szStatusNames[] = {
    "FT_OK",
    "FT_INVALID_HANDLE",
    "FT_DEVICE_NOT_FOUND",
    "FT_DEVICE_NOT_OPENED",
    "FT_IO_ERROR",
    "FT_INSUFFICIENT_RESOURCES",
    "FT_INVALID_PARAMETER",
    "FT_INVALID_BAUD_RATE",
    "FT_DEVICE_NOT_OPENED_FOR_ERASE",
    "FT_DEVICE_NOT_OPENED_FOR_WRITE",
    "FT_FAILED_TO_WRITE_DEVICE",
    "FT_EEPROM_READ_FAILED",
    "FT_EEPROM_WRITE_FAILED",
    "FT_EEPROM_ERASE_FAILED",
    "FT_EEPROM_NOT_PRESENT",
    "FT_EEPROM_NOT_PROGRAMMED",
    "FT_INVALID_ARGS",
    "FT_NOT_SUPPORTED",
    "FT_OTHER_ERROR",
    "FT_DEVICE_LIST_NOT_READY",
};

QString FtStatusToString(FT_STATUS status)
{
    // Status 4 maps to "FT_IO_ERROR"; a status past the table, such as 25, prints as "FT_STATUS
    // 25".
    if (status < std::size(s_szStatusNames))
    {
        return QString::fromLatin1(s_szStatusNames[status]);
    }
    return QStringLiteral("FT_STATUS %1").arg(status);
}

// The notifier and the serial port may be released from inside their own signals (a receiver of
// IncomingData that closes the connector), so they are deleted from the event loop.
template <typename Object_t>
QSharedPointer<Object_t> MakeDeferredDeleted(Object_t* pObject)
{
    // deleteLater is the deleter, so dropping the last pointer only schedules the deletion.
    return QSharedPointer<Object_t>(pObject, &QObject::deleteLater);
}

} // namespace

namespace VRN
{

UsbConnector::UsbConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(Attributes::Item::Protocol::sUsb), sId)
{
    // Qualified so this class's version runs; no further override is reached from a constructor
    // anyway.
    UsbConnector::BuildDefaultAttributes();
}

UsbConnector::UsbConnector(const Connector::Ptr_t& pOther) : Connector(pOther->GetAttributes())
{
    // Shares the other connector's attributes but neither its handle nor its port; nothing is
    // opened here.
    WarnIfInUse(pOther);
}

UsbConnector::~UsbConnector()
{
    // Qualified for the same reason as in the constructor; releases whichever link is held.
    UsbConnector::Close();
}

bool UsbConnector::Init()
{
    // Attributes of another protocol make Init fail without trying to open.
    if (!HasProtocol(Attributes::Item::Protocol::sUsb))
    {
        return false;
    }
    return Open();
}

bool UsbConnector::Open()
{
    if (IsConnected())
    {
        Utils::LogWarning({s_sFailedAlreadyOpen, GetId()});
        // An already connected link counts as success, with a warning.
        return true;
    }
    // A link that is held but dead (a port that reported a resource error, a device that left)
    // goes first, so the connector never holds two links at once.
    Close();

    const uint32_t dwBaudRate = GetBaudRate();
    const QString sSerialNumber = GetValue(Attributes::Item::sSerialNumber).toString();
    const QByteArray serialNumber = sSerialNumber.toLatin1();
    FT_HANDLE hDevice = nullptr;
    // FT_OpenEx takes a C string, hence the Latin-1 copy of the serial number.
    const FT_STATUS status = FT_OpenEx(serialNumber.constData(), FT_OPEN_BY_SERIAL_NUMBER, &hDevice);
    if (status == FT_OK)
    {
        return OpenFtdi(hDevice, dwBaudRate);
    }
    // FT_DEVICE_NOT_FOUND is the usual result for a device the driver does not serve, so only
    // other failures are logged before the serial fallback.
    if (status != FT_DEVICE_NOT_FOUND)
    {
        Utils::LogWarning({s_sFailedToOpen, GetId(), FtStatusToString(status)});
    }
    // The fallback also runs after other driver failures, so a device the driver refused may still
    // open as a serial port.
    return OpenSerialFallback(sSerialNumber, dwBaudRate);
}

bool UsbConnector::OpenFtdi(FT_HANDLE hDevice, uint32_t dwBaudRate)
{
    int32_t lPort = s_lNoComPort;
    if (!ConfigureFtdi(hDevice, dwBaudRate, lPort))
    {
        // m_hDevice is not set yet, so Close would not release this handle; it is closed here.
        FT_Close(hDevice);
        return false;
    }
    SetValues({{Attributes::Item::sPort, lPort}});

    // Auto-reset (bManualReset false) and created signalled (bInitialState true).
    const HANDLE hEvent = CreateEventW(nullptr, false, true, nullptr);
    const FT_STATUS status = FT_SetEventNotification(hDevice, FT_EVENT_RXCHAR, hEvent);
    // Both are checked: a failed CreateEventW is caught even if the driver accepted the null
    // event.
    if (status != FT_OK || hEvent == nullptr)
    {
        Utils::LogWarning({s_sFailedToSetNotification, GetId(), FtStatusToString(status)});
        FT_Close(hDevice);
        if (hEvent != nullptr)
        {
            CloseHandle(hEvent);
        }
        return false;
    }
    // The handle is stored only once configuration and notification succeeded, so Close and
    // IsConnected never see a half-opened link.
    m_hDevice = hDevice;
    // The event starts signalled: one IncomingData follows every open, whether or not bytes wait.
    m_pNotifier = MakeDeferredDeleted(new QWinEventNotifier(hEvent, this));
    connect(m_pNotifier.data(), &QWinEventNotifier::activated, this, &Connector::IncomingData);
    m_pNotifier->setEnabled(true);
    return true;
}

bool UsbConnector::ConfigureFtdi(FT_HANDLE hDevice, uint32_t dwBaudRate, int32_t& lPort) const
{
    // Each step runs only if the previous one returned FT_OK; the first failing status is logged
    // and ends the configuration, while a refused latency timer only warns.
    FT_STATUS status = FT_SetUSBParameters(hDevice, s_dwTransferSize, s_dwTransferSize);
    if (status == FT_OK)
    {
        status = FT_SetTimeouts(hDevice, s_dwLinkTimeout, s_dwLinkTimeout);
    }
    if (status == FT_OK)
    {
        SetLatencyTimer(hDevice);
        status = FT_SetFlowControl(hDevice, FT_FLOW_NONE, 0, 0);
    }
    if (status == FT_OK)
    {
        status = FT_SetBaudRate(hDevice, dwBaudRate);
    }
    if (status == FT_OK)
    {
        status = FT_SetDataCharacteristics(hDevice, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE);
    }
    if (status == FT_OK)
    {
        status = FT_GetComPortNumber(hDevice, &lPort);
    }
    if (status != FT_OK)
    {
        Utils::LogWarning({s_sFailedToOpen, GetId(), FtStatusToString(status)});
        return false;
    }
    return true;
}

void UsbConnector::SetLatencyTimer(FT_HANDLE hDevice) const
{
    // The fallback value is tried only when the first is refused; if both are refused the open
    // still goes on.
    if (FT_SetLatencyTimer(hDevice, s_byLatencyTimer) == FT_OK ||
        FT_SetLatencyTimer(hDevice, s_byFallbackLatencyTimer) == FT_OK)
    {
        return;
    }
    Utils::LogWarning({s_sFailedToSetLatencyTimer, GetId()});
}

bool UsbConnector::OpenSerialFallback(const QString& sSerialNumber, uint32_t dwBaudRate)
{
    // FTDI ports belong to the driver above; a port without a serial number could be any device.
    const QList<SerialPortLister::Port_t> ports = SerialPortLister::AvailablePorts();
    // Ports with the vendor id s_wFtdiVendorId and ports with an empty serial number never match,
    // even when the requested serial number is empty.
    const auto it = std::find_if(ports.cbegin(), ports.cend(), [&](const SerialPortLister::Port_t& port) {
        const bool fFtdi = port.fHasVendorId && port.wVendorId == s_wFtdiVendorId;
        return !fFtdi && !port.sSerialNumber.isEmpty() && port.sSerialNumber == sSerialNumber;
    });
    if (it == ports.cend())
    {
        // No matching port: the warning names the serial number and the open fails.
        Utils::LogWarning({s_sFailedToFind, sSerialNumber});
        return false;
    }

    m_pSerialPort = MakeDeferredDeleted(new QSerialPort(this));
    m_pSerialPort->setPortName(it->sPortName);
    m_pSerialPort->setBaudRate(static_cast<qint32>(dwBaudRate), QSerialPort::AllDirections);
    m_pSerialPort->setDataBits(QSerialPort::Data8);
    m_pSerialPort->setParity(QSerialPort::NoParity);
    m_pSerialPort->setStopBits(QSerialPort::OneStop);
    m_pSerialPort->setFlowControl(QSerialPort::NoFlowControl);
    // Settings are applied before open, so the port opens with them.
    if (!m_pSerialPort->open(QIODevice::ReadWrite))
    {
        Utils::LogWarning({s_sFailedToOpen, GetId(), m_pSerialPort->errorString()});
        return false;
    }
    // Each readyRead of the port raises IncomingData directly.
    connect(m_pSerialPort.data(), &QSerialPort::readyRead, this, &Connector::IncomingData);
    return true;
}

void UsbConnector::Close()
{
    if (m_hDevice != nullptr)
    {
        // A failed FT_Close is only logged; the handle is cleared anyway so it is never closed
        // twice.
        const FT_STATUS status = FT_Close(m_hDevice);
        if (status != FT_OK)
        {
            Utils::LogWarning({s_sFailedToClose, GetId(), FtStatusToString(status)});
        }
        m_hDevice = nullptr;
    }
    // Both helpers run on every Close and return at once when there is nothing to release.
    ReleaseNotifier();
    ReleaseSerialPort();
}

void UsbConnector::ReleaseNotifier()
{
    if (!m_pNotifier)
    {
        return;
    }
    // The event handle is taken before the notifier is dropped so that it can still be closed
    // here.
    const HANDLE hEvent = m_pNotifier->handle();
    m_pNotifier->setEnabled(false);
    // Disconnected first, so a notifier waiting for deferred deletion raises no further
    // IncomingData.
    m_pNotifier->disconnect();
    m_pNotifier.reset();
    CloseHandle(hEvent);
}

void UsbConnector::ReleaseSerialPort()
{
    if (!m_pSerialPort)
    {
        return;
    }
    // Same reason as for the notifier: no readyRead from a port waiting for deletion.
    m_pSerialPort->disconnect();
    m_pSerialPort->close();
    m_pSerialPort.reset();
}

bool UsbConnector::IsConnected() const
{
    if (m_hDevice != nullptr)
    {
        uint32_t dwRxBytes = 0;
        uint32_t dwTxBytes = 0;
        uint32_t dwEventStatus = 0;
        // A handle whose device has left makes FT_GetStatus fail, so IsConnected turns false while
        // the handle is still held.
        return FT_GetStatus(m_hDevice, &dwRxBytes, &dwTxBytes, &dwEventStatus) == FT_OK;
    }
    // QSerialPort reports a removed device as ResourceError, so such a port counts as disconnected
    // while still open.
    return m_pSerialPort && m_pSerialPort->isOpen() && m_pSerialPort->error() != QSerialPort::ResourceError;
}

bool UsbConnector::HasValidHandle() const
{
    // True while a link is held, even a dead one, unlike IsConnected.
    return m_hDevice != nullptr || m_pSerialPort;
}

bool UsbConnector::Write(const QByteArray& bytes) const
{
    if (!HasValidHandle())
    {
        Utils::LogWarning({s_sConnectorNotOpened, GetId()});
        return false;
    }
    qint64 nOffset = 0;
    qint64 nRemaining = bytes.size();
    int nIdleRounds = 0;
    // For 10 bytes: a round takes 6, the next 4, done. A round taking nothing counts as idle, any
    // progress resets the count, and s_nMaxIdleWriteRounds idle rounds in a row end the write as a
    // stall.
    while (nRemaining > 0)
    {
        const qint64 nProgress = WriteRound(bytes.constData() + nOffset, nRemaining);
        if (nProgress < 0)
        {
            return false;
        }
        if (nProgress > 0)
        {
            nOffset += nProgress;
            nRemaining -= nProgress;
            nIdleRounds = 0;
        }
        else if (++nIdleRounds >= s_nMaxIdleWriteRounds)
        {
            ReportStall(nRemaining);
            return false;
        }
    }
    return true;
}

qint64 UsbConnector::WriteRound(const char* pData, qint64 nRemaining) const
{
    if (m_hDevice != nullptr)
    {
        const auto dwCount = static_cast<uint32_t>(std::min(nRemaining, s_nMaxCallSize));
        uint32_t dwWritten = 0;
        const FT_STATUS status = FT_Write(m_hDevice, pData, dwCount, &dwWritten);
        if (status != FT_OK)
        {
            Utils::LogWarning({s_sFailedToWrite, GetId(), QString::number(nRemaining), FtStatusToString(status)});
            return -1;
        }
        // The count reported written is capped at the count asked, so the offset never passes the
        // buffer.
        return std::min(dwWritten, dwCount);
    }
    // On the serial port the write is buffered; the whole rest is offered at once and the count it
    // took is returned.
    const qint64 nWritten = m_pSerialPort->write(pData, nRemaining);
    if (nWritten < 0)
    {
        Utils::LogWarning({s_sFailedToWrite, GetId(), QString::number(nRemaining), m_pSerialPort->errorString()});
        return -1;
    }
    return std::min(nWritten, nRemaining);
}

void UsbConnector::ReportStall(qint64 nRemaining) const
{
    Utils::LogWarning({s_sWriteStalled, GetId(), QString::number(nRemaining)});
    if (m_hDevice != nullptr)
    {
        // FT_CyclePort asks the driver to cycle the device's USB port; its failure is only logged.
        const FT_STATUS status = FT_CyclePort(m_hDevice);
        if (status != FT_OK)
        {
            Utils::LogWarning({s_sFtdiCycleFailed, GetId(), FtStatusToString(status)});
        }
    }
    // Queued, so that no receiver runs inside Write.
    QMetaObject::invokeMethod(const_cast<UsbConnector*>(this), &Connector::Disconnected, Qt::QueuedConnection);
}

bool UsbConnector::Read(QByteArray& bytes) const
{
    qint64 nWaiting = 0;
    // Fails when no link is held or the driver cannot tell the waiting count.
    if (!WaitingByteCount(nWaiting))
    {
        return false;
    }
    // Sized to the waiting count; with nothing waiting, Read returns true with an empty array.
    bytes = QByteArray(nWaiting, '\0');
    qint64 nTotal = 0;
    while (nTotal < nWaiting)
    {
        const qint64 nRead = ReadRound(bytes.data() + nTotal, nWaiting - nTotal);
        if (nRead < 0)
        {
            return false;
        }
        if (nRead == 0)
        {
            // A round that brings nothing, as after a driver time-out, ends the loop instead of
            // spinning.
            break;
        }
        nTotal += nRead;
    }
    if (nTotal != nWaiting)
    {
        // What came is still good: hand it on rather than lose it with the rest.
        Utils::LogWarning({s_sIncompleteRead, GetId()});
        bytes.truncate(nTotal);
    }
    return true;
}

bool UsbConnector::WaitingByteCount(qint64& nWaiting) const
{
    if (m_hDevice != nullptr)
    {
        uint32_t dwWaiting = 0;
        if (FT_GetQueueStatus(m_hDevice, &dwWaiting) != FT_OK)
        {
            Utils::LogWarning({s_sFailedToRead, GetId()});
            return false;
        }
        // The 32-bit count widens into qint64 without loss.
        nWaiting = dwWaiting;
        return true;
    }
    if (m_pSerialPort)
    {
        // Counts only bytes the port has already buffered.
        nWaiting = m_pSerialPort->bytesAvailable();
        return true;
    }
    Utils::LogWarning({s_sConnectorNotOpened, GetId()});
    return false;
}

qint64 UsbConnector::ReadRound(char* pData, qint64 nMaxSize) const
{
    if (m_hDevice != nullptr)
    {
        const auto dwCount = static_cast<uint32_t>(std::min(nMaxSize, s_nMaxCallSize));
        uint32_t dwRead = 0;
        if (FT_Read(m_hDevice, pData, dwCount, &dwRead) != FT_OK)
        {
            Utils::LogWarning({s_sFailedToRead, GetId()});
            return -1;
        }
        // Capped at the count asked, so nTotal never passes the buffer's size.
        return std::min(dwRead, dwCount);
    }
    const qint64 nRead = m_pSerialPort->read(pData, nMaxSize);
    if (nRead < 0)
    {
        Utils::LogWarning({s_sFailedToRead, GetId()});
        return -1;
    }
    return std::min(nRead, nMaxSize);
}

void UsbConnector::BuildDefaultAttributes() const
{
    const ConnectorAttributes::Ptr_t pAttributes = GetAttributes();
    pAttributes->AddProperty(Attributes::Item::sSerialNumber, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sDescription, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sBaudRate, AttributeItem::UnsignedInteger);
    // The port attribute receives the number from FT_GetComPortNumber when opened through the
    // driver.
    pAttributes->AddProperty(Attributes::Item::sPort, AttributeItem::UnsignedInteger);
}

bool UsbConnector::ReopenOnCurrentThread()
{
    // Close then Open, so the notifier or port that Open creates belongs to the thread calling
    // this.
    Close();
    return Open();
}

void UsbConnector::SetBaudRate(uint32_t dwBaudRate)
{
    // An unchanged rate makes no driver or port call.
    if (dwBaudRate == GetBaudRate())
    {
        return;
    }
    // Without a link fApplied is false, so the attribute only changes once a live link has taken
    // the rate.
    const bool fApplied =
        m_hDevice != nullptr
            ? FT_SetBaudRate(m_hDevice, dwBaudRate) == FT_OK
            : m_pSerialPort && m_pSerialPort->setBaudRate(static_cast<qint32>(dwBaudRate), QSerialPort::AllDirections);
    if (!fApplied)
    {
        Utils::LogWarning({s_sFailedToSetBaudRate, GetId()});
        return;
    }
    GetAttributes()->SetValue(Attributes::Item::sBaudRate, dwBaudRate);
}

uint32_t UsbConnector::GetBaudRate() const
{
    // A missing or non-numeric value reads as 0.
    return GetValue(Attributes::Item::sBaudRate).toUInt();
}

} // namespace VRN
