#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include "platform/ftd2xx/Ftd2xx.h"
#include "platform/ftd2xx/FtdiRxWatcher.h"
#include "platform/ftd2xx/UsbSerialSysfs.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace VRN
{

// One open FTDI device: its tty node, line settings, time-outs and receive watcher. Reads and
// writes wait in poll() on the tty and on a close signal, so closing the handle releases any
// thread still waiting in it.
class FtdiPort
{
public:
    using Ptr_t = std::shared_ptr<FtdiPort>;

    static FT_STATUS Open(const UsbSerialSysfs::Port_t& info, Ptr_t& pPort);
    ~FtdiPort();
    FtdiPort(const FtdiPort&) = delete;
    FtdiPort& operator=(const FtdiPort&) = delete;

    const UsbSerialSysfs::Port_t& Info() const;
    // False once the tty has hung up or the device has left sysfs.
    bool IsAlive() const;
    // Ends every wait in this port for good; the descriptor closes when the last user lets go.
    void Shutdown();

    FT_STATUS Read(void* pBuffer, uint32_t dwBytesToRead, uint32_t* pdwBytesReturned);
    FT_STATUS Write(const void* pBuffer, uint32_t dwBytesToWrite, uint32_t* pdwBytesWritten);
    FT_STATUS QueueStatus(uint32_t* pdwRxBytes) const;
    FT_STATUS Status(uint32_t* pdwRxBytes, uint32_t* pdwTxBytes, uint32_t* pdwEventStatus) const;
    FT_STATUS SetBaudRate(uint32_t dwBaudRate);
    FT_STATUS SetDataCharacteristics(uint8_t byWordLength, uint8_t byStopBits, uint8_t byParity);
    FT_STATUS SetFlowControl(uint16_t wFlowControl);
    FT_STATUS SetTimeouts(uint32_t dwReadTimeout, uint32_t dwWriteTimeout);
    FT_STATUS SetLatencyTimer(uint8_t byLatency);
    FT_STATUS SetEventNotification(uint32_t dwEventMask, void* pEvent);
    FT_STATUS CyclePort();

private:
    enum class Wait_e
    {
        Ready,
        TimedOut,
        Closed,
    };
    using Clock_t = std::chrono::steady_clock;

    FtdiPort(const UsbSerialSysfs::Port_t& info, int iFd, int iCloseFd);
    Wait_e WaitFor(short nEvents, uint32_t dwTimeout, Clock_t::time_point start) const;
    FT_STATUS Failed(const QString& sWhat) const;

    UsbSerialSysfs::Port_t m_Info;
    int m_iFd;
    int m_iCloseFd;
    std::atomic<uint32_t> m_dwReadTimeout{0};
    std::atomic<uint32_t> m_dwWriteTimeout{0};
    // Guards the line settings and the watcher.
    std::mutex m_Mutex;
    std::unique_ptr<FtdiRxWatcher> m_pWatcher;
};

} // namespace VRN
