/*
 * Implements the base device. The constructor copies the schema, attaches the copy, and queues the
 * tree's update signal back to OnAttributesUpdated, which re-emits it with the family added. The
 * Request methods carry callers' work onto the device's thread. The connector getters return empty
 * values when the subclass holds no connector. The update session is held weakly, so once the
 * session is gone the update checks do nothing.
 */
#include "devices/Device.h"

#include "core/Utils.h"
#include "devices/UpdateSession.h"

namespace VRN
{

namespace
{

QSharedPointer<DeviceAttributes> CopyOrCreate(const QSharedPointer<DeviceAttributes>& pSchema, const QString& sId)
{
    // A null schema gives an empty tree with a freshly generated id, and sId is ignored; the
    // warning logs that id.
    if (pSchema.isNull())
    {
        auto pAttributes = QSharedPointer<DeviceAttributes>::create(QString());
        pAttributes->SetId(Utils::GenerateUuid());
        Utils::LogWarning({Device::s_sInvalidAttributes, pAttributes->GetId()});
        return pAttributes;
    }
    auto pAttributes = QSharedPointer<DeviceAttributes>::create(*pSchema);
    pAttributes->SetId(sId);
    return pAttributes;
}

} // namespace

Device::Device(const QSharedPointer<DeviceAttributes>& pSchema, const QString& sId)
    : m_pAttributes(CopyOrCreate(pSchema, sId))
{
    m_pAttributes->AttachToOwner(this);
    // Queued, so the re-emission runs later on the device's thread, after the tree's emitting call
    // has returned.
    connect(m_pAttributes.data(), &Attributes::AttributesUpdated, this, &Device::OnAttributesUpdated,
            Qt::QueuedConnection);
    connect(this, &Device::FirmwareUpdateCompleted, this, &Device::OnFirmwareUpdateCompleted, Qt::QueuedConnection);
}

Device::~Device() = default;

bool Device::IsUpdateable()
{
    return false;
}

bool Device::RequestFirmwareUpdate(const QString&)
{
    return false;
}

bool Device::RebindTransportOnCurrentThread()
{
    return true;
}

bool Device::IsConnected()
{
    return true;
}

void Device::OnIncomingData()
{
}

void Device::SetUpdateSession(UpdateSession* pSession)
{
    m_pUpdateSession = pSession;
}

void Device::EndUpdateIfUnplugged()
{
    // All three must hold: the session still exists, the tree marks an update in progress, and a
    // connector exists but has lost its link.
    if (m_pUpdateSession && IsUpdating() && IsPortGone())
    {
        m_pUpdateSession->OnUnplugged();
    }
}

QString Device::GetUpdateFailureAtLeaving() const
{
    return m_pUpdateSession ? m_pUpdateSession->GetFailureAtLeaving() : QString();
}

bool Device::IsPortGone() const
{
    const Connector::Ptr_t pConnector = GetConnector();
    // With no connector the port does not count as gone, so a device without a transport never
    // ends its update here.
    return pConnector && !pConnector->IsConnected();
}

void Device::OnDisconnected()
{
    Q_EMIT Disconnected(GetId());
}

void Device::OnFirmwareUpdateCompleted()
{
}

QString Device::GetId() const
{
    return m_pAttributes->GetId();
}

QString Device::GetFamily() const
{
    return m_pAttributes->GetFamily();
}

QVariant Device::GetValue(const QString& sItem) const
{
    return m_pAttributes->GetValue(sItem);
}

QSharedPointer<DeviceAttributes> Device::GetAttributes() const
{
    return m_pAttributes;
}

bool Device::IsUpdating() const
{
    return m_pAttributes->GetValue(DeviceAttributes::Item::sIsUpdating).toBool();
}

QString Device::GetConnectorId() const
{
    const Connector::Ptr_t pConnector = GetConnector();
    return pConnector ? pConnector->GetId() : QString();
}

QString Device::GetConnectorProtocol() const
{
    const Connector::Ptr_t pConnector = GetConnector();
    return pConnector ? pConnector->GetProtocol() : QString();
}

QVariant Device::GetConnectorValue(const QString& sItem) const
{
    const Connector::Ptr_t pConnector = GetConnector();
    return pConnector ? pConnector->GetValue(sItem) : QVariant();
}

ConnectorAttributes::Ptr_t Device::GetConnectorAttributes() const
{
    const Connector::Ptr_t pConnector = GetConnector();
    return pConnector ? pConnector->GetAttributes() : ConnectorAttributes::Ptr_t();
}

void Device::RequestSetConfig(const AttributeItem::ItemViewList_t& views)
{
    // The lambda captures views by value, so the list lives until the queued call runs, even after
    // the caller's copy is gone.
    QMetaObject::invokeMethod(this, [this, views] { SetConfig(views); }, Qt::QueuedConnection);
}

void Device::RequestSendCommand(const AttributeItem::ItemViewList_t& views)
{
    QMetaObject::invokeMethod(this, [this, views] { SendCommand(views); }, Qt::QueuedConnection);
}

void Device::RequestSendDevicePayload(DevicePayload::Ptr_t pPayload)
{
    QMetaObject::invokeMethod(this, [this, pPayload] { ReadDevicePayload(pPayload); }, Qt::AutoConnection);
}

void Device::OnAttributesUpdated(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views)
{
    // The tree's signal carries only the id and views; the family is added here for listeners that
    // handle several families.
    Q_EMIT AttributesUpdated(GetFamily(), sDeviceId, views);
}

} // namespace VRN
