#pragma once

#include "devices/Scanner.h"
#include "devices/SerialPortLister.h"
#include "platform/FtdiApi.h"

namespace VRN
{

// Finds USB devices: on every tick the devices the FTDI D2XX driver lists, then the serial ports
// that do not belong to FTDI. Each device whose description matches the filter is reported with
// a fresh UsbConnector (id "description::serial number", 115200 baud, no COM port known); nothing
// is opened and nothing is remembered between ticks.
class UsbScanner : public Scanner
{
    Q_OBJECT

public:
    static inline const QString s_sFailedToListDevices = QStringLiteral("Failed to list USB devices");
    static inline const QString s_sFailedToGetInfo =
        QStringLiteral("Failed to get information from the connected devices");

    static constexpr uint32_t s_dwDefaultBaudRate = 115200;

    explicit UsbScanner(QObject* pParent);
    ~UsbScanner() override;

    // Empty accepts every device. D2XX descriptions must contain it in the same letter case;
    // serial ports match it in any case, in their serial number or their description.
    void SetDescriptionFilter(const QString& sFilter);

public Q_SLOTS:
    void Scan() override;

private:
    // False when the device list could not be read: the tick then ends without serial ports.
    bool ScanFtdiDevices();
    void ReportFtdiDevice(const FT_DEVICE_LIST_INFO_NODE& node);
    void ScanSerialPorts();
    bool MatchesSerialPort(const SerialPortLister::Port_t& port) const;
    void Report(const QString& sDescription, const QString& sSerialNumber, const QByteArray& payload);

    QString m_sDescriptionFilter;
};

} // namespace VRN
