#pragma once

#include "devices/UdpSender.h"
#include "devices/zarn/ChargeDockDevicePayload.h"
#include "devices/zarn/TransactionCounter.h"
#include "devices/zarn/ZarnUdpConnector.h"
#include "simulation/SimulatedChargeDockDevice.h"

#include <QTimer>

#include <atomic>
#include <memory>

namespace VRN::Zarn
{

// A Corvid charge dock on the local network. It announces itself to the dock multicast group
// every 3000 ms and, every 1000 to 2001 ms, multicasts its device heartbeat followed by one
// heartbeat per bay. Its bays charge, discharge or move towards their storage level. It only
// sends, through sockets it keeps from Init to Close; it reads nothing, so it does not listen:
// configuration and commands change nothing.
class SimulatedChargeDockDevice : public VRN::SimulatedChargeDockDevice
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sZarnSimulatedChargeDock = QStringLiteral("zarnSimulatedChargeDock");
            };
        };

        struct Settings
        {
            // A decimal unsigned 32-bit number; the controller checks it.
            static inline const QString sDeviceId = QStringLiteral("deviceId");
            // Send through this interface only.
            static inline const QString sNetworkInterface = QStringLiteral("networkInterface");
            // Send from this address of the computer (a dock with an address of its own).
            static inline const QString sSenderIp = QStringLiteral("senderIp");
            // The value written into the dock-id field of its frames, a decimal unsigned 32-bit
            // number: the dock's own id unless given (a dock may write another value there, such
            // as 1; its discovery always carries its own id).
            static inline const QString sFrameDockId = QStringLiteral("frameDockId");
        };
    };

    static inline const QString s_sExpectedConnectorDescription = QStringLiteral("WD-Corvid");
    static constexpr int s_nDiscoveryPeriod = 3000;

    // The docks of one simulated controller number their frames from its counter; a dock made
    // without one has its own.
    SimulatedChargeDockDevice(const QString& sId, const QVariantMap& settings,
                              const TransactionCounter::Ptr_t& pTransactionCounter = {});
    ~SimulatedChargeDockDevice() override;

    // Binds the sending sockets, creates the bays, sends the first discovery and starts both
    // timers. False when a connector has no interface to send from.
    bool Init() override;
    // True while the heartbeat timer runs.
    bool IsConnected() override;
    void Close() override;
    Connector::Ptr_t GetConnector() const override;

public Q_SLOTS:
    // One heartbeat tick: the device heartbeat, then each bay's step and heartbeat.
    void SendHeartbeat();
    void SendDiscovery();
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;

private:
    using DeviceHeartbeat_t = ChargeDockDevicePayload::Packet::Payload::DeviceHeartbeat_t;
    using BayHeartbeat_t = ChargeDockDevicePayload::Packet::Payload::BayHeartbeat_t;

    void LoadConnector(UdpConnector& connector, quint16 wPort, const QString& sSenderIp,
                       const QVariantMap& settings);
    int GenerateHeartbeatPeriod();
    quint8 GetBayCount() const;
    void CreateBays();
    void UpdateBaySimulation(quint8 byBay);
    QByteArray BuildDiscoveryPacket() const;
    QByteArray BuildHeartbeatFramePacket() const;
    QByteArray BuildBayHeartbeatFramePacket(quint8 byBay) const;
    DeviceHeartbeat_t GetDeviceHeartbeat() const;
    BayHeartbeat_t GetBayHeartbeat(quint8 byBay) const;
    // The dock id: the device id as a decimal number, 0 when it is none.
    quint32 GetDockId() const;

    const TransactionCounter::Ptr_t m_pTransactionCounter;
    const quint32 m_dwFrameDockId;

    QSharedPointer<UdpConnector> m_pDiscoveryConnector;
    QSharedPointer<UdpConnector> m_pHeartbeatConnector;
    QTimer* m_pHeartbeatTimer;
    QTimer* m_pDiscoveryTimer;
    // Bound from the connectors' values while the dock runs.
    std::unique_ptr<UdpSender> m_pDiscoverySender;
    std::unique_ptr<UdpSender> m_pHeartbeatSender;
};

} // namespace VRN::Zarn
