#include "devices/DeviceController.h"

#include "core/AttributeMetaTypes.h"
#include "core/Utils.h"

#include <QCoreApplication>
#include <QThread>

namespace VRN
{

DeviceController::DeviceController()
    : m_pDeviceMap(QSharedPointer<QMap<QString, Device::Ptr_t>>::create()),
      m_pPendingConnectorIds(QSharedPointer<QStringList>::create())
{
    RegisterMetaTypes();
    connect(this, &DeviceController::DeviceInitialized, this, &DeviceController::OnDeviceInitialized,
            Qt::QueuedConnection);
    connect(this, &DeviceController::DeviceInitializationFailed, this,
            &DeviceController::OnDeviceInitializationFailure, Qt::QueuedConnection);
    if (QCoreApplication::instance() != nullptr)
    {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DeviceController::PrepareToQuit);
    }
}

DeviceController::~DeviceController()
{
    StopDeviceCreation();
    m_pPendingConnectorIds.reset();
    m_pDeviceMap.reset();
}

void DeviceController::StopDeviceCreation()
{
    // Running creations never wait for this thread, so this wait always ends.
    m_ThreadPool.clear();
    m_ThreadPool.waitForDone();
}

void DeviceController::RegisterMetaTypes()
{
    AttributeMetaTypes::Register();
    qRegisterMetaType<Device::Ptr_t>("Device::Ptr_t");
    qRegisterMetaType<DevicePayload::Ptr_t>("DevicePayload::Ptr_t");
    qRegisterMetaType<ExternalDevicePayload::Ptr_t>("ExternalDevicePayload::Ptr_t");
    qRegisterMetaType<Connector::Ptr_t>("Connector::Ptr_t");
}

void DeviceController::SetScannerPeriod(unsigned int)
{
}

void DeviceController::StartScanner()
{
}

void DeviceController::StopScanner()
{
}

void DeviceController::RequestSetConfig(const QString& sDeviceId, const AttributeItem::NestedItems_t& path,
                                        const QString& sItem, const QVariant& value)
{
    RequestSetConfig(sDeviceId, AttributeItem::ItemViewList_t{AttributeItem::ItemView_t(path, sItem, value)});
}

void DeviceController::RequestSetConfig(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views)
{
    const Device::Ptr_t pDevice = GetDevice(sDeviceId);
    if (pDevice)
    {
        pDevice->RequestSetConfig(views);
    }
}

void DeviceController::RequestSendCommand(const QString& sDeviceId, const AttributeItem::NestedItems_t& path,
                                          const QString& sItem, const QVariant& value)
{
    RequestSendCommand(sDeviceId, AttributeItem::ItemViewList_t{AttributeItem::ItemView_t(path, sItem, value)});
}

void DeviceController::RequestSendCommand(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views)
{
    const Device::Ptr_t pDevice = GetDevice(sDeviceId);
    if (pDevice)
    {
        pDevice->RequestSendCommand(views);
    }
}

void DeviceController::RequestSendDevicePayload(DevicePayload::Ptr_t pPayload)
{
    if (pPayload.isNull())
    {
        return;
    }
    const QStringList targets = pPayload->targetDeviceIds.isEmpty() ? GetDeviceIds() : pPayload->targetDeviceIds;
    for (const QString& sTarget : targets)
    {
        const Device::Ptr_t pDevice = GetDevice(sTarget);
        if (pDevice)
        {
            pDevice->RequestSendDevicePayload(pPayload);
        }
    }
}

bool DeviceController::IsUpdating()
{
    AssertOnOwnThread();
    const QList<Device::Ptr_t> devices = m_pDeviceMap->values();
    return std::any_of(devices.cbegin(), devices.cend(), [](const Device::Ptr_t& pDevice) {
        return pDevice->IsUpdating();
    });
}

void DeviceController::OnConnectorFound(Connector::Ptr_t pConnector, ExternalDevicePayload::Ptr_t)
{
    if (pConnector.isNull() || IsConnectorKnown(pConnector))
    {
        return;
    }
    AddNewDevice(pConnector);
}

void DeviceController::AddNewDevice(Connector::Ptr_t pConnector)
{
    if (Utils::GetAboutToQuitFlag())
    {
        Utils::LogDebug({s_sAbortingCreation, pConnector->GetId()});
        return;
    }
    AssertOnOwnThread();
    m_pPendingConnectorIds->append(pConnector->GetId());
    m_ThreadPool.start([this, pConnector] { CreateDevice(pConnector); });
}

void DeviceController::InitializeDevice(Device::Ptr_t pDevice)
{
    if (Utils::GetAboutToQuitFlag())
    {
        Utils::LogDebug({s_sAbortingInitialization, pDevice->GetId()});
        return;
    }
    const bool fInitialized = pDevice->Init();
    if (!fInitialized)
    {
        Utils::LogWarning({s_sFailedToInitialize, pDevice->GetFamily()});
        pDevice->Close();
    }
    // The device lives on from here on the controller's thread, whatever the outcome, so it
    // is never released on a pool thread it no longer belongs to. The transport is rebound
    // there too, without this thread waiting for the controller's.
    pDevice->moveToThread(thread());
    if (fInitialized)
    {
        Q_EMIT DeviceInitialized(pDevice);
        return;
    }
    Q_EMIT DeviceInitializationFailed(pDevice);
}

