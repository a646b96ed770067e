/*
 * Listens on one UDP port and reports each datagram that starts with the configured prefix as a
 * new UdpConnector aimed back at its sender, with the datagram's bytes as the found payload.
 * SetListener rebinds the socket and hands the multicast group to the membership helper, which
 * works on that same socket. Scan refreshes the membership and sends the probe datagram once out
 * of each listed interface. CloseSocket leaves the group before aborting the socket, and the
 * destructor runs it.
 */
#include "devices/UdpScanner.h"

#include "core/Utils.h"
#include "devices/SocketTransfer.h"
#include "devices/UdpConnector.h"

#include <QNetworkInterface>
#include <QUdpSocket>

namespace VRN
{

UdpScanner::UdpScanner(QObject* pParent)
    : Scanner(pParent),
      m_pSocket(new QUdpSocket(this)),
      m_Membership(*m_pSocket, {QString(), s_sJoinedMulticastGroup, s_sFailedToJoinMulticastGroup})
{
}

UdpScanner::~UdpScanner()
{
    CloseSocket();
}

void UdpScanner::SetListener(quint16 wPort)
{
    SetListener(wPort, QString(), QByteArray());
}

void UdpScanner::SetListener(quint16 wPort, const QByteArray& prefix)
{
    SetListener(wPort, QString(), prefix);
}

void UdpScanner::SetListener(quint16 wPort, const QString& sMulticastGroup)
{
    SetListener(wPort, sMulticastGroup, QByteArray());
}

void UdpScanner::SetListener(quint16 wPort, const QString& sMulticastGroup, const QByteArray& prefix)
{
    // A bound socket is closed before binding again, which also leaves the group joined by the
    // previous call.
    if (m_pSocket->state() == QAbstractSocket::BoundState)
    {
        CloseSocket();
    }
    m_Prefix = prefix;
    m_wPort = wPort;
    // ShareAddress with ReuseAddressHint lets other sockets bind the same port at the same time.
    const bool fBound = m_pSocket->bind(QHostAddress::AnyIPv4, wPort,
                                        QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    // UniqueConnection connects the slot only once however often SetListener runs.
    connect(m_pSocket, &QUdpSocket::readyRead, this, &UdpScanner::OnPendingDatagrams, Qt::UniqueConnection);
    if (!fBound)
    {
        Utils::LogWarning({s_sFailedToBindListener, m_pSocket->errorString(), QString::number(wPort)});
        return;
    }
    // Only reached with a bound socket, so a failed bind joins no group.
    m_Membership.Keep(QHostAddress(sMulticastGroup));
}

void UdpScanner::SetProbePacket(const QString& sAddress, quint16 wPort, const QByteArray& data)
{
    m_Probe.setDestination(QHostAddress(sAddress), wPort);
    m_Probe.setData(data);
}

void UdpScanner::Scan()
{
    // The membership is refreshed on every tick, with or without a probe.
    m_Membership.Refresh();
    if (!m_Probe.isValid())
    {
        return;
    }
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        // Each copy of the probe leaves from the interface's own local address, port chosen by the
        // system, and is pinned to that interface's index, so it goes out of every interface
        // rather than only the routed one.
        m_Probe.setSender(Utils::GetLocalIpAddress(networkInterface), 0);
        m_Probe.setInterfaceIndex(static_cast<uint>(networkInterface.index()));
        m_pSocket->writeDatagram(m_Probe);
    }
}

void UdpScanner::OnPendingDatagrams()
{
    // Draining stops as soon as the socket is no longer bound, for instance when a receiver of
    // ConnectorFound closed it.
    while (m_pSocket->state() == QAbstractSocket::BoundState && m_pSocket->hasPendingDatagrams())
    {
        const QNetworkDatagram datagram = m_pSocket->receiveDatagram();
        // With prefix "AB", a datagram "ABxyz" is reported and "XAB" is skipped.
        if (!m_Prefix.isEmpty() && !datagram.data().startsWith(m_Prefix))
        {
            continue;
        }
        ReportFind(datagram);
    }
}

void UdpScanner::ReportFind(const QNetworkDatagram& datagram)
{
    // The id is built from the sender's address and port only, so repeated announcements from one
    // peer yield connectors with the same id.
    const QString sId = Utils::QConcat(datagram.senderAddress().toString(), VRN::Attributes::sIdSeparator,
                                       QString::number(datagram.senderPort()));
    const auto pConnector = QSharedPointer<UdpConnector>::create(sId);
    pConnector->SetValues({
        {UdpConnector::Attributes::Item::sDestinationIp, datagram.senderAddress().toString()},
        {UdpConnector::Attributes::Item::sDestinationPort, datagram.senderPort()},
        {UdpConnector::Attributes::Item::sSenderNetworkInterface,
         QNetworkInterface::interfaceNameFromIndex(static_cast<int>(datagram.interfaceIndex()))},
    });
    Q_EMIT ConnectorFound(pConnector, QSharedPointer<ExternalDevicePayload>::create(datagram.data()));
}

void UdpScanner::CloseSocket()
{
    m_Membership.Leave();
    SocketTransfer::Abort(*m_pSocket);
}

} // namespace VRN
