#pragma once

#include "devices/zarn/GatewayDevicePayload.h"
#include "devices/zarn/TransactionCounter.h"
#include "devices/zarn/ZarnTcpServerConnector.h"
#include "devices/zarn/ZarnUdpConnector.h"
#include "simulation/ApplicationRequestStreams.h"
#include "simulation/SimulatedGatewayDevice.h"

namespace VRN::Zarn
{

// A ZARN gateway in application mode on the local network. It answers the discovery and
// network-settings broadcasts ("CQ", "CS") with "CR" to the broadcast address, serves the
// configuration and metrics requests of its TCP clients (every answer goes to every client),
// hands transmitter load messages to simulated transmitters and relays the frames of simulated
// transmitters to its clients as if it had heard them over the air.
class SimulatedGatewayDevice : public VRN::SimulatedGatewayDevice
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item : VRN::SimulatedGatewayDevice::Attributes::Item
        {
            struct Family
            {
                static inline const QString sZarnSimulatedGateway = QStringLiteral("zarnSimulatedGateway");
            };
        };

        // A missing key, or one that holds no value, leaves the default.
        struct Settings
        {
            static inline const QString sDeviceId = QStringLiteral("deviceId");
            static inline const QString sPort = QStringLiteral("port");
            static inline const QString sMacAddress = QStringLiteral("macAddress");
            static inline const QString sMaxConnections = QStringLiteral("maxConnections");
            // Serve and answer on this interface's IPv4 address only.
            static inline const QString sNetworkInterface = QStringLiteral("networkInterface");
        };
    };

    static inline const QString s_sEmptyDeviceId =
        QStringLiteral("Failed to initialize ZARN Simulated Gateway - Empty device id");
    static inline const QString s_sFailedToReadTcp =
        QStringLiteral("Failed to read data from ZARN Simulated Gateway TCP Server Connector device");
    static inline const QString s_sFailedToParseApplicationPacket =
        QStringLiteral("Failed to parse ZARN Simulated Gateway Application mode packet");
    static inline const QString s_sUnknownApplicationCommand =
        QStringLiteral("Failed to parse ZARN Simulated Gateway Application packet - unknown command");
    static inline const QString s_sFailedToWriteTcp =
        QStringLiteral("Failed to write data to ZARN Simulated Gateway TCP Server Connector device");
    static inline const QString s_sFailedToReadUdp =
        QStringLiteral("Failed to read data from ZARN Simulated Gateway UDP Connector device");
    static inline const QString s_sFailedToParseBroadcastPacket =
        QStringLiteral("Failed to parse ZARN Simulated Gateway Broadcast packet");
    static inline const QString s_sUnknownBroadcastCommand =
        QStringLiteral("Failed to parse ZARN Simulated Gateway Broadcast packet - unknown command");
    static inline const QString s_sConfigSetForAnotherGateway =
        QStringLiteral("ZARN Simulated Gateway ignores a Broadcast config set for another MAC address");
    static inline const QString s_sFailedToWriteUdp =
        QStringLiteral("Failed to write data to ZARN Simulated Gateway UDP Connector device");
    static inline const QString s_sInvalidTransmitterFrameType =
        QStringLiteral("Invalid ZARN Simulated Transmitter frame type");
    static inline const QString s_sUnhandledPayloadType =
        QStringLiteral("Cannot handle ZARN Simulated Gateway payload type");

    // The gateways of one simulated controller number their frames from its counter; a gateway made
    // without one has its own.
    SimulatedGatewayDevice(const QString& sId, const QVariantMap& settings,
                           const TransactionCounter::Ptr_t& pTransactionCounter = {});
    ~SimulatedGatewayDevice() override;

    // Listens on the TCP server and binds the broadcast listener.
    bool Init() override;
    // True while the TCP server listens.
    bool IsConnected() override;
    void Close() override;
    Connector::Ptr_t GetConnector() const override;

    // The signal level a relayed frame is reported at: -30 to -9.
    static qint8 GenerateRssi();

public Q_SLOTS:
    // Relays the frames of simulated transmitters to every TCP client.
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    // The simulated gateway changes only through the wire.
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void OnIncomingTcpData(const QString& sTcpSocketId);
    void OnIncomingUdpData();

private:
    using Request_t = ApplicationRequestStreams::Request_t;

    void LoadTcpServerConnector(const QVariantMap& settings);
    void LoadUdpConnector(const QVariantMap& settings);
    void LoadDeviceSettings();

    void HandleApplicationRequest(const Request_t& request);
    void HandleBroadcast(const QByteArray& datagram);
    QByteArray BuildConfigReplyPacket(quint16 wSequence) const;
    QByteArray BuildMetricsReplyPacket(quint16 wSequence) const;
    QByteArray BuildBroadcastConfigReplyPacket(quint16 wSequence) const;
    bool ParseConfigSetPayload(const QByteArray& payload);
    // False when the record is short or addressed to another gateway's MAC address.
    bool ParseBroadcastConfigSetPayload(const QByteArray& payload);
    void SendToTransmitter(const QByteArray& payload);
    void WriteTcpPacket(const QByteArray& packet) const;
    void WriteUdpPacket(const QByteArray& packet) const;

    const TransactionCounter::Ptr_t m_pTransactionCounter;

    GatewayDevicePayload::OperationMode_e m_OperationMode;
    QSharedPointer<Zarn::TcpServerConnector> m_pTcpServerConnector;
    QSharedPointer<Zarn::UdpConnector> m_pUdpConnector;
    ApplicationRequestStreams m_RequestStreams;
};

} // namespace VRN::Zarn