void DeviceController::OnDeviceInitialized(Device::Ptr_t pDevice)
{
    if (pDevice.isNull())
    {
        Utils::LogDebug({s_sInvalidInitialization});
        return;
    }
    if (Utils::GetAboutToQuitFlag())
    {
        pDevice->Close();
        return;
    }
    if (!pDevice->RebindTransportOnCurrentThread())
    {
        Utils::LogWarning({s_sFailedToInitialize, pDevice->GetFamily()});
        pDevice->Close();
        Q_EMIT DeviceInitializationFailed(pDevice);
        return;
    }
    AdoptDevice(pDevice);
}

void DeviceController::AdoptDevice(const Device::Ptr_t& pDevice)
{
    // The device map owns the device: it is not also parented to the controller, so no
    // QObject deletion can race the shared pointers that stores and queued calls hold.
    AssertOnOwnThread();
    const std::scoped_lock lock(m_DeviceMapLock);
    const QString sId = pDevice->GetId();
    RetireReplacedDevice(m_pDeviceMap->value(sId), pDevice);
    m_pDeviceMap->insert(sId, pDevice);
    if (pDevice->GetFamily() != s_sGenericDeviceFamily)
    {
        ConnectRelays(pDevice);
        Q_EMIT DeviceAdded(pDevice->GetFamily(), sId);
        Utils::LogDebug({s_sDeviceAdded, pDevice->GetFamily(), pDevice->GetConnectorProtocol(), sId});
    }
    ForgetPendingConnector(pDevice->GetConnectorId());
}

bool DeviceController::IsMapped(const QWeakPointer<Device>& pDevice, const QString& sDeviceId) const
{
    AssertOnOwnThread();
    const Device::Ptr_t pMapped = m_pDeviceMap->value(sDeviceId);
    return pMapped && pMapped == pDevice.toStrongRef();
}

void DeviceController::ConnectRelays(const Device::Ptr_t& pDevice)
{
    // Each relay checks that the device still holds its id when the queued call arrives, so a
    // device that was replaced or removed in the meantime relays nothing more.
    const QWeakPointer<Device> pWeak = pDevice.toWeakRef();
    const QString sId = pDevice->GetId();
    connect(
        pDevice.data(), &Device::AttributesUpdated, this,
        [this, pWeak](const QString& sFamily, const QString& sDeviceId, const AttributeItem::ItemViewList_t& views) {
            if (IsMapped(pWeak, sDeviceId))
            {
                Q_EMIT AttributesUpdated(sFamily, sDeviceId, views);
            }
        },
        Qt::QueuedConnection);
    connect(
        pDevice.data(), &Device::DevicePayloadAvailable, this,
        [this, pWeak, sId](DevicePayload::Ptr_t pPayload) {
            if (IsMapped(pWeak, sId))
            {
                Q_EMIT DevicePayloadAvailable(pPayload);
            }
        },
        Qt::QueuedConnection);
    connect(
        pDevice.data(), &Device::Disconnected, this,
        [this, pWeak](const QString& sDeviceId) {
            if (IsMapped(pWeak, sDeviceId))
            {
                RemoveKnownDevice(sDeviceId);
            }
        },
        Qt::QueuedConnection);
}

void DeviceController::DisconnectRelays(const Device::Ptr_t& pDevice)
{
    // Only the relays to this controller: the device's tree and connector leave it through its
    // "destroyed" signal when they outlive it, and must keep that connection.
    QObject::disconnect(pDevice.data(), nullptr, this, nullptr);
}

void DeviceController::RetireReplacedDevice(const Device::Ptr_t& pOld, const Device::Ptr_t& pNew)
{
    if (pOld.isNull() || pOld == pNew)
    {
        return;
    }
    // The newcomer takes the id: the old device must not keep its transport open nor relay
    // anything more under that id.
    DisconnectRelays(pOld);
    pOld->Close();
    Utils::LogDebug({s_sDeviceReplaced, pOld->GetFamily(), pOld->GetConnectorProtocol(), pOld->GetId()});
}

void DeviceController::ForgetPendingConnector(const QString& sConnectorId)
{
    AssertOnOwnThread();
    m_pPendingConnectorIds->removeOne(sConnectorId);
}

void DeviceController::OnDeviceInitializationFailure(Device::Ptr_t pDevice)
{
    if (pDevice.isNull())
    {
        return;
    }
    ForgetPendingConnector(pDevice->GetConnectorId());
}

Device::Ptr_t DeviceController::GetDevice(QString sDeviceId) const
{
    AssertOnOwnThread();
    return m_pDeviceMap->value(sDeviceId);
}

