#pragma once

#include "core/MapAttributeItem.h"
#include "core/MapListAttributeItem.h"
#include "core/TransmitterDeviceAttributes.h"
#include "devices/Device.h"
#include "devices/DummyConnector.h"
#include "devices/zarn/TransactionCounter.h"
#include "devices/zarn/TransmitterDevicePayload.h"

#include <QElapsedTimer>
#include <QSharedPointer>

#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

namespace VRN::Zarn
{

// One ZARN body-pack transmitter, heard only through gateways. It has no transport: everything it
// receives or sends is a device payload that the controllers route between it and the gateways.
// Relayed heartbeats fill its attribute tree; "rssiList" keeps the gateways that hear it with
// their levels; it counts as out of range when no heartbeat arrived for a while. Configuration
// requests and commands become transmitter frames for the gateways to send.
//
// It lives on its controller's thread, like every transmitter device of that controller; they
// share the controller's transaction counter.
class TransmitterDevice : public Device
{
    Q_OBJECT

public:
    using Heartbeat_t = TransmitterDevicePayload::Packet::Payload::Heartbeat_t;

    struct Attributes
    {
        struct Item : TransmitterDeviceAttributes::Attributes::Item
        {
            struct Family
            {
                static inline const QString sZarnTransmitter = QStringLiteral("zarnTransmitter");
            };

            // Pseudo-items of a configuration or command list; they are not in the tree.
            // The link ID to put in the frames of the request.
            static inline const QString sSessionLinkId = QStringLiteral("sessionLinkId");
            // Ends the current broadcast to a group.
            static inline const QString sStopBroadcast = QStringLiteral("stopBroadcast");
            // Names under which the packed masks are sent.
            static inline const QString& sUiFeatureBitmask = TransmitterDevicePayload::Item::sUiFeatureBitMask;
            static inline const QString& sFrequencyAllocFeatureMask =
                TransmitterDevicePayload::Item::sFrequencyAllocFeatureMask;
        };
    };

    static inline const QString s_sCannotHandlePayloadType = QStringLiteral("Cannot handle device payload type");
    static inline const QString s_sInvalidRelayPacket = QStringLiteral("Invalid ZARN Gateway relay packet");
    static inline const QString s_sInvalidFramePacket = QStringLiteral("Invalid ZARN Transmitter frame packet");
    static inline const QString s_sUnsupportedProduct = QStringLiteral(
        "Invalid heartbeat packet from a ZARN Transmitter: product id is not currently supported");
    static inline const QString s_sNestedConfig =
        QStringLiteral("Cannot update the value of ZARN Transmitter nested config attributes");
    static inline const QString s_sCannotUpdateValue =
        QStringLiteral("Cannot update value for ZARN Transmitter attribute");
    static inline const QString s_sNestedCommand =
        QStringLiteral("Cannot send ZARN Transmitter nested command attributes");
    static inline const QString s_sUnknownCommand = QStringLiteral("Unknown ZARN Transmitter command");
    static inline const QString s_sCannotBroadcast =
        QStringLiteral("Cannot broadcast update value for ZARN Transmitter attribute");

    // A transmitter not heard for this long is out of range, and a gateway that relayed nothing of
    // it for this long leaves its "rssiList".
    static constexpr uint32_t s_dwDefaultRangeTimeout = 10000;

    // The device's waits, given by its controller at creation (tests shorten them there).
    struct Timeouts_t
    {
        uint32_t dwRange = s_dwDefaultRangeTimeout;
        // A configuration request the transmitter does not confirm in this time fails.
        uint32_t dwRequest = MapAttributeItem::s_dwDefaultRequestTimeout;
    };

    // Transaction ids run 1 … 0xFEFF, then 0; 0xFF00 and above are never used.
    static constexpr quint16 s_wLastTransactionId = 0xFEFF;

    // The devices of one controller share its counter; without one the device has its own.
    TransmitterDevice(const QSharedPointer<DummyConnector>& pConnector, const Timeouts_t& timeouts,
                      const TransactionCounter::Ptr_t& pTransactionCounter = {});
    explicit TransmitterDevice(const QSharedPointer<DummyConnector>& pConnector);
    ~TransmitterDevice() override;

