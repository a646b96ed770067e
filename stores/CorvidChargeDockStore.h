#pragma once

#include "stores/FamilyStore.h"

namespace VRN
{

// The store of the Corvid charge docks, on USB and on the network. A dock's row holds the dock's
// own items; the changes of its bays are left out of the row without a warning, as a dock reports
// them with every heartbeat.
class CorvidChargeDockStore : public FamilyStore
{
    Q_OBJECT

public:
    static inline const QString s_szThisStoreId = QStringLiteral("corvidChargeDockStore");
    static inline const QString s_szSetUiModelValueFailMsg =
        QStringLiteral("Failed to update transmitter in model with device ID: ");

    explicit CorvidChargeDockStore(QObject* pParent = nullptr);
    ~CorvidChargeDockStore() override;

protected:
    bool LogsIgnoredNestedAttributes() const override;
};

} // namespace VRN
