#pragma once

#include "devices/DevicePayload.h"
#include "simulation/SimulatedDevice.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <mutex>
#include <utility>

namespace VRN
{

// Creates simulated devices from settings maps, keeps them by id and hands them configuration,
// commands and device payloads. It does nothing until asked; every request but the payload
// hand-over ends in exactly one OperationCompleted. The family controllers decide which settings
// make a device.
class SimulatedDeviceController : public QObject
{
    Q_OBJECT

public:
    enum ResponseCode_e
    {
        Success = 0,
        InvalidRequest = 3,
        AddDeviceFailed = 4,
    };

    using Response_t = std::pair<ResponseCode_e, QStringList>;
    using DeviceMapLock_t = std::unique_lock<std::recursive_mutex>;

    static const QSharedPointer<const Response_t> s_pResponseConfigSet;
    static const QSharedPointer<const Response_t> s_pResponseDeviceRemoved;
    static const QSharedPointer<const Response_t> s_pResponseFailedToAddDevice;
    static const QSharedPointer<const Response_t> s_pResponseInvalidNestedValue;
    static const QSharedPointer<const Response_t> s_pResponseDeviceIdNotFound;

    static inline const QString s_sDeviceAddedSuccessfully = QStringLiteral("Device added successfully");
    static inline const QString s_sDeviceIdAlreadyInUse = QStringLiteral("Device id already in use");
    static inline const QString s_sNestedSeparator = QStringLiteral(";");
    static inline const QString s_sFailedToInitializeDevice = QStringLiteral("Failed to initialize simulated device");
    static inline const QString s_sNewDeviceInitializationAborted =
        QStringLiteral("Aborting the initialization of new device");

    SimulatedDeviceController();
    ~SimulatedDeviceController() override;

    // Callable from any thread. Adding, removing and configuring run on the controller's thread
    // in the order asked; a command runs at once when asked there.
    void RequestAddDevice(const QVariantMap& settings);
    void RequestRemoveDevice(const QString& sDeviceId);
    // The nested path alternates map-list names and nested-map ids, joined by ";"; a null path
    // is the root.
    void RequestSetConfig(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                          const QString& sValue);
    void RequestSendCommand(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                            const QString& sValue);
    // Payloads produced by the other controller's devices reach this controller's devices.
    void ConnectDevicePayloadAvailable(const QSharedPointer<SimulatedDeviceController>& pOther);

    bool HasDevice(const QString& sDeviceId) const;
    QStringList GetDeviceIds() const;
    // Holds the device-map lock until the last copy of the pointer is dropped.
    QSharedPointer<DeviceMapLock_t> GetDeviceMapLock() const;

    virtual QString GetFamily() const = 0;

public Q_SLOTS:
    // Hands the payload to its targets (every device when it names none) in the caller's thread;
    // each device reads it in its own. Callable from any thread.
    void RequestSendDevicePayload(VRN::DevicePayload::Ptr_t pPayload);
    // Closes every device and empties the map; the owner calls it before quitting.
    virtual void PrepareToQuit();

Q_SIGNALS:
    void DevicePayloadAvailable(VRN::DevicePayload::Ptr_t pPayload);
    void OperationCompleted(const VRN::SimulatedDeviceController::Response_t& response);

protected:
    // Null when the settings are refused.
    virtual SimulatedDevice::Ptr_t CreateDevice(const QVariantMap& settings) = 0;
    virtual bool InitializeDevice(SimulatedDevice::Ptr_t pDevice);
    virtual void RemoveDevice(const QString& sDeviceId);
    // Closes the device in its own thread and brings it back to the controller's; the caller
    // waits for that.
    void CloseDevice(const SimulatedDevice::Ptr_t& pDevice);
    // The text of the settings' device id; empty when the key is missing.
    static QString GetDeviceIdSetting(const QVariantMap& settings, const QString& sKey);

private:
    using DeviceMap_t = QMap<QString, SimulatedDevice::Ptr_t>;

    void AddDevice(const QVariantMap& settings);
    void SetConfig(const QString& sDeviceId, const QString& sNested, const QString& sItem, const QString& sValue);
    void SendCommand(const QString& sDeviceId, const QString& sNested, const QString& sItem, const QString& sValue);
    using DeviceRequest_t = void (Device::*)(const AttributeItem::ItemViewList_t&);
    // Hands one item view to the addressed device and answers the request.
    void HandOver(const QString& sDeviceId, const QString& sNested, const QString& sItem, const QString& sValue,
                  DeviceRequest_t request);
    // The device and the one-item list a configuration or command request addresses; null,
    // after answering the request, when it addresses nothing valid.
    SimulatedDevice::Ptr_t ResolveRequest(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                                          const QString& sValue, AttributeItem::ItemViewList_t& views);
    Response_t ComposeResponse(ResponseCode_e code, const QString& sText, const QString& sDeviceId) const;

    DeviceMap_t m_Devices;
    mutable std::recursive_mutex m_DeviceMapMutex;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::SimulatedDeviceController::Response_t)
