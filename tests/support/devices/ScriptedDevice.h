#pragma once

#include "devices/Device.h"
#include "tests/support/devices/FakeConnector.h"
#include "tests/support/devices/ScriptBook.h"

namespace VRN::Test
{

// A device that follows its script: init succeeds, fails or waits at a gate; it is connected
// while its fake link is plugged, and updating while its "isUpdating" item says so.
class ScriptedDevice : public Device
{
    Q_OBJECT

public:
    static inline const QString s_sFamily = QStringLiteral("testFamily");

    ScriptedDevice(const Connector::Ptr_t& pConnector, ScriptBook* pBook);

    static QSharedPointer<DeviceAttributes> CreateSchema();

    bool Init() override;
    bool RebindTransportOnCurrentThread() override;
    bool IsConnected() override;
    void Close() override;
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    Connector::Ptr_t GetConnector() const override;

    QList<DevicePayload::Ptr_t> ReceivedPayloads() const;

private:
    ScriptBook* m_pBook;
    DeviceScript_t m_Script;
    QSharedPointer<FakeConnector> m_pConnector;
    QList<DevicePayload::Ptr_t> m_ReceivedPayloads;
};

} // namespace VRN::Test
