#include "devices/UdpConnector.h"

#include "core/Utils.h"
#include "devices/SocketTransfer.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <algorithm>

namespace VRN
{

namespace
{

quint16 ToPort(const QVariant& value)
{
    return static_cast<quint16>(value.toUInt());
}

bool HasAddress(const QNetworkInterface& networkInterface, const QHostAddress& address)
{
    const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const QNetworkAddressEntry& entry) { return entry.ip() == address; });
}

QList<QNetworkInterface> MulticastInterfaces()
{
    QList<QNetworkInterface> result;
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        if (networkInterface.flags().testFlag(QNetworkInterface::CanMulticast))
        {
            result.append(networkInterface);
        }
    }
    return result;
}

} // namespace

UdpConnector::UdpConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(Attributes::Item::Protocol::sUdp), sId),
      m_pListener(new QUdpSocket(this))
{
    UdpConnector::BuildDefaultAttributes();
}

UdpConnector::UdpConnector(const Connector::Ptr_t& pOther)
    : Connector(pOther->GetAttributes()), m_pListener(new QUdpSocket(this))
{
}

UdpConnector::~UdpConnector() = default;

void UdpConnector::BuildDefaultAttributes() const
{
    const ConnectorAttributes::Ptr_t pAttributes = GetAttributes();
    pAttributes->AddProperty(Attributes::Item::sSenderIp, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sSenderPort, AttributeItem::UnsignedInteger);
    pAttributes->AddProperty(Attributes::Item::sSenderNetworkInterface, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sDestinationIp, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sDestinationPort, AttributeItem::UnsignedInteger);
    pAttributes->AddProperty(Attributes::Item::sHasListener, AttributeItem::Boolean);
    pAttributes->AddProperty(Attributes::Item::sListenIp, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sListenPort, AttributeItem::UnsignedInteger);
    pAttributes->AddProperty(Attributes::Item::sMulticastGroup, AttributeItem::String);
}

bool UdpConnector::IsConnected() const
{
    return SocketTransfer::IsOpen(m_pListener);
}

bool UdpConnector::Open()
{
    return IsConnected() || Init();
}

bool UdpConnector::Init()
{
    return !GetValue(Attributes::Item::sHasListener).toBool() || SetListener();
}