QSharedPointer<DeviceAttributes> DeviceController::GetAttributes(const QString& sDeviceId) const
{
    const Device::Ptr_t pDevice = GetDevice(sDeviceId);
    if (pDevice)
    {
        return pDevice->GetAttributes();
    }
    Utils::LogDebug({s_sUnknownDeviceId, sDeviceId});
    return GetDefaultAttributesMap();
}

QVariantMap DeviceController::GetAttributesMap(const QString& sDeviceId) const
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes(sDeviceId);
    return pAttributes ? pAttributes->GetMap() : QVariantMap();
}

QStringList DeviceController::GetDeviceIds() const
{
    AssertOnOwnThread();
    return m_pDeviceMap->keys();
}

bool DeviceController::IsConnectorKnown(Connector::Ptr_t pConnector) const
{
    AssertOnOwnThread();
    const QString sConnectorId = pConnector->GetId();
    if (m_pPendingConnectorIds->contains(sConnectorId))
    {
        return true;
    }
    const QList<Device::Ptr_t> devices = m_pDeviceMap->values();
    return std::any_of(devices.cbegin(), devices.cend(), [&](const Device::Ptr_t& pDevice) {
        return pDevice->GetConnectorId() == sConnectorId;
    });
}

void DeviceController::RemoveDevice(const QString& sDeviceId, bool fForce)
{
    AssertOnOwnThread();
    const std::scoped_lock lock(m_DeviceMapLock);
    const Device::Ptr_t pDevice = m_pDeviceMap->value(sDeviceId);
    if (pDevice.isNull() || (!fForce && pDevice->GetFamily() == s_sGenericDeviceFamily))
    {
        return;
    }
    DisconnectRelays(pDevice);
    pDevice->Close();
    m_pDeviceMap->remove(sDeviceId);
    // The relays of the device's latest changes may still be queued, and they are dropped now
    // that the id is no longer mapped: its update state as it stands after Close() goes out here,
    // ahead of the removal, so an update that ended on the way out is seen ending. A placeholder
    // never relayed anything.
    if (pDevice->GetFamily() != s_sGenericDeviceFamily)
    {
        Q_EMIT AttributesUpdated(pDevice->GetFamily(), sDeviceId, GetUpdateState(*pDevice));
    }
    // The row goes, and the reason it showed with it: the reason goes out on its own. A device
    // closed because the program ends has nobody left to tell.
    const QString sFailure = pDevice->GetUpdateFailureAtLeaving();
    if (!sFailure.isEmpty() && !Utils::GetAboutToQuitFlag())
    {
        Q_EMIT DeviceLeftWithFailedUpdate(pDevice->GetFamily(), sDeviceId, sFailure);
    }
    Q_EMIT DeviceRemoved(GetFamily(), sDeviceId);
    Utils::LogDebug({s_sDeviceRemoved, pDevice->GetFamily(), pDevice->GetConnectorProtocol(), sDeviceId});
}

AttributeItem::ItemViewList_t DeviceController::GetUpdateState(const Device& device)
{
    static const QStringList s_updateItems{DeviceAttributes::Item::sIsUpdating,
                                           DeviceAttributes::Item::sUpdateProgress,
                                           DeviceAttributes::Item::sUpdateMessages};
    const QSharedPointer<DeviceAttributes> pAttributes = device.GetAttributes();
    AttributeItem::ItemViewList_t views;
    for (const QString& sItem : s_updateItems)
    {
        if (pAttributes->Contains(sItem))
        {
            views.append(AttributeItem::ItemView_t(sItem, QVariant(QVariantMap(pAttributes->GetSubItemMap(sItem)))));
        }
    }
    return views;
}

void DeviceController::RemoveKnownDevice(const QString& sDeviceId)
{
    RemoveDevice(sDeviceId, false);
}

void DeviceController::ValidateDevices()
{
    const QStringList ids = GetDeviceIds();
    for (const QString& sId : ids)
    {
        const Device::Ptr_t pDevice = GetDevice(sId);
        if (pDevice.isNull())
        {
            continue;
        }
        // Ended first, so a device unplugged in the middle of its update leaves at this check.
        pDevice->EndUpdateIfUnplugged();
        if (!pDevice->IsConnected() && !pDevice->IsUpdating())
        {
            RemoveDevice(sId, false);
        }
    }
}

void DeviceController::PrepareToQuit()
{
    Utils::SetAboutToQuitFlag();
    StopScanner();
    const QStringList ids = GetDeviceIds();
    for (const QString& sId : ids)
    {
        RemoveDevice(sId, true);
    }
}

DeviceController::LockToken_t DeviceController::GetDeviceMapLock()
{
    return TakeLockToken(m_DeviceMapLock);
}

bool DeviceController::IsCreationIdle() const
{
    AssertOnOwnThread();
    return m_pPendingConnectorIds->isEmpty() && m_ThreadPool.activeThreadCount() == 0;
}

void DeviceController::AssertOnOwnThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "DeviceController",
               "the device map is used on the controller's thread only");
}

} // namespace VRN
