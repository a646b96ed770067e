#pragma once

#include "core/GatewayDeviceAttributes.h"
#include "devices/Device.h"
#include "devices/zarn/GatewayDevicePayload.h"
#include "devices/zarn/TransactionCounter.h"

#include <QSharedPointer>

#include <functional>
#include <memory>
#include <mutex>

namespace VRN
{
class PacketController;
}

namespace VRN::Zarn
{

class GatewayModeSwitcher;
class GatewayUpdateSession;

// The transport-independent part of a ZARN gateway. It parses what the gateway sends with the
// framing of the gateway's current operation mode, reads the gateway's values (metrics, terminal
// registers, configuration), turns configuration requests into configuration sets, relays
// transmitter frames both ways, leaves the probes for and switches between the application,
// terminal and bootloader modes to its GatewayModeSwitcher, and hands its firmware upload to its
// GatewayUpdateSession.
//
// A subclass owns the transport: it writes packets, appends what it receives under
// IncomingBufferLock and then calls ParseIncomingData, and calls GatewayDevice::Init once its
// link is open.
//
// Init runs on a pool thread of the device controller. Its reads wait for the gateway in short
// nested event loops (500 ms at most each), and so do its probes and switches.
class GatewayDevice : public Device
{
    Q_OBJECT

public:
    using OperationMode_e = GatewayDevicePayload::OperationMode_e;
    using AckCode_e = GatewayDevicePayload::BootloaderMode::AckCode_e;
    using Register_e = GatewayDevicePayload::TerminalMode::Register_e;
    using BufferLock_t = std::shared_ptr<std::scoped_lock<std::recursive_mutex>>;

    struct Attributes
    {
        struct Item : GatewayDeviceAttributes::Attributes::Item
        {
            struct Family
            {
                static inline const QString sZarnGateway = QStringLiteral("zarnGateway");
            };
        };
    };

    // The controller's counter numbers the application-mode and broadcast packets of all its
    // gateways; a gateway has its own until its controller gives it one.
    void SetSequenceCounter(const TransactionCounter::Ptr_t& pCounter);

    static inline const QString s_sExpectedConnectorDescription = QStringLiteral("Gateway");
    static inline const QString s_sUpdateMainTarget = QStringLiteral("main");
    static inline const QString s_VersionSegmentDefault = QStringLiteral("0");
    static inline const QString s_sNotUpdateableBootloaderVersion = QStringLiteral("1.10");
    static inline const QString s_sFailedToReadApplicationAttributes =
        QStringLiteral("Failed to read ZARN Gateway Application mode attributes");
    static inline const QString s_sFailedToReadTerminalAttributes =
        QStringLiteral("Failed to read ZARN Gateway Terminal mode attributes");
    static inline const QString s_sInvalidRegisterAttributePair =
        QStringLiteral("No attribute provided for requested register. Cannot complete read.");
    static inline const QString s_sInvalidTransmitterFrameType = QStringLiteral("Invalid transmitter frame type");
    static inline const QString s_sTransmitterPayloadTooShort =
        QStringLiteral("Relayed transmitter payload too short; bytes");
    static inline const QString s_sAttributeItemCannotBeSet =
        QStringLiteral("The attribute item for the given identifier cannot be updated");
    static inline const QString s_sCannotHandleDevicePayloadType =
        QStringLiteral("Cannot handle ZARN Gateway payload type");
    static inline const QString s_sFailedToParseUnknownApplicationCommand =
        QStringLiteral("Failed to parse Application mode packet - unknown command");
    static inline const QString s_sFailedToParseUnknownTerminalCommand =
        QStringLiteral("Failed to parse Terminal mode packet - unknown command");
    static inline const QString s_sFailedToParseUnknownBootloaderCommand =
        QStringLiteral("Failed to parse Bootloader mode packet - unknown command");
    static inline const QString s_sFailedToParseUnknownModePacket =
        QStringLiteral("Failed to parse incoming packet - unknown operation mode");
    static inline const QString s_sIncomingBufferFull =
        QStringLiteral("ZARN Gateway receive buffer full - oldest bytes dropped");
    static inline const QString s_sFwPacketNotSet = QStringLiteral("Firmware packet not set");
    static inline const QString s_sFwImageNotSendable =
        QStringLiteral("The firmware package is not available or its main image cannot be sent");
    static inline const QString s_sBadBootloaderAck = QStringLiteral("Received bad bootloader ACK");
    static inline const QString s_sNoBootloaderAck = QStringLiteral("No bootloader ACK received in time");
    static inline const QString s_sFailedToSendFwData = QStringLiteral("Failed to send firmware data to ZARN Gateway");
    static inline const QString s_sDisconnectedDuringUpdate =
        QStringLiteral("ZARN Gateway disconnected during the firmware update");
    static inline const QString s_sFailedToLoadAttributes = QStringLiteral("Failed to load attributes");

