#pragma once

#include "devices/UsbConnector.h"
#include "devices/serial/Crc16Device.h"

namespace VRN
{

class PacketController;

// What the Recorder and the LM60 transmitter share: a CRC-16 serial device on its own USB link at
// 115200 baud, initialised by reading its command-line values, whose "id" value (the serial
// number it reports) becomes the device id, and whose version is read again after an update once
// the device is back. The family classes add their connector type, command table, image ids and
// whether the update is shown finished before or after that read.
class UsbCrc16Device : public Crc16Device
{
    Q_OBJECT

public:
    static constexpr uint32_t s_dwBaudRate = 115200;

    // Takes the link over: the connector becomes the device's shared child (see SharedChild.h),
    // so it moves between threads with the device.
    UsbCrc16Device(const QSharedPointer<DeviceAttributes>& pSchema, const QSharedPointer<UsbConnector>& pConnector,
                   const QSharedPointer<PacketController>& pPacketController,
                   FwUpdateSession::AfterUpdate_e afterUpdate);
    ~UsbCrc16Device() override;

    bool Init() override;
    bool IsConnected() override;
    void Close() override;

public Q_SLOTS:
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;

public:
    Connector::Ptr_t GetConnector() const override;
    const QMap<QString, CliCommand_t>& GetAttributeCliCommands() const override;
    void SetAttributeValue(const QString& sKey, const QVariant& value) override;

protected:
    // The family's table, built once per device so a changed account setting reaches new devices.
    void SetAttributeCliCommands(const QMap<QString, CliCommand_t>& commands);
    QSharedPointer<UsbConnector> GetUsbConnector() const;
    // Logs a warning and returns an empty text: an image the family does not know is not served.
    QString UnrecognizedImage(quint16 wImage) const;

private:
    QSharedPointer<UsbConnector> m_pConnector;
    QMap<QString, CliCommand_t> m_AttributeCliCommands;
};

} // namespace VRN
