/*
 * Runs the family-independent part of simulated devices. Requests from any thread are queued onto
 * the controller's thread, where adding, removing and handing over change or read the id-keyed map
 * and emit one OperationCompleted each. The map is guarded by a recursive mutex, so a holder of
 * GetDeviceMapLock can still call the locking members. Closing runs in the device's own thread,
 * after the map lock is released. Payloads take a separate path: they are fanned out under the
 * lock in the caller's thread.
 */
#include "simulation/SimulatedDeviceController.h"

#include "core/AttributeMetaTypes.h"
#include "core/Attributes.h"
#include "core/Utils.h"

#include <QThread>

#include <mutex>

namespace VRN
{

namespace
{

using Response_t = SimulatedDeviceController::Response_t;

// The fixed responses are built once as static members, and callers emit copies of them by
// dereferencing.
QSharedPointer<const Response_t> FixedResponse(SimulatedDeviceController::ResponseCode_e code, const char* szText)
{
    return QSharedPointer<const Response_t>::create(code, QStringList{QString::fromLatin1(szText)});
}

// Queued calls and cross-thread signals carry these types, so they are registered before any is
// used. call_once registers them once however many controllers are created.
void RegisterMetaTypes()
{
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] {
        AttributeMetaTypes::Register();
        qRegisterMetaType<SimulatedDevice::Ptr_t>("SimulatedDevice::Ptr_t");
        qRegisterMetaType<DevicePayload::Ptr_t>("DevicePayload::Ptr_t");
        qRegisterMetaType<Response_t>("Response_t");
    });
}

} // namespace

const QSharedPointer<const Response_t> SimulatedDeviceController::s_pResponseConfigSet =
    FixedResponse(Success, "Config item value set successfully");
const QSharedPointer<const Response_t> SimulatedDeviceController::s_pResponseDeviceRemoved =
    FixedResponse(Success, "Device removed successfully");
const QSharedPointer<const Response_t> SimulatedDeviceController::s_pResponseFailedToAddDevice =
    FixedResponse(AddDeviceFailed, "Failed to add device");
const QSharedPointer<const Response_t> SimulatedDeviceController::s_pResponseInvalidNestedValue =
    FixedResponse(InvalidRequest, "Invalid nested value");
const QSharedPointer<const Response_t> SimulatedDeviceController::s_pResponseDeviceIdNotFound =
    FixedResponse(InvalidRequest, "Device id does not exist");

SimulatedDeviceController::SimulatedDeviceController()
{
    RegisterMetaTypes();
}

SimulatedDeviceController::~SimulatedDeviceController() = default;

void SimulatedDeviceController::RequestAddDevice(const QVariantMap& settings)
{
    // Queued even on the controller's own thread, so adds, removes and configuration run later
    // from its event loop, one at a time, in the order asked.
    QMetaObject::invokeMethod(this, [this, settings] { AddDevice(settings); }, Qt::QueuedConnection);
}

void SimulatedDeviceController::RequestRemoveDevice(const QString& sDeviceId)
{
    QMetaObject::invokeMethod(this, [this, sDeviceId] { RemoveDevice(sDeviceId); }, Qt::QueuedConnection);
}

void SimulatedDeviceController::RequestSetConfig(const QString& sDeviceId, const QString& sNested,
                                                 const QString& sItem, const QString& sValue)
{
    QMetaObject::invokeMethod(
        this, [=] { SetConfig(sDeviceId, sNested, sItem, sValue); }, Qt::QueuedConnection);
}

void SimulatedDeviceController::RequestSendCommand(const QString& sDeviceId, const QString& sNested,
                                                   const QString& sItem, const QString& sValue)
{
    // With an auto connection, a command asked on the controller's thread runs before this
    // returns, and one asked from another thread is queued.
    QMetaObject::invokeMethod(
        this, [=] { SendCommand(sDeviceId, sNested, sItem, sValue); }, Qt::AutoConnection);
}

void SimulatedDeviceController::ConnectDevicePayloadAvailable(const QSharedPointer<SimulatedDeviceController>& pOther)
{
    if (pOther.isNull())
    {
        return;
    }
    // Each payload announced by the other controller's devices is fanned out to this controller's
    // devices.
    connect(pOther.data(), &SimulatedDeviceController::DevicePayloadAvailable, this,
            &SimulatedDeviceController::RequestSendDevicePayload, Qt::AutoConnection);
}

