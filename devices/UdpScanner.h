#pragma once

#include "devices/MulticastMembership.h"
#include "devices/Scanner.h"

#include <QHostAddress>
#include <QNetworkDatagram>

class QUdpSocket;

namespace VRN
{

// Finds network peers by UDP: one listener on a fixed port, possibly in a multicast group,
// reports every datagram that passes the prefix filter as a new UdpConnector addressed to its
// sender ("address::port"); on every tick the group membership follows the interfaces, and an
// optional probe goes out of every interface.
class UdpScanner : public Scanner
{
    Q_OBJECT

public:
    static inline const QString s_sFailedToBindListener =
        QStringLiteral("Failed to bind listener socket of UDP scanner");
    static inline const QString s_sFailedToJoinMulticastGroup = QStringLiteral("Failed to join multicast group");
    static inline const QString s_sJoinedMulticastGroup =
        QStringLiteral("New network interface has joined multicast group");

    explicit UdpScanner(QObject* pParent);
    ~UdpScanner() override;

    // An empty prefix accepts every datagram; an empty or unparsable group joins none.
    void SetListener(quint16 wPort, const QString& sMulticastGroup, const QByteArray& prefix);
    void SetListener(quint16 wPort);
    void SetListener(quint16 wPort, const QByteArray& prefix);
    void SetListener(quint16 wPort, const QString& sMulticastGroup);

    // The probe goes out on every tick once it has a destination.
    void SetProbePacket(const QString& sAddress, quint16 wPort, const QByteArray& data);

public Q_SLOTS:
    void Scan() override;
    void OnPendingDatagrams();
    void CloseSocket();

private:
    void ReportFind(const QNetworkDatagram& datagram);

    QUdpSocket* m_pSocket;
    quint16 m_wPort = 0;
    MulticastMembership m_Membership;
    QByteArray m_Prefix;
    QNetworkDatagram m_Probe;
};

} // namespace VRN