    bool Init() override;
    bool IsConnected() override;
    void Close() override;
    Connector::Ptr_t GetConnector() const override;

    quint16 GetNextTransactionId() const;

    // 0xFF00 to 0xFF0F name a transmitter group, 0xFFFF every transmitter.
    static bool IsBroadcastGroupId(quint16 wId);
    // A device id read as an unsigned decimal number cut to 16 bits; 0 when it does not read.
    static quint16 ToTransmitterId(const QString& sId);
    // A "powerMode" or "muteMode" frame for a whole group; null for any other item, or when the
    // frame cannot be built.
    static DevicePayload::Ptr_t BuildSetConfigBroadcastRelayPayload(const QString& sItem, const QVariant& value,
                                                                    quint16 wGroupId, quint16 wLinkId,
                                                                    quint8 byExpireTime);
    static DevicePayload::Ptr_t BuildStopBroadcastDevicePayload(quint16 wGroupId);

public Q_SLOTS:
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;

private Q_SLOTS:
    void OnOutOfRange();

private:
    // The device's own address and security, common to every frame it builds.
    struct FrameTarget_t
    {
        quint8 byProductId = 0;
        quint16 wDestinationId = 0;
        bool bSecured = false;
    };

    using HeartbeatValues_t = QList<std::optional<QVariant>>;

    void KeepInRange();
    void UpdateRssi(const QString& sGatewayId, qint8 nRssi, quint8 byRfChannel);
    MapListAttributeItem::NestedMapPtr_t RssiEntry(const MapListAttributeItem& list, const QString& sGatewayId);
    // Rssi, time and radio channel, in that order.
    static void WriteRssiEntry(const NestedMapAttributeItem& entry, const QVariantList& values);
    void ParseHeartbeatPayload(const QByteArray& payload, quint16 wLinkId, bool bSecured);
    bool AcceptsHeartbeatCounter(quint16 wCounter) const;
    AttributeItem::ItemViewList_t UpdateProperties(const Heartbeat_t& heartbeat, const HeartbeatValues_t& values,
                                                   bool bSecured);
    AttributeItem::ItemViewList_t UpdateConfigConstraints(quint8 byProductId);
    AttributeItem::ItemViewList_t UpdateConfig(const HeartbeatValues_t& values, quint16 wLinkId);
    AttributeItem::ItemViewList_t UpdateStatus(const HeartbeatValues_t& values);

    void SetConfig(const AttributeItem::NestedItems_t& path, const QString& sItem, const QVariant& value,
                   quint16 wLinkId);
    void SendSetConfigToGateway(const QString& sItem, const QVariant& value, quint16 wLinkId);
    void SendUiFeatureMask(const QString& sItem, const QVariant& value, const FrameTarget_t& target, quint16 wLinkId);
    void SendFrequencyAllocMask(const QString& sItem, const QVariant& value, const FrameTarget_t& target,
                                quint16 wLinkId);
    // Sends the frame built for a configuration request; a frame the builder refused fails the
    // request at once instead of leaving it to its time-out.
    bool SendConfigFrame(const QString& sItem, const QByteArray& frame);
    void FailRequest(const QString& sItem);
    void SendCommand(const AttributeItem::NestedItems_t& path, const QString& sItem, quint16 wLinkId);
    void SendCommandToGateway(const QString& sItem, quint16 wLinkId);
    void SendToGateway(const QByteArray& frame);
    FrameTarget_t GetFrameTarget() const;

    static quint16 GetSessionLinkId(const AttributeItem::ItemViewList_t& itemViewList);

    QSharedPointer<DummyConnector> m_pConnector;
    const Timeouts_t m_Timeouts;
    const TransactionCounter::Ptr_t m_pTransactionCounter;
    quint16 m_wLastHeartbeatCounter;
    QSharedPointer<QTimer> m_pInRangeTimer;
    QElapsedTimer m_LastHeard;
    // The items a heartbeat writes, looked up in the tree once.
    struct HeartbeatItems_t;
    std::unique_ptr<HeartbeatItems_t> m_pHeartbeatItems;
};

} // namespace VRN::Zarn
