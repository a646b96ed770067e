#pragma once

#include "devices/Connector.h"
#include "devices/MulticastMembership.h"
#include "devices/UdpRouteTable.h"
#include "devices/UdpSender.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QQueue>

class QTimer;
class QUdpSocket;

namespace VRN
{

// A peer reached by UDP datagrams. The optional listener (bound to "listenIp":"listenPort",
// possibly in a multicast group) hands out one accepted datagram per Read; Write sends one
// datagram to "destinationIp":"destinationPort" out of every chosen interface, each through a
// short-lived socket bound to that interface's address. Nothing can be sent while the
// listener is unbound. The listener's group membership follows the interfaces (that come, come
// back or change address) on a timer of its own. Instead of binding a socket of its own, the
// listener can be a place in the route table of a listener that several connectors share.
class UdpConnector : public Connector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Protocol
            {
                static inline const QString sUdp = QStringLiteral("udp");
            };

            static inline const QString sSenderIp = QStringLiteral("senderIp");
            static inline const QString sSenderPort = QStringLiteral("senderPort");
            static inline const QString sSenderNetworkInterface = QStringLiteral("senderNetworkInterface");
            static inline const QString sDestinationIp = QStringLiteral("destinationIp");
            static inline const QString sDestinationPort = QStringLiteral("destinationPort");
            static inline const QString sHasListener = QStringLiteral("hasListener");
            static inline const QString sListenIp = QStringLiteral("listenIp");
            static inline const QString sListenPort = QStringLiteral("listenPort");
            static inline const QString sMulticastGroup = QStringLiteral("multicastGroup");
        };
    };

    static inline const QString s_sFailedToBoundUdpListener =
        QStringLiteral("Failed to bound listener socket of UDP connector");
    static inline const QString s_sInvalidMulticastGroup = QStringLiteral("Invalid multicast group");
    static inline const QString s_sSuccessfullyJoinedMulticastGroup =
        QStringLiteral("Successfully joined UDP connector into multicast group");
    static inline const QString s_sFailedToJoinMulticastGroup =
        QStringLiteral("Failed to join UDP connector into multicast group");
    static inline const QString s_sFailedToBoundUdpSender =
        QStringLiteral("Failed to bound sender socket of UDP connector");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write to UDP connector");
    static inline const QString s_sIncompleteWrite = QStringLiteral("Incomplete write to UDP connector");

    // Datagrams received and not yet read; beyond this the oldest are dropped.
    static constexpr qsizetype s_nMaxQueuedDatagrams = 4096;
    // How often the listener's group membership is brought up to date with the interfaces.
    static constexpr int s_nDefaultMembershipRefreshPeriod = 5000;

    explicit UdpConnector(const QString& sId);
    // Copies the other connector's settings; the new listener is unbound.
    explicit UdpConnector(const Connector::Ptr_t& pOther);
    ~UdpConnector() override;

    bool Init() override;
    bool Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Write(const QByteArray& bytes) const override;
    // Hands out one received datagram; a datagram from a sender other than a unicast
    // "destinationIp" leaves bytes untouched. Further received datagrams raise IncomingData
    // again, queued.
    bool Read(QByteArray& bytes) const override;
    void BuildDefaultAttributes() const override;

    // Binds the listener (closing it first when bound) and joins "multicastGroup" on every
    // multicast-capable interface. False when the bind fails or the group is not an address;
    // in the latter case the listener stays bound.
    bool SetListener();
    // How often the listener's group membership follows the interfaces; tests shorten it.
    void SetMembershipRefreshPeriod(int nMilliseconds);

    // From now on the listener is a place in that table of a shared listener, under the given
    // route key, instead of a socket of its own.
    void UseSharedListener(const UdpRouteTable::Ptr_t& pRoutes, quint32 dwRouteKey);
    // A datagram that the shared listener hands to this connector.
    void OnSharedDatagram(const QNetworkDatagram& datagram);

    // Where Write sends, from the connector's values.
    UdpSender::Settings_t GetSenderSettings() const;

private:
    void ConnectMembershipTimer();
    void OnListenerReadyRead();
    // Queues one received datagram; true when the queue was empty before.
    bool Enqueue(QNetworkDatagram datagram);
    QHostAddress DestinationAddress() const;
    bool AttachToSharedListener();
    void DetachFromSharedListener();
    QHostAddress GetMulticastGroup() const;
    bool IsAccepted(const QHostAddress& sender) const;

    QUdpSocket* m_pListener;
    MulticastMembership m_Membership;
    QTimer* m_pMembershipTimer;
    UdpRouteTable::Ptr_t m_pSharedRoutes;
    quint32 m_dwRouteKey = 0;
    bool m_fAttached = false;
    mutable QQueue<QNetworkDatagram> m_Received;
    // The "destinationIp" last checked against, parsed.
    mutable QString m_sAcceptedDestinationIp;
    mutable QHostAddress m_AcceptedDestination;
};

} // namespace VRN
