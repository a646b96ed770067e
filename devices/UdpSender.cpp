#include "devices/UdpSender.h"

#include "core/Utils.h"
#include "devices/UdpConnector.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <algorithm>

namespace VRN
{

namespace
{

bool HasAddress(const QNetworkInterface& networkInterface, const QHostAddress& address)
{
    const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const QNetworkAddressEntry& entry) { return entry.ip() == address; });
}

} // namespace

UdpSender::UdpSender(const Settings_t& settings) : m_Settings(settings)
{
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        if (!m_Settings.sInterfaceName.isEmpty() && m_Settings.sInterfaceName != networkInterface.name())
        {
            continue;
        }
        const QHostAddress sender = m_Settings.sSenderIp.isEmpty() ? Utils::GetLocalIpAddress(networkInterface)
                                                                    : QHostAddress(m_Settings.sSenderIp);
        if (sender.isNull())
        {
            continue;
        }
        Way_t way;
        way.pSocket = std::make_unique<QUdpSocket>();
        // Datagrams go straight onto the local network; asking the system for a proxy per datagram
        // would cost more than sending it.
        way.pSocket->setProxy(QNetworkProxy::NoProxy);
        // Ways from one fixed address and port exist side by side.
        QAbstractSocket::BindMode mode = QAbstractSocket::DefaultForPlatform;
        if (!m_Settings.sSenderIp.isEmpty())
        {
            mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
        }
        if (!way.pSocket->bind(sender, m_Settings.wSenderPort, mode))
        {
            Utils::LogWarning({UdpConnector::s_sFailedToBoundUdpSender, way.pSocket->errorString(),
                               m_Settings.sSenderIp, QString::number(m_Settings.wSenderPort),
                               m_Settings.sConnectorId});
            continue;
        }
        // Linux gives a datagram sent through a named interface that interface's first address as
        // its source. A fixed sender address must stay the source (the peer answers it), so only
        // a datagram from that first address names its interface; one from a further address of
        // the interface leaves by the socket's multicast interface, any other by the routes.
        if (sender == Utils::GetLocalIpAddress(networkInterface))
        {
            way.nInterfaceIndex = networkInterface.index();
        }
        else if (m_Settings.destination.isMulticast() && HasAddress(networkInterface, sender))
        {
            way.pSocket->setMulticastInterface(networkInterface);
        }
        m_Ways.push_back(std::move(way));
    }
}

UdpSender::~UdpSender() = default;

bool UdpSender::HasWay() const
{
    return !m_Ways.empty();
}

bool UdpSender::Send(const QByteArray& bytes) const
{
    bool fSent = false;
    for (const Way_t& way : m_Ways)
    {
        fSent = SendThrough(way, bytes) || fSent;
    }
    return fSent;
}

bool UdpSender::SendThrough(const Way_t& way, const QByteArray& bytes) const
{
    QNetworkDatagram datagram(bytes);
    if (way.nInterfaceIndex >= 0)
    {
        datagram.setInterfaceIndex(static_cast<uint>(way.nInterfaceIndex));
    }
    datagram.setDestination(m_Settings.destination, m_Settings.wDestinationPort);
    const qint64 nWritten = way.pSocket->writeDatagram(datagram);
    way.pSocket->flush();
    if (nWritten < 0)
    {
        Utils::LogWarning({UdpConnector::s_sFailedToWrite, way.pSocket->errorString(),
                           m_Settings.destination.toString(), QString::number(m_Settings.wDestinationPort),
                           m_Settings.sConnectorId});
        return false;
    }
    if (nWritten < bytes.size())
    {
        Utils::LogWarning({UdpConnector::s_sIncompleteWrite, m_Settings.sConnectorId});
        return false;
    }
    return true;
}

} // namespace VRN
