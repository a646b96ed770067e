#pragma once

#include "devices/DeviceController.h"
#include "tests/support/devices/FakeScanner.h"
#include "tests/support/devices/ScriptBook.h"

namespace VRN::Test
{

// A family controller over the fake scanner and scripted devices. Like the real families it
// keeps a placeholder for a transport whose script says it is foreign.
class TestController : public DeviceController
{
    Q_OBJECT

public:
    static inline const QString s_sGenericInitialized = QStringLiteral("Generic USB device initialized");

    TestController();
    ~TestController() override;

    QString GetFamily() const override;
    void StartScanner() override;
    void StopScanner() override;
    QSharedPointer<DeviceAttributes> GetDefaultAttributesMap() const override;
    void CreateDevice(Connector::Ptr_t pConnector) override;

    FakeScanner* GetScanner() const;
    ScriptBook& GetBook();

public Q_SLOTS:
    void OnDeviceInitializationFailure(VRN::Device::Ptr_t pDevice) override;

private:
    FakeScanner* m_pScanner;
    ScriptBook m_Book;
};

} // namespace VRN::Test
