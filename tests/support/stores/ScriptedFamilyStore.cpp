/*
 * Builds the scripted test store on the family-store base, starting it with an LM60 package
 * controller and a new test controller.
 */
#include "tests/support/stores/ScriptedFamilyStore.h"

#include "firmware/Lm60TransmitterFwPacketController.h"

namespace VRN::Test
{

ScriptedFamilyStore::ScriptedFamilyStore(QObject* pParent)
    : FamilyStore(s_szThisStoreId, s_szSetUiModelValueFailMsg, pParent)
{
    Start(QSharedPointer<Lm60TransmitterFwPacketController>::create(), QSharedPointer<TestController>::create());
}

ScriptedFamilyStore::~ScriptedFamilyStore() = default;

TestController* ScriptedFamilyStore::GetTestController() const
{
    // The static_cast relies on the device controller being the TestController the constructor
    // passed to Start.
    return static_cast<TestController*>(GetDeviceController().data());
}

} // namespace VRN::Test
