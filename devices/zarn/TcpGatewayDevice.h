#pragma once

#include "devices/ExternalDevicePayload.h"
#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/ZarnTcpSocketConnector.h"

#include <QUdpSocket>
#include <QWeakPointer>

#include <mutex>

namespace VRN::Zarn
{

// A ZARN gateway on the local network. Discovery is a broadcast configuration query ("CQ") that
// the gateway answers with its network settings ("CR"); the device then talks to the gateway in
// application mode over TCP, at the address the answer came from. A keep-alive goes out whenever
// the controller checks the link. Reboot and new network settings are broadcast commands ("RC",
// "CS") that every gateway hears and the one named by its MAC address acts on; they leave through
// one UDP socket that all network gateways of the process share. A network gateway has no
// terminal mode and cannot be updated.
class TcpGatewayDevice : public GatewayDevice
{
    Q_OBJECT

public:
    // The DNS server a gateway last reported, kept with its link for the network-settings command.
    struct ConnectorItem
    {
        static inline const QString sDnsServer = QStringLiteral("dnsServer");
    };

    static constexpr quint16 s_wUdpProbePort = 20789;
    static constexpr quint16 s_wUdpListenerPort = 20790;
    // The TCP port of a gateway that answered from the discovery port itself.
    static constexpr quint16 s_wDefaultTcpPort = 2021;

    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write data to ZARN TCP Gateway");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read data from ZARN TCP Gateway");
    static inline const QString s_sNestedCommand =
        QStringLiteral("Cannot send ZARN TCP Gateway nested command attributes");
    static inline const QString s_sUnknownCommand = QStringLiteral("Unknown ZARN TCP Gateway command");
    static inline const QString s_sKeepAliveFailed =
        QStringLiteral("Failed to send keep alive packet to device in mode");
    static inline const QString s_sFailedToBindUdpSocket =
        QStringLiteral("Failed to bound ZARN Gateway UDP socket. Commands are not going to reach the device.");
    static inline const QString s_sFailedToSendCommand = QStringLiteral("Failed to send ZARN TCP Gateway command");
    static inline const QString s_sOtherAddressReported =
        QStringLiteral("ZARN Gateway reports another address than the one it answered from");

    // The device works on its own copy of the connector, which it owns.
    explicit TcpGatewayDevice(const QSharedPointer<Zarn::TcpSocketConnector>& pConnector);
    ~TcpGatewayDevice() override;

    // The socket of the broadcast commands, bound to the discovery port: made when nobody holds
    // it, shared while anybody does (the controllers and every network gateway keep a reference),
    // released with the last reference. Null once the application quits.
    static QSharedPointer<QUdpSocket> InitUdpSocket();

    // The discovery of network gateways: a configuration query (numbered by the controller's
    // counter) broadcast to the probe port, answers heard on the listener port.
    static QByteArray GetUdpProbePacket(quint16 wSequence);
    static quint16 GetUdpProbePort();
    static QString GetUdpProbeIp();
    static quint16 GetUdpListenerPort();

    // The TCP link of the gateway that sent the configuration reply the UDP scanner found, addressed
    // to where the reply came from; null for anything else.
    static Connector::Ptr_t BuildTcpConnectorFromScanner(const Connector::Ptr_t& pConnector,
                                                         const ExternalDevicePayload::Ptr_t& pPayload);

    bool Init() override;
    // Sends the keep-alive of the current mode while the link is up.
    bool IsConnected() override;
    void Close() override;

public Q_SLOTS:
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void OnIncomingData() override;

public:
    void SendCommand(const AttributeItem::NestedItems_t& path, const QString& sItem, const QVariant& value);
    Connector::Ptr_t GetConnector() const override;
    bool WritePacket(const QByteArray& packet) override;
    void LoadBootloaderModeAttributes() override;
    void LoadAttributesFromConnector() override;

    // The "CS" packet for the settings ("ipAddress", "subnetMask", "gatewayIp"; each missing one
    // as the gateway has it now); empty when an address is not a valid IPv4 address.
    QByteArray BuildBroadcastConfigSetPacket(const QVariantMap& settings) const;

private:
    QByteArray KeepAlivePacket() const;
    void Broadcast(const QByteArray& packet) const;

    static std::mutex s_UdpSocketMutex;
    static QWeakPointer<QUdpSocket> s_pUdpSocket;

    QSharedPointer<Zarn::TcpSocketConnector> m_pConnector;
    QSharedPointer<QUdpSocket> m_pUdpSocket;
};

} // namespace VRN::Zarn