bool UdpConnector::SetListener()
{
    if (m_pListener->state() == QAbstractSocket::BoundState)
    {
        Close();
    }
    const QString sListenIp = GetValue(Attributes::Item::sListenIp).toString();
    const QHostAddress address = sListenIp.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(sListenIp);
    const quint16 wPort = ToPort(GetValue(Attributes::Item::sListenPort));
    if (!m_pListener->bind(address, wPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
    {
        Utils::LogWarning({s_sFailedToBoundUdpListener, m_pListener->errorString(), sListenIp,
                           QString::number(wPort), GetId()});
        return false;
    }
    connect(m_pListener, &QUdpSocket::readyRead, this, &UdpConnector::OnListenerReadyRead);
    connect(m_pListener, &QUdpSocket::disconnected, this, &Connector::Disconnected);

    const QString sGroup = GetValue(Attributes::Item::sMulticastGroup).toString();
    if (sGroup.isEmpty())
    {
        return true;
    }
    const QHostAddress group = GetMulticastGroup();
    if (group.isNull())
    {
        Utils::LogDebug({s_sInvalidMulticastGroup, sGroup});
        return false;
    }
    for (const QNetworkInterface& networkInterface : MulticastInterfaces())
    {
        if (m_pListener->joinMulticastGroup(group, networkInterface))
        {
            Utils::LogDebug({s_sSuccessfullyJoinedMulticastGroup, networkInterface.humanReadableName(),
                             group.toString()});
            continue;
        }
        Utils::LogDebug({s_sFailedToJoinMulticastGroup, networkInterface.humanReadableName(), group.toString(),
                         QString::number(m_pListener->error())});
    }
    return true;
}

void UdpConnector::Close()
{
    const QHostAddress group = GetMulticastGroup();
    // Leaving needs a bound socket; an unbound one is in no group.
    if (!group.isNull() && m_pListener->state() == QAbstractSocket::BoundState)
    {
        for (const QNetworkInterface& networkInterface : MulticastInterfaces())
        {
            m_pListener->leaveMulticastGroup(group, networkInterface);
        }
    }
    SocketTransfer::Abort(*m_pListener);
    m_Received.clear();
}

bool UdpConnector::Read(QByteArray& bytes) const
{
    if (!IsConnected())
    {
        return false;
    }
    if (m_Received.isEmpty())
    {
        return true;
    }
    const QNetworkDatagram datagram = m_Received.dequeue();
    if (IsAccepted(datagram.senderAddress()))
    {
        bytes = datagram.data();
    }
    if (!m_Received.isEmpty())
    {
        // Read is const for its callers; signalling the next datagram changes nothing here.
        auto* pSelf = const_cast<UdpConnector*>(this);
        QMetaObject::invokeMethod(
            m_pListener, [pSelf]() { Q_EMIT pSelf->IncomingData(); }, Qt::QueuedConnection);
    }
    return true;
}

void UdpConnector::OnListenerReadyRead()
{
    // Every datagram waiting is taken at once: the socket signals again only for datagrams that
    // arrive after this, so datagrams left behind here would wait for the next one, or be lost.
    const bool fWasEmpty = m_Received.isEmpty();
    while (m_pListener->hasPendingDatagrams())
    {
        QNetworkDatagram datagram = m_pListener->receiveDatagram();
        if (m_Received.size() >= s_nMaxQueuedDatagrams)
        {
            m_Received.dequeue();
        }
        m_Received.enqueue(std::move(datagram));
    }
    if (fWasEmpty && !m_Received.isEmpty())
    {
        Q_EMIT IncomingData();
    }
}

bool UdpConnector::IsAccepted(const QHostAddress& sender) const
{
    const QString sDestinationIp = GetValue(Attributes::Item::sDestinationIp).toString();
    if (sDestinationIp.isEmpty())
    {
        return true;
    }
    // Every datagram of the group passes here: the address is parsed again only when it changed.
    if (sDestinationIp != m_sAcceptedDestinationIp)
    {
        m_AcceptedDestination = QHostAddress(sDestinationIp);
        m_sAcceptedDestinationIp = sDestinationIp;
    }
    if (m_AcceptedDestination == QHostAddress(QHostAddress::Broadcast) || m_AcceptedDestination.isMulticast())
    {
        return true;
    }
    return sender == m_AcceptedDestination;
}

bool UdpConnector::Write(const QByteArray& bytes) const
{
    if (!IsConnected())
    {
        return false;
    }
    const QString sInterfaceName = GetValue(Attributes::Item::sSenderNetworkInterface).toString();
    bool fSent = false;
    const QList<QNetworkInterface> interfaces = Utils::GetNetworkInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        if (!sInterfaceName.isEmpty() && sInterfaceName != networkInterface.name())
        {
            continue;
        }
        fSent = SendFrom(networkInterface, bytes) || fSent;
    }
    return fSent;
}

bool UdpConnector::SendFrom(const QNetworkInterface& networkInterface, const QByteArray& bytes) const
{
    const QString sSenderIp = GetValue(Attributes::Item::sSenderIp).toString();
    const QHostAddress sender =
        sSenderIp.isEmpty() ? Utils::GetLocalIpAddress(networkInterface) : QHostAddress(sSenderIp);
    if (sender.isNull())
    {
        return false;
    }
    // An empty destination is the IPv4 any-address, as the peers built from settings expect.
    const QString sDestinationIp = GetValue(Attributes::Item::sDestinationIp).toString();
    const QHostAddress destination =
        sDestinationIp.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(sDestinationIp);
    const quint16 wSenderPort = ToPort(GetValue(Attributes::Item::sSenderPort));
    const quint16 wDestinationPort = ToPort(GetValue(Attributes::Item::sDestinationPort));

    QUdpSocket socket;
    // Datagrams go straight onto the local network; asking the system for a proxy per datagram
    // would cost more than sending it.
    socket.setProxy(QNetworkProxy::NoProxy);
    if (!socket.bind(sender, wSenderPort))
    {
        Utils::LogWarning(
            {s_sFailedToBoundUdpSender, socket.errorString(), sSenderIp, QString::number(wSenderPort), GetId()});
        return false;
    }
    QNetworkDatagram datagram(bytes);
    // Linux gives a datagram sent through a named interface that interface's own address as its
    // source. A fixed sender address that belongs to another interface must stay the source (the
    // peer answers it), so such a datagram takes the way the routes give its bound address.
    if (sSenderIp.isEmpty() || HasAddress(networkInterface, sender))
    {
        datagram.setInterfaceIndex(static_cast<uint>(networkInterface.index()));
    }
    datagram.setDestination(destination, wDestinationPort);
    const qint64 nWritten = socket.writeDatagram(datagram);
    socket.flush();
    if (nWritten < 0)
    {
        Utils::LogWarning({s_sFailedToWrite, socket.errorString(), destination.toString(),
                           QString::number(wDestinationPort), GetId()});
        return false;
    }
    if (nWritten < bytes.size())
    {
        Utils::LogWarning({s_sIncompleteWrite, GetId()});
        return false;
    }
    return true;
}

QHostAddress UdpConnector::GetMulticastGroup() const
{
    const QString sGroup = GetValue(Attributes::Item::sMulticastGroup).toString();
    return sGroup.isEmpty() ? QHostAddress() : QHostAddress(sGroup);
}

} // namespace VRN
