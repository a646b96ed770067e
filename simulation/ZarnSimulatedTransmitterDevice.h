#pragma once

#include "devices/DummyConnector.h"
#include "devices/zarn/TransactionCounter.h"
#include "simulation/SimulatedTransmitterDevice.h"

#include <QTimer>

namespace VRN::Zarn
{

// A ZARN body-pack transmitter without a transport of its own: like a real one, heard only
// through gateways. Every 1000 to 2001 ms it hands out a heartbeat frame as a device payload for
// the simulated gateways to relay; its battery charge, MCU temperature and heartbeat counter move
// from one heartbeat to the next. It takes no configuration, commands or payloads.
class SimulatedTransmitterDevice : public VRN::SimulatedTransmitterDevice
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sZarnSimulatedTransmitter = QStringLiteral("zarnSimulatedTransmitter");
            };
        };

        struct Settings
        {
            static inline const QString sDeviceId = QStringLiteral("deviceId");
        };
    };

    // Every simulated transmitter sends to this destination id.
    static constexpr quint16 s_wDestinationId = 1;

    // The settings are not read: the controller has taken the id from them.
    // The transmitters of one simulated controller number their frames from its counter; a transmitter made
    // without one has its own.
    SimulatedTransmitterDevice(const QString& sId, const QVariantMap& settings,
                               const TransactionCounter::Ptr_t& pTransactionCounter = {});
    ~SimulatedTransmitterDevice() override;

    bool Init() override;
    bool IsConnected() override;
    void Close() override;
    Connector::Ptr_t GetConnector() const override;

public Q_SLOTS:
    void SendHeartbeat();
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;

private:
    // Counts the heartbeat and draws the gap to the next one from the sleep/wake interval.
    int GenerateHeartbeatPeriod();
    void UpdateMcuTemperature();
    // A saw-tooth between 5 and 95: discharges down to 5, then charges up to 95.
    void UpdateBatteryStateOfCharge();
    QByteArray BuildHeartbeatFramePacket() const;
    void SendToGateway(const QByteArray& frame);

    const TransactionCounter::Ptr_t m_pTransactionCounter;

    QSharedPointer<DummyConnector> m_pConnector;
    QTimer* m_pHeartbeatTimer;
};

} // namespace VRN::Zarn