void SimulatedDeviceController::RequestSendDevicePayload(DevicePayload::Ptr_t pPayload)
{
    if (pPayload.isNull())
    {
        return;
    }
    // Any thread may hand a payload over. The walk holds the lock and no reference of its own:
    // a device taken out meanwhile is released by the controller's thread, never by this one.
    const DeviceMapLock_t lock(m_DeviceMapMutex);
    // Empty targets mean every device. Named ids that are not in the map are skipped without an
    // answer.
    const QStringList ids = pPayload->targetDeviceIds.isEmpty() ? m_Devices.keys() : pPayload->targetDeviceIds;
    for (const QString& sId : ids)
    {
        const auto it = m_Devices.constFind(sId);
        if (it != m_Devices.cend())
        {
            it.value()->RequestSendDevicePayload(pPayload);
        }
    }
}

bool SimulatedDeviceController::HasDevice(const QString& sDeviceId) const
{
    const DeviceMapLock_t lock(m_DeviceMapMutex);
    return m_Devices.contains(sDeviceId);
}

QStringList SimulatedDeviceController::GetDeviceIds() const
{
    const DeviceMapLock_t lock(m_DeviceMapMutex);
    return m_Devices.keys();
}

QSharedPointer<SimulatedDeviceController::DeviceMapLock_t> SimulatedDeviceController::GetDeviceMapLock() const
{
    // The lock is recursive, so the thread holding this pointer can still call HasDevice or
    // GetDeviceIds without blocking itself.
    return QSharedPointer<DeviceMapLock_t>::create(m_DeviceMapMutex);
}

void SimulatedDeviceController::AddDevice(const QVariantMap& settings)
{
    // The lock spans creation, the duplicate check, Init and insertion, so no other thread can see
    // or add the id halfway through.
    const auto pLock = GetDeviceMapLock();
    const SimulatedDevice::Ptr_t pDevice = CreateDevice(settings);
    if (pDevice.isNull())
    {
        Q_EMIT OperationCompleted(*s_pResponseFailedToAddDevice);
        return;
    }
    const QString sId = pDevice->GetId();
    // A duplicate is refused before Init, so the new device never opens its connections.
    if (m_Devices.contains(sId))
    {
        Q_EMIT OperationCompleted(ComposeResponse(AddDeviceFailed, s_sDeviceIdAlreadyInUse, sId));
        return;
    }
    if (!InitializeDevice(pDevice))
    {
        Q_EMIT OperationCompleted(*s_pResponseFailedToAddDevice);
        return;
    }
    // The device's payloads are re-emitted as the controller's own signal, which another
    // controller can listen to through ConnectDevicePayloadAvailable.
    connect(pDevice.data(), &Device::DevicePayloadAvailable, this, &SimulatedDeviceController::DevicePayloadAvailable,
            Qt::AutoConnection);
    m_Devices.insert(sId, pDevice);
    Q_EMIT OperationCompleted(ComposeResponse(Success, s_sDeviceAddedSuccessfully, sId));
}

SimulatedDeviceController::Response_t SimulatedDeviceController::ComposeResponse(ResponseCode_e code,
                                                                                 const QString& sText,
                                                                                 const QString& sDeviceId) const
{
    // Joins the message, a separator, the family, another separator and the id into a single text.
    return {code, {Utils::QConcat(sText, Attributes::sWordSeparator, GetFamily(), Attributes::sWordSeparator,
                                  sDeviceId)}};
}

bool SimulatedDeviceController::InitializeDevice(SimulatedDevice::Ptr_t pDevice)
{
    // During shutdown a new device is refused instead of being opened.
    if (Utils::GetAboutToQuitFlag())
    {
        Utils::LogDebug({s_sNewDeviceInitializationAborted, pDevice->GetId()});
        return false;
    }
    if (pDevice->Init())
    {
        return true;
    }
    // A failed Init may have opened part of the device, so it is closed before it is dropped.
    pDevice->Close();
    Utils::LogWarning({s_sFailedToInitializeDevice, pDevice->GetFamily(), pDevice->GetId()});
    return false;
}

void SimulatedDeviceController::RemoveDevice(const QString& sDeviceId)
{
    SimulatedDevice::Ptr_t pDevice;
    {
        const auto pLock = GetDeviceMapLock();
        // take removes and returns the pointer in one step. A missing id gives null. Closing waits
        // until after the lock is released.
        pDevice = m_Devices.take(sDeviceId);
    }
    if (pDevice.isNull())
    {
        Q_EMIT OperationCompleted(*s_pResponseDeviceIdNotFound);
        return;
    }
    CloseDevice(pDevice);
    Q_EMIT OperationCompleted(*s_pResponseDeviceRemoved);
}

