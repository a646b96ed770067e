#pragma once

#include "core/LockToken.h"
#include "devices/Device.h"
#include "devices/ExternalDevicePayload.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QThreadPool>

namespace VRN
{

// The per-family device manager: turns found transports into devices on its thread pool,
// adopts them on its own thread, relays their changes and removes the ones it lost.
//
// The device map and the list of connectors being built are touched on the controller's thread
// only (debug builds assert it): pool threads build and initialise devices but hand them back
// through queued signals. The map's mutex is held while a device is inserted or removed, so a
// caller on the controller's thread can keep the map unchanged across several calls with the
// lock token of GetDeviceMapLock.
class DeviceController : public QObject
{
    Q_OBJECT

public:
    using LockToken_t = VRN::LockToken_t;

    static inline const QString s_sGenericDeviceFamily = QStringLiteral("genericDevice");
    static inline const QString s_sAbortingCreation = QStringLiteral("Aborting the creation of new device");
    static inline const QString s_sAbortingInitialization =
        QStringLiteral("Aborting the initialization of new device");
    static inline const QString s_sFailedToInitialize = QStringLiteral("Failed to initialize device");
    static inline const QString s_sInvalidInitialization = QStringLiteral("Invalid device initialization signal");
    static inline const QString s_sUnknownDeviceId =
        QStringLiteral("Returning default attributes map for unknown device id");
    static inline const QString s_sDeviceAdded = QStringLiteral("New device added");
    static inline const QString s_sDeviceRemoved = QStringLiteral("Known device removed");
    static inline const QString s_sDeviceReplaced = QStringLiteral("Known device replaced");

    DeviceController();
    ~DeviceController() override;

    // Registers the types that cross threads between devices, controllers and stores.
    static void RegisterMetaTypes();

    virtual QString GetFamily() const = 0;
    virtual void SetScannerPeriod(unsigned int dwMilliseconds);
    virtual void StartScanner();
    virtual void StopScanner();
    virtual void RequestSetConfig(const QString& sDeviceId, const AttributeItem::NestedItems_t& path,
                                  const QString& sItem, const QVariant& value);
    virtual void RequestSetConfig(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views);
    virtual void RequestSendCommand(const QString& sDeviceId, const AttributeItem::NestedItems_t& path,
                                    const QString& sItem, const QVariant& value);
    virtual void RequestSendCommand(const QString& sDeviceId, const AttributeItem::ItemViewList_t& views);
    virtual void RequestSendDevicePayload(VRN::DevicePayload::Ptr_t pPayload);
    virtual bool IsUpdating();

public Q_SLOTS:
    virtual void OnDeviceInitialized(VRN::Device::Ptr_t pDevice);
    virtual void OnConnectorFound(VRN::Connector::Ptr_t pConnector, VRN::ExternalDevicePayload::Ptr_t pPayload);
    virtual void OnDeviceInitializationFailure(VRN::Device::Ptr_t pDevice);

public:
    virtual QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const = 0;
    // Runs on a pool thread: builds the family's device and hands it to InitializeDevice.
    virtual void CreateDevice(Connector::Ptr_t pConnector) = 0;

    Device::Ptr_t GetDevice(QString sDeviceId) const;
    QSharedPointer<DeviceAttributes> GetAttributes(const QString& sDeviceId) const;
    QVariantMap GetAttributesMap(const QString& sDeviceId) const;
    QStringList GetDeviceIds() const;
    bool IsConnectorKnown(Connector::Ptr_t pConnector) const;
    // No device is being built or initialised: what the pool does has reached the map.
    bool IsCreationIdle() const;
    void AddNewDevice(Connector::Ptr_t pConnector);
    void InitializeDevice(Device::Ptr_t pDevice);
    void RemoveDevice(const QString& sDeviceId, bool fForce);
    LockToken_t GetDeviceMapLock();

public Q_SLOTS:
    void RemoveKnownDevice(const QString& sDeviceId);
    void ValidateDevices();
    void PrepareToQuit();

Q_SIGNALS:
    void DeviceAdded(const QString& sFamily, const QString& sDeviceId);
    void DeviceRemoved(const QString& sFamily, const QString& sDeviceId);
    // Ahead of DeviceRemoved: the device leaves with an update that failed as it went, and why.
    void DeviceLeftWithFailedUpdate(const QString& sFamily, const QString& sDeviceId, const QString& sReason);
    void AttributesUpdated(const QString& sFamily, const QString& sDeviceId,
                           const VRN::AttributeItem::ItemViewList_t& subItemMapViewList);
    void DevicePayloadAvailable(VRN::DevicePayload::Ptr_t pPayload);
    void DeviceInitialized(VRN::Device::Ptr_t pDevice);
    void DeviceInitializationFailed(VRN::Device::Ptr_t pDevice);

protected:
    // Drops the creations not yet started and waits for the running ones. A family controller
    // calls it first thing in its own destructor: its CreateDevice runs on the pool and may
    // use the family's members, which are gone by the time the base destructor runs.
    void StopDeviceCreation();

private:
    void AdoptDevice(const Device::Ptr_t& pDevice);
    void ConnectRelays(const Device::Ptr_t& pDevice);
    void DisconnectRelays(const Device::Ptr_t& pDevice);
    bool IsMapped(const QWeakPointer<Device>& pDevice, const QString& sDeviceId) const;
    // The device's update items as the tree holds them now, in the form its relays carry.
    static AttributeItem::ItemViewList_t GetUpdateState(const Device& device);
    void RetireReplacedDevice(const Device::Ptr_t& pOld, const Device::Ptr_t& pNew);
    void ForgetPendingConnector(const QString& sConnectorId);
    void AssertOnOwnThread() const;

    std::recursive_mutex m_DeviceMapLock;
    QSharedPointer<QMap<QString, Device::Ptr_t>> m_pDeviceMap;
    QSharedPointer<QStringList> m_pPendingConnectorIds;
    QThreadPool m_ThreadPool;
};

} // namespace VRN
