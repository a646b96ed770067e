#pragma once

#include "stores/FamilyStore.h"
#include "tests/support/devices/TestController.h"

namespace VRN::Test
{

// A family store of the scripted test family: the family-store base over the test controller,
// whose fake scanner and scripted devices the test drives. Its package controller is the LM60
// transmitters' one; nothing gives it a folder unless the test does.
class ScriptedFamilyStore : public FamilyStore
{
    Q_OBJECT

public:
    static inline const QString s_szThisStoreId = QStringLiteral("scriptedstore");
    static inline const QString s_szSetUiModelValueFailMsg =
        QStringLiteral("Failed to update scripted device in model with device ID: ");

    explicit ScriptedFamilyStore(QObject* pParent = nullptr);
    ~ScriptedFamilyStore() override;

    TestController* GetTestController() const;
};

} // namespace VRN::Test