    // Waits for metrics and register replies.
    static constexpr uint32_t s_dwReplyPoll = 50;
    static constexpr uint32_t s_dwReplyTimeout = 500;

    // The firmware upload's waits, per device. The acknowledgement of a line may take the line's
    // own time on the slowest bootloader link (38400 baud, 10 bits a byte) on top of the fixed
    // time-out.
    static constexpr uint32_t s_dwDefaultAckTimeout = 5000;
    static constexpr uint32_t s_dwBootloaderBytesPerSecond = 3840;
    static constexpr uint32_t s_dwDefaultRebootPause = 1000;
    static constexpr uint32_t s_dwDefaultRecoveryPoll = 1000;
    static constexpr uint32_t s_dwDefaultRecoveryTimeout = 40000;

    struct UpdateTimings_t
    {
        uint32_t dwAckTimeout = s_dwDefaultAckTimeout;
        uint32_t dwRebootPause = s_dwDefaultRebootPause;
        uint32_t dwRecoveryPoll = s_dwDefaultRecoveryPoll;
        uint32_t dwRecoveryTimeout = s_dwDefaultRecoveryTimeout;
    };

    // Bytes kept for parsing at most; beyond it the oldest go. Only a gateway in no known mode
    // lets the buffer grow: every framing drops what cannot become a packet.
    static constexpr qsizetype s_nMaxIncomingBufferSize = 64 * 1024;
    static constexpr quint8 s_byUnicastLifetime = 30;
    static constexpr quint8 s_byDefaultBroadcastLifetime = 10;

    GatewayDevice(const QString& sId, QSharedPointer<PacketController> pPacketController);
    ~GatewayDevice() override;

    // The waits of this gateway's uploads; its controller gives them at creation.
    void SetUpdateTimings(const UpdateTimings_t& timings);
    UpdateTimings_t GetUpdateTimings() const;
    GatewayUpdateSession& GetUpdateSession() const;

    // The USB description that identifies a gateway.
    static QString GetExpectedUsbDescription();

    bool Init() override;
    bool IsUpdateable() override;
    bool RequestFirmwareUpdate(const QString& sPackageId) override;

public Q_SLOTS:
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    void OnDisconnected() override;

public:
    virtual void ParseMetricsReplyPayload(const QByteArray& payload);
    // Sends one packet of any framing; false when the transport did not take it.
    virtual bool WritePacket(const QByteArray& packet) = 0;
    virtual void LoadBootloaderModeAttributes() = 0;
    virtual void LoadAttributesFromConnector() = 0;

    // Probes for and switches between the gateway's modes.
    GatewayModeSwitcher& GetModeSwitcher() const;

    bool LoadAttributes();
    bool RequestRegisterRead(Register_e reg, const QString& sItem, const QString& sSubItem);
    void SetConfig(const AttributeItem::NestedItems_t& path, const QString& sItem, const QVariant& value);
    void StopCurrentBroadcast();
    void SendToTransmitter(const QByteArray& payload);
    void ParseIncomingData();
    BufferLock_t IncomingBufferLock();
    void UpdateFirmwareVersionAttribute();
    void UpdateBootloaderVersionAttribute();

