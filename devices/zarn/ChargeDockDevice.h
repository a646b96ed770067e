#pragma once

#include "devices/ExternalDevicePayload.h"
#include "devices/serial/Crc16Device.h"
#include "devices/zarn/ChargeDockDevicePayload.h"
#include "devices/zarn/TransactionCounter.h"

#include <QHash>

#include <memory>

class QTimer;

namespace VRN::Zarn
{

// A ZARN charge dock on USB or on the local network. The dock speaks CRC-16 serial packets over
// either link: frames carry its heartbeats and the host's configuration and commands, and the
// serial base serves the firmware update the dock drives. The dock counts as connected while its
// device heartbeats keep coming; each heartbeat fills the dock's tree, each bay heartbeat one
// bay's map. The models fix the family, the package controller and the image targets.
class ChargeDockDevice : public Crc16Device
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            // The entry of a configuration or command list that carries the link ID to use.
            static inline const QString sSessionLinkId = QStringLiteral("sessionLinkId");
            // A command the dock answers with its heartbeats; not an item of the tree.
            static inline const QString sCmdRequestHeartbeat = QStringLiteral("cmdRequestHeartbeat");
        };
    };

    // The dock's waits, given by its controller at creation (tests shorten them there).
    struct Timeouts_t
    {
        uint32_t dwWatchdog = 10000;     // last device heartbeat -> not connected
        uint32_t dwBayCountPoll = 1000;  // Init's checks for the bay count
        uint32_t dwBayCountWait = 15000; // Init gives up without a bay count
        uint32_t dwRequest = MapAttributeItem::s_dwDefaultRequestTimeout; // unconfirmed request fails
    };

    static inline const QString s_sFailedToLoadBayCount = QStringLiteral("Failed to load charge dock bay count");
    static inline const QString s_sDiscardedBayHeartbeat =
        QStringLiteral("Discarded bay heartbeat: received version does not match expected version");
    static constexpr quint32 s_dwBaudRate = 115200;
    static constexpr int s_nNameLengthMax = 24;

    ChargeDockDevice(const QString& sFamily, const Connector::Ptr_t& pConnector,
                     const QSharedPointer<PacketController>& pPacketController);
    ~ChargeDockDevice() override;

    static QString GetUdpListenerMulticastIp();
    static quint16 GetUdpListenerDiscoveryPort();
    static quint16 GetUdpListenerHeartbeatPort();
    static quint16 GetUdpCommandPort();
    static Connector::Ptr_t BuildUdpConnectorFromScanner(const Connector::Ptr_t& pConnector,
                                                         const ExternalDevicePayload::Ptr_t& pPayload);
    static Connector::Ptr_t BuildUsbConnectorFromScanner(const Connector::Ptr_t& pConnector);
    // The transaction ID of the next frame, from the counter the dock shares with the other docks
    // of its controller (its own until the controller gives it one).
    quint16 GetNextTransactionId() const;
    void SetTransactionCounter(const TransactionCounter::Ptr_t& pCounter);

    // Before Init.
    void SetTimeouts(const Timeouts_t& timeouts);
    Timeouts_t GetTimeouts() const;

    // The device id as a decimal number; 0 when it is none or does not fit in 32 bits.
    quint32 GetDockId() const;

    bool Init() override;
    bool IsConnected() override;
    void Close() override;

public Q_SLOTS:
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    void OnFirmwareUpdateCompleted() override;

public:
    Connector::Ptr_t GetConnector() const override;
    void HandleCrc16Packet(const ICrc16SerialProtocol::Command_e& command,
                           const ICrc16SerialProtocol::SubCommand_e& subCommand, const QByteArray& payload) override;

    void SetConfig(const AttributeItem::NestedItems_t& path, const QString& sItem, const QVariant& value,
                   quint16 wLinkId);
    void SendCommand(const AttributeItem::NestedItems_t& path, const QString& sItem, const QVariant& value,
                     quint16 wLinkId);

private:
    using ItemViewList_t = AttributeItem::ItemViewList_t;

    static quint16 SessionLinkId(const ItemViewList_t& views);
    void ApplyDeviceHeartbeat(const QByteArray& record, quint16 wLinkId);
    void ApplyBayHeartbeat(const QByteArray& record);
    struct BayItems_t;
    BayItems_t& BayItemsOf(const ChargeDockDevicePayload::Packet::Payload::BayHeartbeat_t& heartbeat);
    // Adds the maps of bays the dock reports and the tree lacks; bays are never removed.
    void AddBayMaps(quint32 dwBayCount);
    QByteArray BuildConfigFrame(const AttributeItem::NestedItems_t& path, const QString& sItem,
                                const QVariant& value, quint16 wLinkId) const;
    QByteArray BuildCommandFrame(const AttributeItem::NestedItems_t& path, const QString& sItem,
                                 const QVariant& value, quint16 wLinkId) const;
    void SendFrame(const QByteArray& frame);

    QSharedPointer<Connector> m_pConnector;
    Timeouts_t m_Timeouts;
    TransactionCounter::Ptr_t m_pTransactionCounter;
    QTimer* m_pWatchdog;
    quint32 m_dwBayMapCount = 0;
    // The items each bay's heartbeats write, looked up in the tree once.
    QHash<quint8, std::shared_ptr<BayItems_t>> m_BayItems;
};

} // namespace VRN::Zarn
