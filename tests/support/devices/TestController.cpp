/*
 * Wires a FakeScanner to the DeviceController base so that found connectors reach OnConnectorFound
 * through the event loop. Devices are created as ScriptedDevice objects that read their scripts
 * from this controller's own ScriptBook.
 */
#include "tests/support/devices/TestController.h"

#include "core/Utils.h"
#include "devices/GenericDevice.h"
#include "tests/support/devices/ScriptedDevice.h"

namespace VRN::Test
{

TestController::TestController() : m_pScanner(new FakeScanner(this))
{
    // Queued, so a Scan called from a test returns before any device is created.
    connect(m_pScanner, &Scanner::ConnectorFound, this, &DeviceController::OnConnectorFound, Qt::QueuedConnection);
    connect(m_pScanner, &Scanner::ValidateConnectors, this, &DeviceController::ValidateDevices);
}

TestController::~TestController()
{
    StopDeviceCreation();
}

QString TestController::GetFamily() const
{
    return ScriptedDevice::s_sFamily;
}

void TestController::StartScanner()
{
    m_pScanner->Start();
}

void TestController::StopScanner()
{
    m_pScanner->Stop();
}

QSharedPointer<DeviceAttributes> TestController::GetDefaultAttributesMap() const
{
    return ScriptedDevice::CreateSchema();
}

void TestController::CreateDevice(Connector::Ptr_t pConnector)
{
    // Devices keep the address of m_Book, so they depend on this controller staying alive.
    InitializeDevice(QSharedPointer<ScriptedDevice>::create(pConnector, &m_Book));
}

FakeScanner* TestController::GetScanner() const
{
    return m_pScanner;
}

ScriptBook& TestController::GetBook()
{
    return m_Book;
}

void TestController::OnDeviceInitializationFailure(Device::Ptr_t pDevice)
{
    // Scripts not marked foreign get the base handling. For a foreign one, a GenericDevice with
    // the same connector id is logged and emitted as initialized instead.
    if (!m_Book.GetScript(pDevice->GetConnectorId()).fForeign)
    {
        DeviceController::OnDeviceInitializationFailure(pDevice);
        return;
    }
    const auto pPlaceholder = QSharedPointer<GenericDevice>::create(pDevice->GetConnectorId());
    Utils::LogDebug({s_sGenericInitialized, pPlaceholder->GetId()});
    Q_EMIT DeviceInitialized(pPlaceholder);
}

} // namespace VRN::Test