    OperationMode_e GetOperationMode() const;
    AckCode_e GetLastBootloaderAck() const;
    qsizetype GetIncomingBufferSize();

    // The operation mode is the device's own: it changes by the writes below, which set the mode
    // they go out in (a USB gateway takes its baud rate from it), by what the parser finds, and by
    // the probes and switches.
    bool WriteInMode(OperationMode_e mode, const QByteArray& packet);
    void SetOperationMode(OperationMode_e mode);
    bool IsTerminalModePossible() const;
    // Drops what was received and not yet parsed, and what the link holds and has not handed over.
    void DropIncomingData();

    // The values an update session reads again once the gateway is back.
    struct RegisterRead_t
    {
        Register_e reg;
        const QString& sItem;
        const QString& sSubItem;
    };
    static const QList<RegisterRead_t>& VersionRegisterReads();
    QByteArray ConfigQuery() const;
    quint16 NextSequence() const;
    // The metrics reply has given the serial number and the firmware version.
    bool HasApplicationAttributes() const;
    void TakeApplicationAttributes();
    bool HasText(const QString& sItem, const QString& sSubItem = QString()) const;
    void UpdateBroadcastStopSupport();

protected:
    void SetTerminalModePossible(bool fPossible);
    // True while Init runs: the device id follows what the gateway reports only then, because
    // the controller files the device under the id it has after Init.
    bool IsInitializing() const;
    // Appends received bytes to the receive buffer, keeping at most its maximum size.
    void AppendIncomingData(const QByteArray& bytes);
    // Reads what the link holds into the receive buffer and parses it, under the buffer's lock; a
    // failed read is logged with the transport's own text.
    void ReceiveFrom(const Connector& connector, const QString& sReadFailure);
    // A link closed by the host ends a running update, as a lost one does.
    void EndUpdateOnLinkLoss();

private:
    using Mode_e = OperationMode_e;

    // Parses a copy of the receive buffer packet by packet from its start, then drops what the
    // parser has passed: one step takes the packet at or after the offset and handles it.
    using StreamStep_t = std::function<bool(const QByteArray& buffer, quint32 dwOffset, quint32& dwNext)>;
    void ParseStream(const StreamStep_t& parseAndHandleNext);
    void ParseApplicationModeData();
    void ParseTerminalModeData();
    void ParseBootloaderModeData();
    void HandleApplicationPacket(GatewayDevicePayload::ApplicationMode::CommandId_e command, const QByteArray& payload);
    // False after a bad acknowledgement: the rest of the buffer waits for the next arrival.
    bool HandleBootloaderAck(AckCode_e ackCode);
    void ParseRegisterReplyPayload(quint16 wRegister, const QByteArray& value);
    void ParseConfigReplyPayload(const QByteArray& payload);
    void SetVersionPart(const QString& sItem, const QString& sSubItem, const QByteArray& value);
    void ConsumeIncomingBytes(qsizetype nCount);

    Mode_e m_OperationMode = Mode_e::None;
    AckCode_e m_LastBootloaderAck = AckCode_e::NotReceived;
    bool m_fTerminalModePossible = false;
    bool m_fInitializing = false;
    QByteArray m_IncomingBuffer;
    bool m_fIncomingOverflowReported = false;
    std::recursive_mutex m_IncomingBufferMutex;
    QSharedPointer<PacketController> m_pPacketController;
    TransactionCounter::Ptr_t m_pSequenceCounter = TransactionCounter::Ptr_t::create();
    // The update session drives the switcher: the switcher comes first.
    GatewayModeSwitcher* m_pModeSwitcher;
    GatewayUpdateSession* m_pUpdateSession;
};

} // namespace VRN::Zarn
