/*
 * The connector receives either on its own bound socket or through a shared listener's route
 * table. Both paths fill a bounded queue and raise IncomingData when it stops being empty. Read
 * takes one datagram per call and, while more wait, queues another IncomingData. Each write builds
 * a UdpSender from the current settings. UseSharedListener must come before Init for the shared
 * path to be taken.
 */
#include "devices/UdpConnector.h"

#include "core/Utils.h"
#include "devices/SocketTransfer.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace VRN
{

namespace
{

quint16 ToPort(const QVariant& value)
{
    // toUInt gives 0 for text that isn't a number, and larger values wrap: 70000 becomes 4464.
    return static_cast<quint16>(value.toUInt());
}

MulticastMembership::Messages_t MembershipMessages()
{
    return {UdpConnector::s_sSuccessfullyJoinedMulticastGroup, UdpConnector::s_sSuccessfullyJoinedMulticastGroup,
            UdpConnector::s_sFailedToJoinMulticastGroup};
}

} // namespace

UdpConnector::UdpConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(Attributes::Item::Protocol::sUdp), sId),
      m_pListener(new QUdpSocket(this)),
      m_Membership(*m_pListener, MembershipMessages()),
      m_pMembershipTimer(new QTimer(this))
{
    UdpConnector::BuildDefaultAttributes();
    // Wired but not started; SetListener starts it once a group is kept.
    ConnectMembershipTimer();
}

// BuildDefaultAttributes is not called: the properties come with pOther's attributes.
UdpConnector::UdpConnector(const Connector::Ptr_t& pOther)
    : Connector(pOther->GetAttributes()),
      m_pListener(new QUdpSocket(this)),
      m_Membership(*m_pListener, MembershipMessages()),
      m_pMembershipTimer(new QTimer(this))
{
    ConnectMembershipTimer();
}

void UdpConnector::ConnectMembershipTimer()
{
    m_pMembershipTimer->setInterval(s_nDefaultMembershipRefreshPeriod);
    // SetMembershipRefreshPeriod can change the period later; setInterval restarts a running timer
    // with the new value.
    connect(m_pMembershipTimer, &QTimer::timeout, this, [this] { m_Membership.Refresh(); });
}

void UdpConnector::SetMembershipRefreshPeriod(int nMilliseconds)
{
    m_pMembershipTimer->setInterval(nMilliseconds);
}

UdpConnector::~UdpConnector()
{
    DetachFromSharedListener();
}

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
    // Attached to a shared listener counts as connected even though the own socket stays unbound.
    return m_fAttached || SocketTransfer::IsOpen(m_pListener);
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
    // Reopening first closes the current listener, which also detaches, leaves the group and
    // empties the queue.
    if (m_fAttached || m_pListener->state() == QAbstractSocket::BoundState)
    {
        Close();
    }
    // Once a route table was given, the own socket is never bound; listen ip and port then only
    // appear in the failure message.
    if (m_pSharedRoutes)
    {
        return AttachToSharedListener();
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
    // An unparsable group fails Init while the socket stays bound.
    if (group.isNull())
    {
        Utils::LogDebug({s_sInvalidMulticastGroup, sGroup});
        return false;
    }
    m_Membership.Keep(group);
    m_pMembershipTimer->start();
    return true;
}

void UdpConnector::UseSharedListener(const UdpRouteTable::Ptr_t& pRoutes, quint32 dwRouteKey)
{
    DetachFromSharedListener();
    m_pSharedRoutes = pRoutes;
    m_dwRouteKey = dwRouteKey;
    // Known from now on: while this connector is set up, its peer's datagrams reach no neighbour.
    m_pSharedRoutes->Expect(DestinationAddress(), m_dwRouteKey);
}

QHostAddress UdpConnector::DestinationAddress() const
{
    const QString sDestinationIp = GetValue(Attributes::Item::sDestinationIp).toString();
    // An empty destination is the null address here, whereas GetSenderSettings uses the IPv4
    // any-address.
    return sDestinationIp.isEmpty() ? QHostAddress() : QHostAddress(sDestinationIp);
}

