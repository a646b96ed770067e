/*
 * Keeps the process-wide table of open FTDI handles and a snapshot of the device list. Devices
 * come from the sysfs listing, filtered to the FTDI vendor ID. Open picks a device by its serial
 * number as a list node would hold it, refuses one already held here or by another process, and
 * stores the new FtdiPort under a fresh handle number. CreateDeviceInfoList builds the snapshot
 * and GetDeviceInfoList copies it out, so the second sees only what the last call to the first
 * found. The table and the list each have their own mutex, and Open holds a third mutex across its
 * whole check-and-open.
 */
#include "platform/ftd2xx/FtdiDriver.h"

#include "platform/ftd2xx/TtyHolders.h"

#include <algorithm>
#include <cstring>

namespace VRN
{

FtdiDriver& FtdiDriver::Instance()
{
    // The local static is built on the first call, and the language runs that initialisation once
    // even under concurrent first calls.
    static FtdiDriver driver;
    return driver;
}

FT_STATUS FtdiDriver::Open(const QByteArray& serialNumber, FT_HANDLE* pHandle)
{
    std::lock_guard<std::mutex> openLock(m_OpenMutex);
    const QList<UsbSerialSysfs::Port_t> ports = FtdiPorts();
    const auto it = std::find_if(ports.cbegin(), ports.cend(), [&](const UsbSerialSysfs::Port_t& port) {
        // Compares the serial truncated by FieldText, as a list node holds it, so a serial read
        // back from GetDeviceInfoList finds its device.
        return FieldText(port.serialNumber, sizeof(FT_DEVICE_LIST_INFO_NODE::SerialNumber)) == serialNumber;
    });
    if (it == ports.cend())
    {
        return FT_DEVICE_NOT_FOUND;
    }
    // Busy if a live handle of this process already holds the node, or if another process has the
    // node target open.
    if (HandleHolding(*it) != nullptr ||
        (!it->sNodeTarget.isEmpty() && !TtyHolders::HeldByOtherProcesses({it->sNodeTarget}).isEmpty()))
    {
        return FT_DEVICE_NOT_OPENED;
    }
    FtdiPort::Ptr_t pPort;
    const FT_STATUS status = FtdiPort::Open(*it, pPort);
    if (status != FT_OK)
    {
        return status;
    }
    std::lock_guard<std::mutex> tableLock(m_TableMutex);
    // Numbers start at 1 and only grow, so a handle is never null and a closed number is not
    // handed out again until the counter wraps.
    const uintptr_t handle = m_NextHandle++;
    m_Ports.emplace(handle, pPort);
    *pHandle = reinterpret_cast<FT_HANDLE>(handle);
    return FT_OK;
}

FT_STATUS FtdiDriver::Close(FT_HANDLE handle)
{
    FtdiPort::Ptr_t pPort;
    {
        std::lock_guard<std::mutex> lock(m_TableMutex);
        const auto it = m_Ports.find(reinterpret_cast<uintptr_t>(handle));
        if (it == m_Ports.end())
        {
            return FT_INVALID_HANDLE;
        }
        // The port leaves the table under the lock, but Shutdown runs outside it. A thread that
        // got the port from Port() still holds a reference, and Shutdown ends its waits with
        // FT_IO_ERROR.
        pPort = it->second;
        m_Ports.erase(it);
    }
    pPort->Shutdown();
    return FT_OK;
}

FtdiPort::Ptr_t FtdiDriver::Port(FT_HANDLE handle) const
{
    std::lock_guard<std::mutex> lock(m_TableMutex);
    const auto it = m_Ports.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_Ports.end() ? nullptr : it->second;
}

FT_STATUS FtdiDriver::CreateDeviceInfoList(uint32_t* pdwNumDevs)
{
    const QList<UsbSerialSysfs::Port_t> ports = FtdiPorts();
    QSet<QString> nodeTargets;
    for (const UsbSerialSysfs::Port_t& port : ports)
    {
        if (!port.sNodeTarget.isEmpty())
        {
            nodeTargets.insert(port.sNodeTarget);
        }
    }
    // One query covers every node, instead of one query per port.
    const QSet<QString> heldElsewhere = TtyHolders::HeldByOtherProcesses(nodeTargets);

    std::vector<FT_DEVICE_LIST_INFO_NODE> list;
    list.reserve(static_cast<size_t>(ports.size()));
    for (const UsbSerialSysfs::Port_t& port : ports)
    {
        FT_DEVICE_LIST_INFO_NODE node{};
        node.ftHandle = HandleHolding(port);
        // A device counts as opened if a live handle here holds it or if another process has its
        // node open.
        node.Flags = (node.ftHandle != nullptr || heldElsewhere.contains(port.sNodeTarget)) ? FT_FLAGS_OPENED : 0;
        node.Type = FT_DEVICE_UNKNOWN;
        // The vendor goes in the high 16 bits and the product in the low: vendor 0x0403 and
        // product 0x1234 give 0x04031234.
        node.ID = (static_cast<uint32_t>(port.wVendorId) << 16) | port.wProductId;
        FillField(port.serialNumber, node.SerialNumber, sizeof(node.SerialNumber));
        FillField(port.description, node.Description, sizeof(node.Description));
        list.push_back(node);
    }
    *pdwNumDevs = static_cast<uint32_t>(list.size());
    std::lock_guard<std::mutex> lock(m_ListMutex);
    m_List = std::move(list);
    return FT_OK;
}

FT_STATUS FtdiDriver::GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* pDest, uint32_t* pdwNumDevs)
{
    std::lock_guard<std::mutex> lock(m_ListMutex);
    // Copies at most the caller's count and writes back how many it copied: asking for 2 with 3
    // stored gives 2. Before any CreateDeviceInfoList the list is empty, so the count becomes 0.
    const size_t nCount = std::min(static_cast<size_t>(*pdwNumDevs), m_List.size());
    std::copy_n(m_List.cbegin(), nCount, pDest);
    *pdwNumDevs = static_cast<uint32_t>(nCount);
    return FT_OK;
}

