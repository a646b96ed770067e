/*
 * A test device built from a copy of a connector and a script taken from the ScriptBook at
 * construction, so each new device uses up one planned init failure. Its id comes from the script
 * when that names one, otherwise from the connector. Init opens the fake connector, may wait at
 * the gate, and then succeeds or fails as the script says. Close records its thread in the book
 * and detaches from the connector before closing it.
 */
#include "tests/support/devices/ScriptedDevice.h"

#include "core/SharedChild.h"
#include "core/Utils.h"

namespace VRN::Test
{

namespace
{

QString DeviceIdOf(const Connector::Ptr_t& pConnector, const ScriptBook* pBook)
{
    // GetScript leaves the failure count alone; only the TakeScript in the constructor's
    // initializer list uses it up.
    const QString sScripted = pBook->GetScript(pConnector->GetId()).sDeviceId;
    return sScripted.isEmpty() ? pConnector->GetId() : sScripted;
}

} // namespace

ScriptedDevice::ScriptedDevice(const Connector::Ptr_t& pConnector, ScriptBook* pBook)
    : Device(CreateSchema(), DeviceIdOf(pConnector, pBook)),
      m_pBook(pBook),
      m_Script(pBook->TakeScript(pConnector->GetId())),
      m_pConnector(QSharedPointer<FakeConnector>::create(pConnector))
{
    AttachSharedChild(m_pConnector, this);
    // Unplugging the link reaches Device::OnDisconnected through the connector's Disconnected
    // signal, which fires only while the connector is open.
    connect(m_pConnector.data(), &Connector::Disconnected, this, &Device::OnDisconnected);
}

QSharedPointer<DeviceAttributes> ScriptedDevice::CreateSchema()
{
    return QSharedPointer<DeviceAttributes>::create(s_sFamily);
}

bool ScriptedDevice::Init()
{
    if (!m_pConnector->Init())
    {
        return false;
    }
    // If the gate does not open within the wait, Init fails even though the connector is already
    // open.
    if (m_Script.pInitGate && !Utils::WaitForCondition(5, 600000, [this] { return m_Script.pInitGate->load(); }))
    {
        return false;
    }
    return !m_Script.fFailThisInit;
}

bool ScriptedDevice::RebindTransportOnCurrentThread()
{
    return !m_Script.fRebindFails;
}

bool ScriptedDevice::IsConnected()
{
    return m_pConnector->IsConnected();
}

void ScriptedDevice::Close()
{
    m_pBook->RecordCloseThread(QThread::currentThread());
    // Disconnecting first keeps a late Disconnected from reaching the device while it closes.
    disconnect(m_pConnector.data(), nullptr, this, nullptr);
    m_pConnector->Close();
}

void ScriptedDevice::SetConfig(const AttributeItem::ItemViewList_t& itemViewList)
{
    GetAttributes()->SetValues(itemViewList);
}

void ScriptedDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
}

void ScriptedDevice::ReadDevicePayload(DevicePayload::Ptr_t pPayload)
{
    m_ReceivedPayloads.append(pPayload);
}

Connector::Ptr_t ScriptedDevice::GetConnector() const
{
    return m_pConnector;
}

QList<DevicePayload::Ptr_t> ScriptedDevice::ReceivedPayloads() const
{
    return m_ReceivedPayloads;
}

} // namespace VRN::Test
