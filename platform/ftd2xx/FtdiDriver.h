#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include "platform/ftd2xx/Ftd2xx.h"
#include "platform/ftd2xx/FtdiPort.h"
#include "platform/ftd2xx/UsbSerialSysfs.h"

#include <QList>

#include <map>
#include <mutex>
#include <vector>

namespace VRN
{

// The process-wide side of the FT_* calls: the table of open handles and the device list that
// FT_CreateDeviceInfoList keeps for FT_GetDeviceInfoList.
class FtdiDriver
{
public:
    static constexpr uint16_t s_wFtdiVendorId = 0x0403;

    static FtdiDriver& Instance();

    FT_STATUS Open(const QByteArray& serialNumber, FT_HANDLE* pHandle);
    FT_STATUS Close(FT_HANDLE handle);
    // Null for a handle that is not open.
    FtdiPort::Ptr_t Port(FT_HANDLE handle) const;
    FT_STATUS CreateDeviceInfoList(uint32_t* pdwNumDevs);
    FT_STATUS GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* pDest, uint32_t* pdwNumDevs);

private:
    FtdiDriver() = default;

    static QList<UsbSerialSysfs::Port_t> FtdiPorts();
    // The text as a zero-terminated field of dwFieldSize bytes would keep it.
    static QByteArray FieldText(const QByteArray& text, size_t nFieldSize);
    static void FillField(const QByteArray& text, char* pField, size_t nFieldSize);
    // The handle of this process's live port on the device, or null.
    FT_HANDLE HandleHolding(const UsbSerialSysfs::Port_t& port) const;

    mutable std::mutex m_TableMutex;
    std::map<uintptr_t, FtdiPort::Ptr_t> m_Ports;
    uintptr_t m_NextHandle = 1;
    // Opens run one at a time, so two of them cannot both find a device free.
    std::mutex m_OpenMutex;
    std::mutex m_ListMutex;
    std::vector<FT_DEVICE_LIST_INFO_NODE> m_List;
};

} // namespace VRN