QList<UsbSerialSysfs::Port_t> FtdiDriver::FtdiPorts()
{
    QList<UsbSerialSysfs::Port_t> ports = UsbSerialSysfs::List();
    ports.removeIf([](const UsbSerialSysfs::Port_t& port) { return port.wVendorId != s_wFtdiVendorId; });
    return ports;
}

QByteArray FtdiDriver::FieldText(const QByteArray& text, size_t nFieldSize)
{
    // Leaves one byte for the terminator, then stops at any embedded zero byte.
    QByteArray kept = text.left(static_cast<qsizetype>(nFieldSize - 1));
    kept.truncate(static_cast<qsizetype>(strnlen(kept.constData(), static_cast<size_t>(kept.size()))));
    if (kept.size() < text.size())
    {
        // Cut before a UTF-8 sequence that no longer fits whole.
        qsizetype nEnd = kept.size();
        // Field of 16 with a 20-byte text keeps 15 bytes. If text[15] is a continuation byte and
        // text[14] is a lead byte, nEnd stops at 14 and the partial sequence is dropped. A cut
        // made at an embedded zero stops at once, since a zero byte is not a continuation byte.
        while (nEnd > 0 && (static_cast<uint8_t>(text.at(nEnd)) & 0xC0) == 0x80)
        {
            --nEnd;
        }
        kept.truncate(nEnd);
    }
    return kept;
}

void FtdiDriver::FillField(const QByteArray& text, char* pField, size_t nFieldSize)
{
    const QByteArray kept = FieldText(text, nFieldSize);
    // Zeroing the whole field first terminates the text and clears every byte after it.
    std::memset(pField, 0, nFieldSize);
    std::memcpy(pField, kept.constData(), static_cast<size_t>(kept.size()));
}

FT_HANDLE FtdiDriver::HandleHolding(const UsbSerialSysfs::Port_t& port) const
{
    if (port.sNodeTarget.isEmpty())
    {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_TableMutex);
    for (const auto& [handle, pPort] : m_Ports)
    {
        // A port whose tty hung up or whose device left sysfs no longer counts as holding the
        // node. The device can then be opened again while the dead handle is still in the table.
        if (pPort->Info().sNodeTarget == port.sNodeTarget && pPort->IsAlive())
        {
            return reinterpret_cast<FT_HANDLE>(handle);
        }
    }
    return nullptr;
}

} // namespace VRN
