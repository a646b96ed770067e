/*
 * Provides a test-only device and family controller that record what the shared
 * simulated-controller code does to them. RecordingController builds RecordingDevice objects from
 * add-request settings and keeps a weak reference to each one in created. Through that list, tests
 * can see whether a device still exists. Each device counts its Init and Close calls, notes the
 * thread Close ran in, and appends every config, command and payload it receives. The controller
 * starts its worker thread on construction and stops it on destruction, so any device moved there
 * has a live thread until the controller goes away.
 */
#include "tests/simulation/RecordingSimulation.h"

namespace VRN::Test
{

// Building the attributes from s_sFamily gives every device this controller's family, so answers
// such as "Device added successfully - testFamily - b" carry it.
RecordingDevice::RecordingDevice(const QString& sId, bool bFailInit)
    : SimulatedDevice(QSharedPointer<DeviceAttributes>::create(RecordingController::s_sFamily), sId),
      m_bFailInit(bFailInit), m_pConnector(QSharedPointer<DummyConnector>::create(sId))
{
}

RecordingDevice::~RecordingDevice() = default;

bool RecordingDevice::Init()
{
    ++nInitCount;
    return !m_bFailInit;
}

void RecordingDevice::Close()
{
    ++nCloseCount;
    // Tests compare this with the worker thread to prove that a device moved there was closed
    // inside it.
    pCloseThread = QThread::currentThread();
}

Connector::Ptr_t RecordingDevice::GetConnector() const
{
    return m_pConnector;
}

void RecordingDevice::EmitPayload(const DevicePayload::Ptr_t& pPayload)
{
    Q_EMIT DevicePayloadAvailable(pPayload);
}

void RecordingDevice::SetConfig(const AttributeItem::ItemViewList_t& itemViewList)
{
    configs.append(itemViewList);
}

void RecordingDevice::SendCommand(const AttributeItem::ItemViewList_t& itemViewList)
{
    commands.append(itemViewList);
}

void RecordingDevice::ReadDevicePayload(DevicePayload::Ptr_t pPayload)
{
    payloads.append(pPayload);
}

RecordingController::RecordingController()
{
    // Started here so that devices moved into m_Worker have a running event loop for their queued
    // calls and for Close.
    m_Worker.start();
}

RecordingController::~RecordingController()
{
    // quit then wait stops the loop and blocks until the thread has ended; destroying a QThread
    // that is still running aborts the program.
    m_Worker.quit();
    m_Worker.wait();
}

QString RecordingController::GetFamily() const
{
    return s_sFamily;
}

QThread* RecordingController::GetWorkerThread()
{
    return &m_Worker;
}

SimulatedDevice::Ptr_t RecordingController::CreateDevice(const QVariantMap& settings)
{
    // Returning a null pointer is how a refusal reaches the base controller, which answers "Failed
    // to add device" without logging.
    if (settings.value(QStringLiteral("refuse")).toBool())
    {
        return {};
    }
    const QString sId = GetDeviceIdSetting(settings, QStringLiteral("deviceId"));
    if (settings.value(QStringLiteral("ownThread")).toBool())
    {
        // Only the id is remembered here; the move waits until InitializeDevice, after Init has
        // succeeded.
        m_OwnThreadIds.append(sId);
    }
    const auto pDevice =
        QSharedPointer<RecordingDevice>::create(sId, settings.value(QStringLiteral("failInit")).toBool());
    // Every device is recorded, including those refused later as duplicates, so a null entry shows
    // that the controller released it.
    created.append(pDevice);
    return pDevice;
}

bool RecordingController::InitializeDevice(SimulatedDevice::Ptr_t pDevice)
{
    if (!SimulatedDeviceController::InitializeDevice(pDevice))
    {
        return false;
    }
    // A device whose base initialisation failed returns above and is never moved, so only started
    // devices leave the controller's thread.
    if (m_OwnThreadIds.contains(pDevice->GetId()))
    {
        pDevice->moveToThread(&m_Worker);
    }
    return true;
}

} // namespace VRN::Test
