#pragma once

#include "devices/serial/RecorderUsbConnector.h"
#include "devices/serial/UsbCrc16Device.h"

namespace VRN::Recorder
{

// A Recorder on USB. It reports its version and serial number through its command line, asks for
// the "recorder" image of a Recorder package during an update, and opens its link again on the
// thread it is moved to after initialisation. After an update it shows the update finished at
// once, then reads the version of the rebooted device.
class RecorderDevice : public UsbCrc16Device
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sRecorder = QStringLiteral("RECORDER");
            };
        };
    };

    static inline const QString s_sUnknownCommand = QStringLiteral("Unknown Recorder command");

    static constexpr quint16 s_wRecorderImage = 2;

    RecorderDevice(const QSharedPointer<UsbConnector>& pConnector,
                   const QSharedPointer<PacketController>& pPacketController);

    static QString GetExpectedUsbDescription();

    bool RebindTransportOnCurrentThread() override;

public Q_SLOTS:
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;

public:
    QString GetFwImageTargetString(quint16 wImage) override;
};

} // namespace VRN::Recorder
