/*
 * Provides the D2XX entry points over the FtdiDriver singleton. Each call first rejects null
 * output or buffer pointers with FT_INVALID_PARAMETER. Per-handle calls then look the handle up
 * through WithPort and forward to the matching FtdiPort method. Open, Close and the device-list
 * calls go straight to the driver. FT_SetUSBParameters only checks its argument, and
 * FT_GetComPortNumber reads the port's info.
 */
#include "platform/ftd2xx/Ftd2xx.h"

#include "platform/ftd2xx/FtdiDriver.h"

#include <cstring>

namespace
{

using VRN::FtdiDriver;
using VRN::FtdiPort;

// A serial number longer than this cannot match: the device list keeps 15 bytes.
constexpr size_t s_nMaxSerialNumberArgument = 64;

// The bounds FT_SetUSBParameters checks the in transfer size against.
constexpr uint32_t s_dwTransferGranule = 64;
constexpr uint32_t s_dwMaxTransferSize = 65536;

// Resolves a handle to its port once per call; a handle the driver does not return a port for
// yields FT_INVALID_HANDLE and the call is not made.
template <typename Call_t>
FT_STATUS WithPort(FT_HANDLE handle, Call_t call)
{
    const FtdiPort::Ptr_t pPort = FtdiDriver::Instance().Port(handle);
    return pPort ? call(*pPort) : FT_INVALID_HANDLE;
}

} // namespace

FT_STATUS FT_OpenEx(const void* pArg, uint32_t dwFlags, FT_HANDLE* pHandle)
{
    // Any other open mode is rejected before the argument is read.
    if (pArg == nullptr || pHandle == nullptr || dwFlags != FT_OPEN_BY_SERIAL_NUMBER)
    {
        return FT_INVALID_PARAMETER;
    }
    const auto* szSerialNumber = static_cast<const char*>(pArg);
    // strnlen stops after 64 bytes, so an argument without a terminator is not scanned past that;
    // a longer serial could not match the 15 bytes the list keeps anyway.
    const QByteArray serialNumber(szSerialNumber,
                                  static_cast<qsizetype>(strnlen(szSerialNumber, s_nMaxSerialNumberArgument)));
    return FtdiDriver::Instance().Open(serialNumber, pHandle);
}

FT_STATUS FT_Close(FT_HANDLE handle)
{
    return FtdiDriver::Instance().Close(handle);
}

FT_STATUS FT_Read(FT_HANDLE handle, void* pBuffer, uint32_t dwBytesToRead, uint32_t* pdwBytesReturned)
{
    // A null buffer is allowed only for a zero-byte read; the returned count must always have
    // somewhere to go.
    if ((pBuffer == nullptr && dwBytesToRead != 0) || pdwBytesReturned == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return WithPort(handle,
                    [&](FtdiPort& port) { return port.Read(pBuffer, dwBytesToRead, pdwBytesReturned); });
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* pBuffer, uint32_t dwBytesToWrite, uint32_t* pdwBytesWritten)
{
    if ((pBuffer == nullptr && dwBytesToWrite != 0) || pdwBytesWritten == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return WithPort(handle,
                    [&](FtdiPort& port) { return port.Write(pBuffer, dwBytesToWrite, pdwBytesWritten); });
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* pdwRxBytes)
{
    if (pdwRxBytes == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return WithPort(handle, [&](FtdiPort& port) { return port.QueueStatus(pdwRxBytes); });
}

FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* pdwRxBytes, uint32_t* pdwTxBytes, uint32_t* pdwEventStatus)
{
    if (pdwRxBytes == nullptr || pdwTxBytes == nullptr || pdwEventStatus == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return WithPort(handle, [&](FtdiPort& port) { return port.Status(pdwRxBytes, pdwTxBytes, pdwEventStatus); });
}

FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t dwBaudRate)
{
    return WithPort(handle, [&](FtdiPort& port) { return port.SetBaudRate(dwBaudRate); });
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t byWordLength, uint8_t byStopBits, uint8_t byParity)
{
    return WithPort(handle,
                    [&](FtdiPort& port) { return port.SetDataCharacteristics(byWordLength, byStopBits, byParity); });
}

// Xon and Xoff characters are ignored because only FT_FLOW_NONE is taken.
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t wFlowControl, uint8_t /*byXon*/, uint8_t /*byXoff*/)
{
    return WithPort(handle, [&](FtdiPort& port) { return port.SetFlowControl(wFlowControl); });
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t dwReadTimeout, uint32_t dwWriteTimeout)
{
    return WithPort(handle, [&](FtdiPort& port) { return port.SetTimeouts(dwReadTimeout, dwWriteTimeout); });
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t byLatency)
{
    return WithPort(handle, [&](FtdiPort& port) { return port.SetLatencyTimer(byLatency); });
}

FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t dwInTransferSize, uint32_t /*dwOutTransferSize*/)
{
    // The port is looked up only so that a bad handle still fails; nothing is applied to it.
    return WithPort(handle, [&](FtdiPort&) {
        // For example, 4096 (64 × 64) passes, while 100 (not a multiple of 64), 0 and 131072 fail.
        const bool fValid = dwInTransferSize >= s_dwTransferGranule && dwInTransferSize <= s_dwMaxTransferSize &&
                            dwInTransferSize % s_dwTransferGranule == 0;
        return fValid ? FT_OK : FT_INVALID_PARAMETER;
    });
}

FT_STATUS FT_SetEventNotification(FT_HANDLE handle, uint32_t dwEventMask, void* pParam)
{
    return WithPort(handle, [&](FtdiPort& port) { return port.SetEventNotification(dwEventMask, pParam); });
}

FT_STATUS FT_GetComPortNumber(FT_HANDLE handle, int32_t* plComPortNumber)
{
    if (plComPortNumber == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return WithPort(handle, [&](FtdiPort& port) {
        *plComPortNumber = port.Info().iNumber;
        return FT_OK;
    });
}

FT_STATUS FT_CyclePort(FT_HANDLE handle)
{
    return WithPort(handle, [&](FtdiPort& port) { return port.CyclePort(); });
}

FT_STATUS FT_CreateDeviceInfoList(uint32_t* pdwNumDevs)
{
    if (pdwNumDevs == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return FtdiDriver::Instance().CreateDeviceInfoList(pdwNumDevs);
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* pDest, uint32_t* pdwNumDevs)
{
    if (pDest == nullptr || pdwNumDevs == nullptr)
    {
        return FT_INVALID_PARAMETER;
    }
    return FtdiDriver::Instance().GetDeviceInfoList(pDest, pdwNumDevs);
}
