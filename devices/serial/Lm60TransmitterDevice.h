#pragma once

#include "devices/serial/Lm60UsbConnector.h"
#include "devices/serial/UsbCrc16Device.h"

namespace VRN::Lm60
{

// An LM60 body-pack transmitter on USB. It reports its version, serial number and name through
// its command line (the serial number needs the account packet first) and asks for the "main",
// "radio" and "codec" images of an LM60 package during an update. After an update it shows the
// update running until it has read the version of the rebooted device.
class TransmitterDevice : public UsbCrc16Device
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sLm60Transmitter = QStringLiteral("lm60Transmitter");
            };
        };
    };

    static inline const QString s_sUnknownCommand = QStringLiteral("Unknown ZARN Transmitter command");

    static constexpr quint16 s_wMainImage = 2;
    static constexpr quint16 s_wRadioImage = 4;
    static constexpr quint16 s_wCodecImage = 6;

    TransmitterDevice(const QSharedPointer<UsbConnector>& pConnector,
                      const QSharedPointer<PacketController>& pPacketController);

    static QString GetExpectedUsbDescription();

public Q_SLOTS:
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;

public:
    void SetAttributeValue(const QString& sKey, const QVariant& value) override;
    QString GetFwImageTargetString(quint16 wImage) override;
};

} // namespace VRN::Lm60
