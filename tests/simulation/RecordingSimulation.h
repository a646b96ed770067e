#pragma once

#include "devices/DummyConnector.h"
#include "simulation/SimulatedDeviceController.h"

#include <QList>
#include <QThread>
#include <QWeakPointer>

namespace VRN::Test
{

// A simulated device that records what the controller hands it and the threads it is closed
// and initialised in. Its settings decide whether its Init succeeds ("failInit").
class RecordingDevice : public SimulatedDevice
{
    Q_OBJECT

public:
    RecordingDevice(const QString& sId, bool bFailInit);
    ~RecordingDevice() override;

    bool Init() override;
    void Close() override;
    Connector::Ptr_t GetConnector() const override;

    void EmitPayload(const DevicePayload::Ptr_t& pPayload);

    int nInitCount = 0;
    int nCloseCount = 0;
    QThread* pCloseThread = nullptr;
    QList<AttributeItem::ItemViewList_t> configs;
    QList<AttributeItem::ItemViewList_t> commands;
    QList<DevicePayload::Ptr_t> payloads;

public Q_SLOTS:
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;

private:
    bool m_bFailInit;
    QSharedPointer<DummyConnector> m_pConnector;
};

// A family controller of recording devices. Settings: "deviceId"; "refuse" makes CreateDevice
// refuse; "failInit" makes Init fail; "ownThread" moves the device into the controller's worker
// thread after its initialisation, as the gateway controller does with its own threads.
class RecordingController : public SimulatedDeviceController
{
    Q_OBJECT

public:
    static inline const QString s_sFamily = QStringLiteral("testFamily");

    RecordingController();
    ~RecordingController() override;

    QString GetFamily() const override;
    QThread* GetWorkerThread();

    // Every device created, in order; null once the device is gone.
    QList<QWeakPointer<RecordingDevice>> created;

protected:
    SimulatedDevice::Ptr_t CreateDevice(const QVariantMap& settings) override;
    bool InitializeDevice(SimulatedDevice::Ptr_t pDevice) override;

private:
    QThread m_Worker;
    QStringList m_OwnThreadIds;
};

} // namespace VRN::Test
