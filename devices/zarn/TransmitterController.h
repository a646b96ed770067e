#pragma once

#include "devices/GuardedValue.h"
#include "devices/TransmitterController.h"
#include "devices/zarn/TransmitterDevice.h"

namespace VRN::Zarn
{

// The ZARN transmitters heard through gateways. There is no scanner: a transmitter device is
// created the first time a gateway relays a frame from an id the controller does not know.
// Configuration addressed to a group id becomes a broadcast for the gateways.
//
// Its owner connects the gateway controller's DevicePayloadAvailable to RequestSendDevicePayload,
// and this controller's DevicePayloadAvailable (frames, broadcasts, stop requests) to the gateway
// controller's RequestSendDevicePayload.
class TransmitterController : public VRN::TransmitterController
{
    Q_OBJECT

public:
    static inline const QString s_sUnknownDeviceId =
        QStringLiteral("Cannot set config attribute for a unknown device id");

    // Lifetime of a broadcast, in the gateway's units, when the request names none.
    static constexpr quint8 s_byDefaultBroadcastExpireTime = 10;

    TransmitterController() = default;
    ~TransmitterController() override;

    QString GetFamily() const override;
    using VRN::TransmitterController::RequestSetConfig;
    void RequestSetConfig(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views) override;
    void RequestSendDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;
    void CreateDevice(Connector::Ptr_t pConnector) override;

    // The waits of the transmitters created afterwards.
    void SetDeviceTimeouts(const TransmitterDevice::Timeouts_t& timeouts);
    TransmitterDevice::Timeouts_t GetDeviceTimeouts() const;

private:
    void RequestSetGroupConfig(quint16 wGroupId, const AttributeItem::ItemViewList_t& views);
    void CreateUnknownTransmitters(const VRN::DevicePayload::Ptr_t& pPayload);
    // Only a relayed frame that opens and comes from one transmitter may create a device.
    static bool IsFromTransmitter(const VRN::DevicePayload::Ptr_t& pPayload);

    // Set on the controller's thread, read by creations on the pool.
    GuardedValue<TransmitterDevice::Timeouts_t> m_DeviceTimeouts;
    const TransactionCounter::Ptr_t m_pTransactionCounter =
        TransactionCounter::Ptr_t::create(TransmitterDevice::s_wLastTransactionId);
};

} // namespace VRN::Zarn
