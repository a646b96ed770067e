/*
 * Keeps the ZARN transmitter devices and what they share: each new device gets a dummy connector,
 * the current timeouts and this controller's transaction counter. An incoming payload first
 * creates a device for each target id that has none, but only when the payload parses as a relayed
 * frame from a single transmitter, and is then passed on to the base class. Configuration for one
 * id goes to that device; configuration for a group id becomes broadcast payloads emitted through
 * DevicePayloadAvailable.
 */
#include "devices/zarn/TransmitterController.h"

#include "core/Utils.h"
#include "devices/DummyConnector.h"
#include "devices/zarn/TransmitterPacketParser.h"
#include "devices/zarn/ZarnDevicePayload.h"

#include <QtEndian>

namespace VRN::Zarn
{

namespace
{

using Item = TransmitterDevice::Attributes::Item;
using ItemView_t = AttributeItem::ItemView_t;

// The sender's id in a transmitter frame.
constexpr int s_nFrameSourceIdOffset = 6;

} // namespace

TransmitterController::~TransmitterController()
{
    // Device creations on the pool read this controller's timeouts and counter, so they are
    // stopped while those members still exist.
    StopDeviceCreation();
}

QString TransmitterController::GetFamily() const
{
    return Item::Family::sZarnTransmitter;
}

QSharedPointer<DeviceAttributes> TransmitterController::GetDefaultAttributesMap() const
{
    return TransmitterDeviceAttributes::GetDefaultAttributesMap(Item::Family::sZarnTransmitter);
}

void TransmitterController::CreateDevice(Connector::Ptr_t pConnector)
{
    // Only the dummy connectors made below come here; any other connector lends its id, so its
    // creation still ends and the id does not stay pending.
    QSharedPointer<DummyConnector> pDummy = qSharedPointerObjectCast<DummyConnector>(pConnector);
    if (pDummy.isNull())
    {
        pDummy = QSharedPointer<DummyConnector>::create(pConnector->GetId());
    }
    // Passing the one counter to each device is what lets all of them draw from a single sequence.
    InitializeDevice(QSharedPointer<TransmitterDevice>::create(pDummy, GetDeviceTimeouts(), m_pTransactionCounter));
}

void TransmitterController::SetDeviceTimeouts(const TransmitterDevice::Timeouts_t& timeouts)
{
    m_DeviceTimeouts.Set(timeouts);
}

TransmitterDevice::Timeouts_t TransmitterController::GetDeviceTimeouts() const
{
    return m_DeviceTimeouts.Get();
}

void TransmitterController::RequestSendDevicePayload(VRN::DevicePayload::Ptr_t pPayload)
{
    if (pPayload.isNull())
    {
        return;
    }
    CreateUnknownTransmitters(pPayload);
    // A transmitter heard for the first time does not exist yet: its first frame reaches nobody.
    VRN::TransmitterController::RequestSendDevicePayload(pPayload);
}

void TransmitterController::CreateUnknownTransmitters(const VRN::DevicePayload::Ptr_t& pPayload)
{
    QStringList unknown;
    for (const QString& sId : pPayload->targetDeviceIds)
    {
        // Only ids without a device are collected; when every target is known the frame is not
        // parsed at all.
        if (GetDevice(sId).isNull())
        {
            unknown.append(sId);
        }
    }
    if (unknown.isEmpty())
    {
        return;
    }
    // A garbled relay would otherwise create a device that never goes away.
    if (!IsFromTransmitter(pPayload))
    {
        Utils::LogDebug({TransmitterDevice::s_sInvalidFramePacket, pPayload->targetId});
        return;
    }
    for (const QString& sId : unknown)
    {
        // Each unknown id is reported as found, with a dummy connector carrying that id and an
        // empty external payload.
        OnConnectorFound(QSharedPointer<DummyConnector>::create(sId), QSharedPointer<ExternalDevicePayload>::create());
    }
}

bool TransmitterController::IsFromTransmitter(const VRN::DevicePayload::Ptr_t& pPayload)
{
    if (pPayload->type != Zarn::DevicePayload::RelayedTransmitterFrame)
    {
        return false;
    }
    QString sGatewayId;
    qint8 nRssi = 0;
    QByteArray frame;
    TransmitterPacketParser::CommandId_e command = TransmitterPacketParser::CommandId_e::None;
    quint16 wTransactionId = 0;
    quint16 wLinkId = 0;
    bool bSecured = false;
    QByteArray payload;
    // Both the gateway's wrapper and the frame inside it must parse; the other parsed fields are
    // not needed here.
    if (!TransmitterPacketParser::ParseGatewayRelayPayload(pPayload, sGatewayId, nRssi, frame) ||
        !TransmitterPacketParser::ParseFramePacket(frame, command, wTransactionId, wLinkId, bSecured, payload))
    {
        return false;
    }
    // A frame that parses holds at least its whole header.
    const quint16 wSourceId = qFromBigEndian<quint16>(frame.constData() + s_nFrameSourceIdOffset);
    // Example: sender bytes 0x00 0x2A read big-endian give 42; the frame counts only if that is
    // not a broadcast group id.
    return !TransmitterDevice::IsBroadcastGroupId(wSourceId);
}

void TransmitterController::RequestSetConfig(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views)
{
    // An id that is not a decimal number becomes 0 and is tested as a group id like any other
    // value.
    const quint16 wId = TransmitterDevice::ToTransmitterId(sDeviceId);
    if (TransmitterDevice::IsBroadcastGroupId(wId))
    {
        RequestSetGroupConfig(wId, views);
        return;
    }
    // Configuration for a single transmitter goes only to an existing device; none is created for
    // it.
    const Device::Ptr_t pDevice = GetDevice(sDeviceId);
    if (pDevice.isNull())
    {
        Utils::LogDebug({s_sUnknownDeviceId, sDeviceId});
        return;
    }
    pDevice->RequestSetConfig(views);
}

void TransmitterController::RequestSetGroupConfig(quint16 wGroupId, const AttributeItem::ItemViewList_t& views)
{
    const QString& sExpireTime = Zarn::DevicePayload::Settings::sBroadcastExpireTime;
    // The session link id (0 when absent) and expire time (10 when absent) apply to every
    // broadcast built below.
    const auto wLinkId = static_cast<quint16>(ItemView_t::GetValue(views, Item::sSessionLinkId, 0).toUInt());
    const auto byExpireTime =
        static_cast<quint8>(ItemView_t::GetValue(views, sExpireTime, s_byDefaultBroadcastExpireTime).toUInt());
    // A stop request wins over everything else in the list: only the stop payload is emitted.
    if (ItemView_t::Contains(views, Item::sStopBroadcast))
    {
        Q_EMIT DevicePayloadAvailable(TransmitterDevice::BuildStopBroadcastDevicePayload(wGroupId));
        return;
    }
    for (const ItemView_t& view : views)
    {
        // These two are parameters of each broadcast, not settings to send.
        if (view.sItem == Item::sSessionLinkId || view.sItem == sExpireTime)
        {
            continue;
        }
        const VRN::DevicePayload::Ptr_t pPayload = TransmitterDevice::BuildSetConfigBroadcastRelayPayload(
            view.sItem, view.value, wGroupId, wLinkId, byExpireTime);
        // Items the builder cannot broadcast come back null and are skipped, so the others still
        // go out.
        if (pPayload)
        {
            Q_EMIT DevicePayloadAvailable(pPayload);
        }
    }
}

} // namespace VRN::Zarn
