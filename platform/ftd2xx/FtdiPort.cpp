/*
 * Wraps one open FTDI tty behind the FT_* call shapes. Open sets up a non-blocking, exclusive, raw
 * descriptor plus an eventfd that acts as the close signal. Read and Write loop over non-blocking
 * calls and sleep in WaitFor, which polls both descriptors against a deadline taken at the start
 * of the call. Shutdown writes the eventfd so that every current and later wait ends as Closed,
 * while the descriptors stay open until the destructor. Line settings and the receive watcher
 * change under m_Mutex, and the time-outs are atomics read once per call.
 */
#include "platform/ftd2xx/FtdiPort.h"

#include "core/Utils.h"
#include "platform/ftd2xx/FtdiTermios.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace VRN
{

namespace
{

constexpr uint32_t s_dwInitialBaudRate = 9600;

const QString s_sFailedToOpenNode = QStringLiteral("Failed to open USB serial node");
const QString s_sFailedToConfigure = QStringLiteral("Failed to configure USB serial node");
const QString s_sUsbLinkError = QStringLiteral("USB serial link error");

FT_STATUS OpenFailure(int iError)
{
    // A node that is gone or has no device behind it counts as not found. Any other error, such as
    // a denied permission or a node already held exclusively, counts as not opened.
    return (iError == ENOENT || iError == ENODEV || iError == ENXIO) ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
}

} // namespace

FT_STATUS FtdiPort::Open(const UsbSerialSysfs::Port_t& info, Ptr_t& pPort)
{
    // O_NONBLOCK makes an empty queue give EAGAIN, so all waiting happens in poll. O_NOCTTY keeps
    // the node from becoming the process's controlling terminal.
    const int iFd = open(QFile::encodeName(info.sNodePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (iFd < 0)
    {
        const int iError = errno;
        Utils::LogDebug({s_sFailedToOpenNode, info.sNodePath, Utils::ErrnoText()});
        return OpenFailure(iError);
    }
    const int iCloseFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Exclusive like a D2XX open: further opens of the node fail (for processes without
    // CAP_SYS_ADMIN). Bytes that came before the open are not this session's.
    if (iCloseFd < 0 || ioctl(iFd, TIOCEXCL) != 0 || !FtdiTermios::MakeRaw(iFd, s_dwInitialBaudRate) ||
        !FtdiTermios::FlushInput(iFd))
    {
        Utils::LogDebug({s_sFailedToConfigure, info.sNodePath, Utils::ErrnoText()});
        // Undoes whatever part of the setup succeeded, clearing the exclusive flag before the
        // descriptor is closed.
        ioctl(iFd, TIOCNXCL);
        close(iFd);
        if (iCloseFd >= 0)
        {
            close(iCloseFd);
        }
        return FT_DEVICE_NOT_OPENED;
    }
    // From here the port owns both descriptors and closes them in its destructor.
    pPort.reset(new FtdiPort(info, iFd, iCloseFd));
    return FT_OK;
}

FtdiPort::FtdiPort(const UsbSerialSysfs::Port_t& info, int iFd, int iCloseFd)
    : m_Info(info)
    , m_iFd(iFd)
    , m_iCloseFd(iCloseFd)
{
}

FtdiPort::~FtdiPort()
{
    // Shutdown runs again so every wait ends and the watcher thread is joined before the
    // descriptors it polls are closed.
    Shutdown();
    // Another holder of the tty (a pseudo-terminal's keeper, say) must be able to open it again.
    ioctl(m_iFd, TIOCNXCL);
    close(m_iFd);
    close(m_iCloseFd);
}

const UsbSerialSysfs::Port_t& FtdiPort::Info() const
{
    return m_Info;
}

bool FtdiPort::IsAlive() const
{
    // No events are requested, because poll reports hang-up, error and an invalid descriptor
    // anyway. The zero time-out makes this a check rather than a wait.
    pollfd pfd{m_iFd, 0, 0};
    if (poll(&pfd, 1, 0) < 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    {
        return false;
    }
    return UsbSerialSysfs::IsPresent(m_Info);
}

void FtdiPort::Shutdown()
{
    const uint64_t qwOne = 1;
    // Adds 1 to the eventfd counter. Nothing reads the counter back, so it stays readable and
    // every later WaitFor sees the signal.
    while (write(m_iCloseFd, &qwOne, sizeof(qwOne)) < 0 && errno == EINTR)
    {
    }
    // The watcher leaves under the lock but is destroyed when the function returns, after the lock
    // is released. Joining its thread therefore does not hold up calls that take m_Mutex.
    std::unique_ptr<FtdiRxWatcher> pWatcher;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        pWatcher = std::move(m_pWatcher);
    }
}

FT_STATUS FtdiPort::Read(void* pBuffer, uint32_t dwBytesToRead, uint32_t* pdwBytesReturned)
{
    auto* pBytes = static_cast<uint8_t*>(pBuffer);
    const Clock_t::time_point start = Clock_t::now();
    // The time-out is read once, so a SetTimeouts made during this call applies only to the next
    // one.
    const uint32_t dwTimeout = m_dwReadTimeout;
    *pdwBytesReturned = 0;
    // On time-out this returns FT_OK with whatever has arrived. A zero time-out waits until the
    // full count is read or the port closes.
    while (*pdwBytesReturned < dwBytesToRead)
    {
        const ssize_t nRead = read(m_iFd, pBytes + *pdwBytesReturned, dwBytesToRead - *pdwBytesReturned);
        if (nRead > 0)
        {
            *pdwBytesReturned += static_cast<uint32_t>(nRead);
            continue;
        }
        if (nRead == 0)
        {
            // End of file on a tty in raw mode: the line hung up.
            return FT_IO_ERROR;
        }
        if (errno == EINTR)
        {
            continue;
        }
        if (errno != EAGAIN)
        {
            return Failed(QStringLiteral("read"));
        }
        // The deadline counts from the start of the call, not from each wait: with a 100 ms
        // time-out and 40 ms already spent, poll waits at most 60 ms.
        const Wait_e result = WaitFor(POLLIN, dwTimeout, start);
        if (result == Wait_e::TimedOut)
        {
            return FT_OK;
        }
        if (result == Wait_e::Closed)
        {
            return FT_IO_ERROR;
        }
    }
    return FT_OK;
}

FT_STATUS FtdiPort::Write(const void* pBuffer, uint32_t dwBytesToWrite, uint32_t* pdwBytesWritten)
{
    const auto* pBytes = static_cast<const uint8_t*>(pBuffer);
    const Clock_t::time_point start = Clock_t::now();
    const uint32_t dwTimeout = m_dwWriteTimeout;
    *pdwBytesWritten = 0;
    while (*pdwBytesWritten < dwBytesToWrite)
    {
        const ssize_t nWritten = write(m_iFd, pBytes + *pdwBytesWritten, dwBytesToWrite - *pdwBytesWritten);
        if (nWritten > 0)
        {
            *pdwBytesWritten += static_cast<uint32_t>(nWritten);
            continue;
        }
        if (nWritten < 0 && errno == EINTR)
        {
            continue;
        }
        if (nWritten < 0 && errno != EAGAIN)
        {
            return Failed(QStringLiteral("write"));
        }
        // Reached on EAGAIN and on a zero-byte write, which both wait for room in the output
        // queue.
        const Wait_e result = WaitFor(POLLOUT, dwTimeout, start);
        if (result == Wait_e::TimedOut)
        {
            return FT_OK;
        }
        if (result == Wait_e::Closed)
        {
            return FT_IO_ERROR;
        }
    }
    return FT_OK;
}

FT_STATUS FtdiPort::QueueStatus(uint32_t* pdwRxBytes) const
{
    int iWaiting = 0;
    // FIONREAD gives the number of bytes received and not yet read.
    if (ioctl(m_iFd, FIONREAD, &iWaiting) != 0 || iWaiting < 0)
    {
        return Failed(QStringLiteral("queue status"));
    }
    *pdwRxBytes = static_cast<uint32_t>(iWaiting);
    return FT_OK;
}

FT_STATUS FtdiPort::Status(uint32_t* pdwRxBytes, uint32_t* pdwTxBytes, uint32_t* pdwEventStatus) const
{
    // Checked first so that an unplugged device reports an error instead of empty queues.
    if (!IsAlive())
    {
        return FT_IO_ERROR;
    }
    const FT_STATUS status = QueueStatus(pdwRxBytes);
    if (status != FT_OK)
    {
        return status;
    }
    int iPending = 0;
    // TIOCOUTQ gives the number of bytes written but not yet sent.
    if (ioctl(m_iFd, TIOCOUTQ, &iPending) != 0 || iPending < 0)
    {
        return Failed(QStringLiteral("output queue"));
    }
    *pdwTxBytes = static_cast<uint32_t>(iPending);
    *pdwEventStatus = *pdwRxBytes > 0 ? FT_EVENT_RXCHAR : 0;
    return FT_OK;
}

FT_STATUS FtdiPort::SetBaudRate(uint32_t dwBaudRate)
{
    // Zero is refused before the tty is touched.
    if (dwBaudRate == 0)
    {
        return FT_INVALID_BAUD_RATE;
    }
    // The lock is held across the set and the read-back, so no other setting call runs in between.
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!FtdiTermios::SetBaudRate(m_iFd, dwBaudRate))
    {
        return Failed(QStringLiteral("baud rate"));
    }
    // The FTDI driver falls back to another rate when it cannot make the one asked for, and
    // writes back the rate it took.
    uint32_t dwInForce = 0;
    if (!FtdiTermios::GetBaudRate(m_iFd, dwInForce))
    {
        return Failed(QStringLiteral("baud rate"));
    }
    // On a mismatch the tty keeps the rate the driver took, and only the returned status tells the
    // caller.
    return dwInForce == dwBaudRate ? FT_OK : FT_INVALID_BAUD_RATE;
}

FT_STATUS FtdiPort::SetDataCharacteristics(uint8_t byWordLength, uint8_t byStopBits, uint8_t byParity)
{
    // Only 8 data bits, 1 stop bit and no parity are accepted. Anything else leaves the line
    // unchanged.
    if (byWordLength != FT_BITS_8 || byStopBits != FT_STOP_BITS_1 || byParity != FT_PARITY_NONE)
    {
        return FT_NOT_SUPPORTED;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    return FtdiTermios::Set8N1(m_iFd) ? FT_OK : Failed(QStringLiteral("data characteristics"));
}

FT_STATUS FtdiPort::SetFlowControl(uint16_t wFlowControl)
{
    if (wFlowControl != FT_FLOW_NONE)
    {
        return FT_NOT_SUPPORTED;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    return FtdiTermios::SetNoFlowControl(m_iFd) ? FT_OK : Failed(QStringLiteral("flow control"));
}

FT_STATUS FtdiPort::SetTimeouts(uint32_t dwReadTimeout, uint32_t dwWriteTimeout)
{
    // No lock is taken: Read and Write each load these atomics once at the start of the call.
    m_dwReadTimeout = dwReadTimeout;
    m_dwWriteTimeout = dwWriteTimeout;
    return FT_OK;
}

FT_STATUS FtdiPort::SetLatencyTimer(uint8_t byLatency)
{
    return UsbSerialSysfs::WriteLatencyTimer(m_Info, byLatency) ? FT_OK : FT_IO_ERROR;
}

FT_STATUS FtdiPort::SetEventNotification(uint32_t dwEventMask, void* pEvent)
{
    // Only the receive-character event is supported. A zero mask clears the event, and pEvent is
    // then ignored.
    if ((dwEventMask & ~FT_EVENT_RXCHAR) != 0)
    {
        return FT_NOT_SUPPORTED;
    }
    WinEvent::Ptr_t pReceiveEvent;
    if (dwEventMask != 0)
    {
        pReceiveEvent = WinEvent::FromHandle(pEvent);
        if (!pReceiveEvent)
        {
            return FT_INVALID_PARAMETER;
        }
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The watcher thread starts with the first non-null event and then runs until Shutdown. A
    // later zero mask keeps it running but setting nothing.
    if (!m_pWatcher && pReceiveEvent)
    {
        auto pWatcher = std::make_unique<FtdiRxWatcher>(m_iFd);
        if (!pWatcher->Start())
        {
            // The failed watcher is destroyed on return, closing whatever Start opened, and the
            // port's state is unchanged.
            return FT_INSUFFICIENT_RESOURCES;
        }
        m_pWatcher = std::move(pWatcher);
    }
    if (m_pWatcher)
    {
        m_pWatcher->SetEvent(pReceiveEvent);
    }
    return FT_OK;
}

FT_STATUS FtdiPort::CyclePort()
{
    return UsbSerialSysfs::CycleDevice(m_Info) ? FT_OK : FT_IO_ERROR;
}

FtdiPort::Wait_e FtdiPort::WaitFor(short nEvents, uint32_t dwTimeout, Clock_t::time_point start) const
{
    // When a bounded poll returns zero, the loop comes back here and the elapsed check reports
    // TimedOut.
    for (;;)
    {
        // -1 makes poll wait without limit, which is what a zero time-out selects.
        int iWait = -1;
        if (dwTimeout != 0)
        {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock_t::now() - start);
            if (elapsed.count() >= dwTimeout)
            {
                return Wait_e::TimedOut;
            }
            iWait = static_cast<int>(dwTimeout - elapsed.count());
        }
        pollfd pfds[2] = {{m_iFd, nEvents, 0}, {m_iCloseFd, POLLIN, 0}};
        const int nReady = poll(pfds, 2, iWait);
        if (nReady < 0 && errno == EINTR)
        {
            continue;
        }
        // A close signal wins even when the tty is ready in the same poll. Any poll failure other
        // than EINTR is treated as closed.
        if (nReady < 0 || pfds[1].revents != 0)
        {
            return Wait_e::Closed;
        }
        // A hang-up or error counts as ready: the next read or write reports it.
        if (nReady != 0)
        {
            return Wait_e::Ready;
        }
    }
}

FT_STATUS FtdiPort::Failed(const QString& sWhat) const
{
    // Reads errno for the log, so it must be called right after the failing system call.
    Utils::LogDebug({s_sUsbLinkError, m_Info.sName, sWhat, Utils::ErrnoText()});
    return FT_IO_ERROR;
}

} // namespace VRN
