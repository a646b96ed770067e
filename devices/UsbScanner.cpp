/*
 * Runs one scan per Scan call: the D2XX device list first, then the ports SerialPortLister
 * reports. Each accepted device goes to Report, which builds an unopened UsbConnector with default
 * values and emits ConnectorFound. D2XX devices carry their raw list node as payload, and serial
 * ports carry an empty payload. The description filter is the only state kept between calls.
 */
#include "devices/UsbScanner.h"

#include "core/Utils.h"
#include "devices/UsbConnector.h"

#include <cstring>
#include <vector>

namespace
{

constexpr int32_t s_lNoComPort = -1;

// A fixed text field of the device list, up to its first zero byte and never past its end.
template <size_t N>
QByteArray FieldBytes(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its end without a zero byte yields all N bytes
    // rather than a read past the array.
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, N)));
}

} // namespace

namespace VRN
{

UsbScanner::UsbScanner(QObject* pParent) : Scanner(pParent)
{
}

UsbScanner::~UsbScanner() = default;

void UsbScanner::SetDescriptionFilter(const QString& sFilter)
{
    m_sDescriptionFilter = sFilter;
}

void UsbScanner::Scan()
{
    // ScanFtdiDevices returns false only when fetching the info list fails; a failed list creation
    // or zero devices still lets the serial ports be scanned.
    if (ScanFtdiDevices())
    {
        ScanSerialPorts();
    }
}

bool UsbScanner::ScanFtdiDevices()
{
    uint32_t dwCount = 0;
    if (FT_CreateDeviceInfoList(&dwCount) != FT_OK)
    {
        Utils::LogWarning({s_sFailedToListDevices});
        // Logged and treated like an empty list, so the tick still goes on to the serial ports.
        return true;
    }
    if (dwCount == 0)
    {
        return true;
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(dwCount);
    if (FT_GetDeviceInfoList(nodes.data(), &dwCount) != FT_OK)
    {
        Utils::LogWarning({s_sFailedToGetInfo});
        return false;
    }
    // The driver may write back a different count. If creation reported 3 and the fetch reports 2,
    // the vector shrinks to 2, so no default node is reported; min keeps a larger count from
    // growing it.
    nodes.resize(std::min<size_t>(dwCount, nodes.size()));
    for (const FT_DEVICE_LIST_INFO_NODE& node : nodes)
    {
        ReportFtdiDevice(node);
    }
    return true;
}

void UsbScanner::ReportFtdiDevice(const FT_DEVICE_LIST_INFO_NODE& node)
{
    // Open without a handle of ours: another program has it, and it cannot be opened here.
    if ((node.Flags & FT_FLAGS_OPENED) != 0 && node.ftHandle == nullptr)
    {
        return;
    }
    const QByteArray description = FieldBytes(node.Description);
    // The filter test decodes the description as Latin-1, while Report gets it decoded as UTF-8;
    // both agree for ASCII text.
    if (!m_sDescriptionFilter.isEmpty() &&
        !QString::fromLatin1(description).contains(m_sDescriptionFilter, Qt::CaseSensitive))
    {
        return;
    }
    // The payload is a byte copy of the whole list node, flags and handle included.
    Report(QString::fromUtf8(description), QString::fromUtf8(FieldBytes(node.SerialNumber)),
           QByteArray(reinterpret_cast<const char*>(&node), sizeof(node)));
}

void UsbScanner::ScanSerialPorts()
{
    const QList<SerialPortLister::Port_t> ports = SerialPortLister::AvailablePorts();
    for (const SerialPortLister::Port_t& port : ports)
    {
        if (MatchesSerialPort(port))
        {
            Report(port.sDescription, port.sSerialNumber, QByteArray());
        }
    }
}

bool UsbScanner::MatchesSerialPort(const SerialPortLister::Port_t& port) const
{
    // A port without a serial number is skipped, since the serial number is half of the connector
    // id.
    if (port.sSerialNumber.isEmpty())
    {
        return false;
    }
    // FTDI devices are the driver's: the D2XX list reports them.
    if (port.fHasVendorId && port.wVendorId == UsbConnector::s_wFtdiVendorId)
    {
        return false;
    }
    // For example, the filter "abc" accepts a port described as "My ABC Cable".
    return m_sDescriptionFilter.isEmpty() || port.sSerialNumber.contains(m_sDescriptionFilter, Qt::CaseInsensitive) ||
           port.sDescription.contains(m_sDescriptionFilter, Qt::CaseInsensitive);
}

void UsbScanner::Report(const QString& sDescription, const QString& sSerialNumber, const QByteArray& payload)
{
    // Two devices with the same description and serial number get the same id.
    const auto pConnector =
        QSharedPointer<UsbConnector>::create(sDescription + Attributes::sIdSeparator + sSerialNumber);
    pConnector->SetValues({{UsbConnector::Attributes::Item::sDescription, sDescription},
                           {UsbConnector::Attributes::Item::sSerialNumber, sSerialNumber},
                           {UsbConnector::Attributes::Item::sBaudRate, s_dwDefaultBaudRate},
                           {UsbConnector::Attributes::Item::sPort, s_lNoComPort}});
    emit ConnectorFound(pConnector, QSharedPointer<ExternalDevicePayload>::create(payload));
}

} // namespace VRN
