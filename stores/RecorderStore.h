#pragma once

#include "stores/FamilyStore.h"

namespace VRN
{

// The store of the Recorders on USB. Like the other family stores it keeps the package chosen
// on its page, so the page finds its choice again on the next visit.
class RecorderStore : public FamilyStore
{
    Q_OBJECT

public:
    static inline const QString s_szThisStoreId = QStringLiteral("recorderstore");
    static inline const QString s_szSetUiModelValueFailMsg =
        QStringLiteral("Failed to update recorder in model with device ID: ");

    explicit RecorderStore(QObject* pParent = nullptr);
    ~RecorderStore() override;
};

} // namespace VRN
