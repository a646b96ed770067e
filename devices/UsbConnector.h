#pragma once

#include "devices/Connector.h"
#include "platform/FtdiApi.h"

#include <QSharedPointer>

#include <cstdint>

class QSerialPort;
class QWinEventNotifier;

namespace VRN
{

// The link of a device attached by USB: the FTDI D2XX driver, addressed by the USB serial number,
// or, when the driver does not serve the device, the ordinary serial port with that serial number.
// Reception is event-driven (the driver's receive event, or the port's readyRead); a write that
// makes no progress for several rounds is reported as a lost link.
class UsbConnector : public Connector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Protocol
            {
                static inline const QString sUsb = QStringLiteral("usb");
            };

            static inline const QString sSerialNumber = QStringLiteral("serialNumber");
            static inline const QString sDescription = QStringLiteral("description");
            static inline const QString sBaudRate = QStringLiteral("baudRate");
            // The COM port number; the integer -1 while none is known.
            static inline const QString sPort = QStringLiteral("port");
        };
    };

    static inline const QString s_sCopyWarning = Connector::s_sConnectorInUse;
    static inline const QString s_sFailedAlreadyOpen = QStringLiteral("USB device is open already");
    static inline const QString s_sFailedToOpen = QStringLiteral("Failed to open USB connector");
    static inline const QString s_sFailedToSetLatencyTimer =
        QStringLiteral("Failed to set USB connector's latency timer");
    static inline const QString s_sFailedToSetNotification =
        QStringLiteral("Failed to set USB connector event notification");
    static inline const QString s_sFailedToFind = QStringLiteral("Failed to find port with correct serial number");
    static inline const QString s_sConnectorNotOpened = QStringLiteral("USB connector is not opened");
    static inline const QString s_sFailedToWrite =
        QStringLiteral("Failed to write to USB connector; bytes left, error");
    static inline const QString s_sWriteStalled = QStringLiteral("USB connector write made no progress; bytes left");
    static inline const QString s_sFtdiCycleFailed = QStringLiteral("Failed to cycle FTDI device; error");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read from USB connector");
    static inline const QString s_sIncompleteRead = QStringLiteral("Incomplete read from USB connector");
    static inline const QString s_sFailedToClose = QStringLiteral("Failed to close USB device");
    static inline const QString s_sFailedToSetBaudRate = QStringLiteral("Failed to set USB connector's baud rate");

    static constexpr uint16_t s_wFtdiVendorId = 0x0403;
    // Write rounds in a row without progress after which the link counts as lost.
    static constexpr int s_nMaxIdleWriteRounds = 5;

    explicit UsbConnector(const QString& sId);
    // A closed connector with the other's id and values; warns when the other is open.
    explicit UsbConnector(const Connector::Ptr_t& pOther);
    // Closes the link: a dropped connector never keeps the device open.
    ~UsbConnector() override;

    bool Init() override;
    bool Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Write(const QByteArray& bytes) const override;
    bool Read(QByteArray& bytes) const override;
    void BuildDefaultAttributes() const override;

    bool HasValidHandle() const;
    // Closes and opens again, so the notifier or serial port belongs to the calling thread.
    bool ReopenOnCurrentThread();
    void SetBaudRate(uint32_t dwBaudRate);

private:
    // Takes over the open device: configured and watched, or closed again.
    bool OpenFtdi(FT_HANDLE hDevice, uint32_t dwBaudRate);
    bool ConfigureFtdi(FT_HANDLE hDevice, uint32_t dwBaudRate, int32_t& lPort) const;
    void SetLatencyTimer(FT_HANDLE hDevice) const;
    bool OpenSerialFallback(const QString& sSerialNumber, uint32_t dwBaudRate);
    void ReleaseNotifier();
    void ReleaseSerialPort();
    // One write round: the bytes the link took, or -1 after logging the failure.
    qint64 WriteRound(const char* pData, qint64 nRemaining) const;
    void ReportStall(qint64 nRemaining) const;
    // One read call: the bytes that came, or -1 after logging the failure.
    qint64 ReadRound(char* pData, qint64 nMaxSize) const;
    bool WaitingByteCount(qint64& nWaiting) const;
    uint32_t GetBaudRate() const;

    FT_HANDLE m_hDevice = nullptr;
    QSharedPointer<QWinEventNotifier> m_pNotifier;
    QSharedPointer<QSerialPort> m_pSerialPort;
};

} // namespace VRN