void SimulatedDeviceController::CloseDevice(const SimulatedDevice::Ptr_t& pDevice)
{
    QThread* pControllerThread = thread();
    const auto close = [pDevice, pControllerThread] {
        // Signals are cut first, so nothing emitted while closing reaches listeners. moveToThread
        // has to run in the device's current thread, which is why it sits inside the lambda.
        SimulatedDevice::DisconnectOwnSignals(pDevice.data());
        pDevice->Close();
        pDevice->moveToThread(pControllerThread);
    };
    // A blocking queued call into the current thread would never return, so a device living here
    // is closed directly.
    if (pDevice->thread() == QThread::currentThread())
    {
        close();
        return;
    }
    // The lambda's copy of pDevice keeps the device alive while it runs, and the caller waits
    // until it finishes.
    QMetaObject::invokeMethod(pDevice.data(), close, Qt::BlockingQueuedConnection);
}

QString SimulatedDeviceController::GetDeviceIdSetting(const QVariantMap& settings, const QString& sKey)
{
    const QVariant id = settings.value(sKey);
    // A missing key or a null value gives a null string.
    return id.isNull() ? QString() : id.toString();
}

void SimulatedDeviceController::SetConfig(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                                          const QString& sValue)
{
    HandOver(sDeviceId, sNested, sItem, sValue, &Device::RequestSetConfig);
}

void SimulatedDeviceController::SendCommand(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                                            const QString& sValue)
{
    HandOver(sDeviceId, sNested, sItem, sValue, &Device::RequestSendCommand);
}

void SimulatedDeviceController::HandOver(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                                         const QString& sValue, DeviceRequest_t request)
{
    AttributeItem::ItemViewList_t views;
    const SimulatedDevice::Ptr_t pDevice = ResolveRequest(sDeviceId, sNested, sItem, sValue, views);
    // A null pointer means ResolveRequest has already answered. The same fixed success response
    // answers both configuration and commands.
    if (pDevice)
    {
        (pDevice.data()->*request)(views);
        // The request was handed to the device; whether the device applies it is its own matter.
        Q_EMIT OperationCompleted(*s_pResponseConfigSet);
    }
}

SimulatedDevice::Ptr_t SimulatedDeviceController::ResolveRequest(const QString& sDeviceId, const QString& sNested,
                                                                 const QString& sItem, const QString& sValue,
                                                                 AttributeItem::ItemViewList_t& views)
{
    SimulatedDevice::Ptr_t pDevice;
    {
        const DeviceMapLock_t lock(m_DeviceMapMutex);
        // Only the lookup is locked. After it, the device is used through the copied pointer.
        pDevice = m_Devices.value(sDeviceId);
    }
    if (pDevice.isNull())
    {
        Q_EMIT OperationCompleted(*s_pResponseDeviceIdNotFound);
        return {};
    }
    AttributeItem::NestedItems_t path;
    // A null path means the root. A non-null but empty text splits into one empty part, an odd
    // count, and is refused.
    if (!sNested.isNull())
    {
        const QStringList parts = sNested.split(s_sNestedSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive);
        // Parts pair up as list name and map id. "bays;2;channels;0" gives (bays, 2) and
        // (channels, 0), while three parts leave a name with no id.
        if (parts.size() % 2 != 0)
        {
            Q_EMIT OperationCompleted(*s_pResponseInvalidNestedValue);
            return {};
        }
        for (qsizetype i = 0; i < parts.size(); i += 2)
        {
            path.append({parts.at(i), parts.at(i + 1)});
        }
    }
    // The value is passed as text, and converting it is left to the device.
    views = {AttributeItem::ItemView_t(path, sItem, QVariant(sValue))};
    return pDevice;
}

void SimulatedDeviceController::PrepareToQuit()
{
    QList<SimulatedDevice::Ptr_t> devices;
    {
        const auto pLock = GetDeviceMapLock();
        // The map is emptied under the lock, so no later request or payload finds a device while
        // it is being closed. The closes then run one after another, each waiting on its device's
        // thread.
        devices = m_Devices.values();
        m_Devices.clear();
    }
    for (const SimulatedDevice::Ptr_t& pDevice : qAsConst(devices))
    {
        CloseDevice(pDevice);
    }
}

} // namespace VRN
