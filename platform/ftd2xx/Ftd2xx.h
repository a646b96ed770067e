#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

// The FTDI D2XX calls that the USB connector and the USB scanner make, with our own declarations.
// On Linux they are served through the kernel's FTDI serial driver (ftdi_sio): devices are listed
// from sysfs and opened as their tty nodes. With VRN_USB_ROOT=DIR set, DIR/sys and DIR/dev are
// used instead of /sys and /dev (see UsbRootPaths.h).
//
// Every call is safe to make from any thread; calls on different handles never wait for each other
// beyond a short table look-up. A handle that was closed is never reused.

#include <cstddef>
#include <cstdint>

using FT_HANDLE = void*;
using FT_STATUS = unsigned long;

constexpr FT_STATUS FT_OK = 0;
constexpr FT_STATUS FT_INVALID_HANDLE = 1;
constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
constexpr FT_STATUS FT_IO_ERROR = 4;
constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_ERASE = 8;
constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_WRITE = 9;
constexpr FT_STATUS FT_FAILED_TO_WRITE_DEVICE = 10;
constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
constexpr FT_STATUS FT_EEPROM_ERASE_FAILED = 13;
constexpr FT_STATUS FT_EEPROM_NOT_PRESENT = 14;
constexpr FT_STATUS FT_EEPROM_NOT_PROGRAMMED = 15;
constexpr FT_STATUS FT_INVALID_ARGS = 16;
constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
constexpr FT_STATUS FT_OTHER_ERROR = 18;
constexpr FT_STATUS FT_DEVICE_LIST_NOT_READY = 19;

constexpr uint32_t FT_OPEN_BY_SERIAL_NUMBER = 1;

constexpr uint32_t FT_FLAGS_OPENED = 1;

constexpr uint32_t FT_DEVICE_UNKNOWN = 3;

constexpr uint8_t FT_BITS_8 = 8;
constexpr uint8_t FT_STOP_BITS_1 = 0;
constexpr uint8_t FT_PARITY_NONE = 0;

constexpr uint16_t FT_FLOW_NONE = 0;

constexpr uint32_t FT_EVENT_RXCHAR = 1;

// One entry of the device list, laid out as the USB scanner reads it (104 bytes).
struct FT_DEVICE_LIST_INFO_NODE
{
    // FT_FLAGS_OPENED while the device is held open, by this process or (where that can be seen) by another.
    uint32_t Flags;
    // FT_DEVICE_UNKNOWN: the kernel driver does not tell the chip type.
    uint32_t Type;
    // USB vendor id in the high 16 bits, product id in the low 16 bits.
    uint32_t ID;
    // Always 0 here.
    uint32_t LocId;
    // The USB serial string, zero-terminated (at most 15 bytes kept).
    char SerialNumber[16];
    // The USB product string, zero-terminated (at most 63 bytes kept, cut at a UTF-8 character boundary).
    char Description[64];
    // The handle while this process has the device open, otherwise null.
    FT_HANDLE ftHandle;
};

static_assert(sizeof(FT_DEVICE_LIST_INFO_NODE) == 104, "device list node is 104 bytes");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, SerialNumber) == 16, "serial number at 16");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, Description) == 32, "description at 32");
static_assert(offsetof(FT_DEVICE_LIST_INFO_NODE, ftHandle) == 96, "handle at 96");

// Only FT_OPEN_BY_SERIAL_NUMBER: pArg is the zero-terminated serial number. FT_DEVICE_NOT_FOUND when
// no FTDI device has it; FT_DEVICE_NOT_OPENED when the device is already open (here or in another
// process) or its node cannot be opened. The link starts raw at 9600 baud, 8N1, no flow control, no
// time-outs, and with nothing left over from before the open.
FT_STATUS FT_OpenEx(const void* pArg, uint32_t dwFlags, FT_HANDLE* pHandle);
FT_STATUS FT_Close(FT_HANDLE handle);

// Waits up to the read time-out for dwBytesToRead bytes; on time-out returns FT_OK with what came.
// FT_IO_ERROR once the device is gone.
FT_STATUS FT_Read(FT_HANDLE handle, void* pBuffer, uint32_t dwBytesToRead, uint32_t* pdwBytesReturned);
// Waits up to the write time-out for the driver to take every byte; on time-out returns FT_OK with
// the count it took. FT_IO_ERROR once the device is gone.
FT_STATUS FT_Write(FT_HANDLE handle, const void* pBuffer, uint32_t dwBytesToWrite, uint32_t* pdwBytesWritten);

// Bytes waiting to be read.
FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, uint32_t* pdwRxBytes);
// Fails (FT_IO_ERROR) once the device has gone. The event status has FT_EVENT_RXCHAR while bytes wait.
FT_STATUS FT_GetStatus(FT_HANDLE handle, uint32_t* pdwRxBytes, uint32_t* pdwTxBytes, uint32_t* pdwEventStatus);

// Applied to the open link in place; FT_INVALID_BAUD_RATE when the driver does not take the rate.
FT_STATUS FT_SetBaudRate(FT_HANDLE handle, uint32_t dwBaudRate);
// Only 8 data bits, 1 stop bit, no parity; anything else is FT_NOT_SUPPORTED.
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, uint8_t byWordLength, uint8_t byStopBits, uint8_t byParity);
// Only FT_FLOW_NONE; anything else is FT_NOT_SUPPORTED.
FT_STATUS FT_SetFlowControl(FT_HANDLE handle, uint16_t wFlowControl, uint8_t byXon, uint8_t byXoff);
// Milliseconds; 0 waits without limit. Both start at 0.
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, uint32_t dwReadTimeout, uint32_t dwWriteTimeout);
// Through the port's "latency_timer" attribute in sysfs; FT_IO_ERROR when it cannot be written.
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, uint8_t byLatency);
// The kernel driver sizes its own transfers: sizes are checked (the in size a multiple of 64 from 64
// to 65536) and otherwise left to it.
FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, uint32_t dwInTransferSize, uint32_t dwOutTransferSize);
// With FT_EVENT_RXCHAR, the event (a handle from CreateEventW) is set whenever bytes arrive; a mask
// of 0 stops that. Other event kinds are FT_NOT_SUPPORTED.
FT_STATUS FT_SetEventNotification(FT_HANDLE handle, uint32_t dwEventMask, void* pParam);
// The n of the tty node ttyUSBn, or -1 when the node name has no number.
FT_STATUS FT_GetComPortNumber(FT_HANDLE handle, int32_t* plComPortNumber);
// Re-enumerates the device: a USB reset through usbfs, else de- and re-authorising it through sysfs.
// Both need rights a user may lack; then FT_IO_ERROR. The handle stays open and must be closed.
FT_STATUS FT_CyclePort(FT_HANDLE handle);

// Lists the FTDI devices now present and keeps the list for FT_GetDeviceInfoList.
FT_STATUS FT_CreateDeviceInfoList(uint32_t* pdwNumDevs);
// Copies the kept list. *pdwNumDevs holds the capacity of pDest on entry (the count that
// FT_CreateDeviceInfoList gave) and the number of entries written on return.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* pDest, uint32_t* pdwNumDevs);