bool UdpConnector::AttachToSharedListener()
{
    m_fAttached = m_pSharedRoutes->Attach(this, DestinationAddress(), m_dwRouteKey);
    if (!m_fAttached)
    {
        Utils::LogWarning({s_sFailedToBoundUdpListener, QString(), GetValue(Attributes::Item::sListenIp).toString(),
                           QString::number(ToPort(GetValue(Attributes::Item::sListenPort))), GetId()});
    }
    return m_fAttached;
}

void UdpConnector::DetachFromSharedListener()
{
    if (m_fAttached)
    {
        m_pSharedRoutes->Detach(this);
        m_fAttached = false;
    }
}

void UdpConnector::OnSharedDatagram(const QNetworkDatagram& datagram)
{
    // Datagrams that arrive after detaching are dropped. IncomingData fires only when the queue
    // was empty before, so one signal covers a burst.
    if (m_fAttached && Enqueue(datagram))
    {
        Q_EMIT IncomingData();
    }
}

void UdpConnector::Close()
{
    DetachFromSharedListener();
    m_pMembershipTimer->stop();
    m_Membership.Leave();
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
        // Nothing queued still succeeds, and bytes is left as the caller passed it.
        return true;
    }
    const QNetworkDatagram datagram = m_Received.dequeue();
    // A datagram from another sender is consumed, but its bytes are not delivered; Read still
    // returns true with bytes unchanged.
    if (IsAccepted(datagram.senderAddress()))
    {
        bytes = datagram.data();
    }
    if (!m_Received.isEmpty())
    {
        // Read is const for its callers; signalling the next datagram changes nothing here.
        auto* pSelf = const_cast<UdpConnector*>(this);
        // Queued so that the next IncomingData arrives after this Read returns; it runs in the
        // listener socket's thread.
        QMetaObject::invokeMethod(
            m_pListener, [pSelf]() { Q_EMIT pSelf->IncomingData(); }, Qt::QueuedConnection);
    }
    return true;
}

void UdpConnector::OnListenerReadyRead()
{
    // Every datagram waiting is taken at once: the socket signals again only for datagrams that
    // arrive after this, so datagrams left behind here would wait for the next one, or be lost.
    bool fWasEmpty = false;
    while (m_pListener->hasPendingDatagrams())
    {
        // Becomes true if any datagram found the queue empty: three datagrams into an empty queue
        // set it once, and one signal follows.
        fWasEmpty = Enqueue(m_pListener->receiveDatagram()) || fWasEmpty;
    }
    if (fWasEmpty)
    {
        Q_EMIT IncomingData();
    }
}

bool UdpConnector::Enqueue(QNetworkDatagram datagram)
{
    const bool fWasEmpty = m_Received.isEmpty();
    // At the limit the oldest datagram goes: with a limit of 3 and 3 queued, the front is dropped
    // and the new one makes 3 again.
    if (m_Received.size() >= s_nMaxQueuedDatagrams)
    {
        m_Received.dequeue();
    }
    m_Received.enqueue(std::move(datagram));
    // Tells the caller whether a reader needs a fresh signal.
    return fWasEmpty;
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
    // A datagram's sender is a single host, never a broadcast or multicast address, so for such a
    // destination any sender passes.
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
    // A new UdpSender is made for every write, so settings are read afresh for each datagram.
    return UdpSender(GetSenderSettings()).Send(bytes);
}

UdpSender::Settings_t UdpConnector::GetSenderSettings() const
{
    UdpSender::Settings_t settings;
    settings.sSenderIp = GetValue(Attributes::Item::sSenderIp).toString();
    settings.wSenderPort = ToPort(GetValue(Attributes::Item::sSenderPort));
    settings.sInterfaceName = GetValue(Attributes::Item::sSenderNetworkInterface).toString();
    // An empty destination is the IPv4 any-address, as the peers built from settings expect.
    const QString sDestinationIp = GetValue(Attributes::Item::sDestinationIp).toString();
    settings.destination =
        sDestinationIp.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(sDestinationIp);
    settings.wDestinationPort = ToPort(GetValue(Attributes::Item::sDestinationPort));
    settings.sConnectorId = GetId();
    return settings;
}

QHostAddress UdpConnector::GetMulticastGroup() const
{
    const QString sGroup = GetValue(Attributes::Item::sMulticastGroup).toString();
    return sGroup.isEmpty() ? QHostAddress() : QHostAddress(sGroup);
}

} // namespace VRN
