#pragma once

#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/ZarnUsbConnector.h"

namespace VRN::Zarn
{

// A ZARN gateway on USB: the gateway's link through its FTDI serial bridge. The baud rate follows
// the operation mode (115200 for the application and terminal framings, 38400 for the
// bootloader) and is set before every packet written and every read. Terminal mode is reachable
// over USB, so the firmware revision and the bootloader version are read from the registers, and
// the gateway can be updated.
class UsbGatewayDevice : public GatewayDevice
{
    Q_OBJECT

public:
    static constexpr uint32_t s_dwApplicationBaudRate = 115200;
    static constexpr uint32_t s_dwBootloaderBaudRate = 38400;

    static inline const QString s_sUnknownCommand = QStringLiteral("Unknown USB Gateway command");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read data from ZARN USB Gateway");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write data to ZARN USB Gateway");
    static inline const QString s_sUnknownModeBaudRate =
        QStringLiteral("Failed to set baud rate - unknown operation mode");

    // The device works on its own copy of the connector, which it owns.
    UsbGatewayDevice(const QSharedPointer<Zarn::UsbConnector>& pConnector,
                     QSharedPointer<PacketController> pPacketController);
    ~UsbGatewayDevice() override;

    bool Init() override;
    bool IsConnected() override;
    void Close() override;

public Q_SLOTS:
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void OnIncomingData() override;

public:
    Connector::Ptr_t GetConnector() const override;
    bool WritePacket(const QByteArray& packet) override;
    void LoadBootloaderModeAttributes() override;
    void LoadAttributesFromConnector() override;

    void SetOperationModeBaudRate();

private:
    QSharedPointer<Zarn::UsbConnector> m_pConnector;
};

} // namespace VRN::Zarn
