#pragma once

#include "stores/FamilyStore.h"

namespace VRN
{

// The store of the LM60 body-pack transmitters on USB.
class Lm60TransmitterStore : public FamilyStore
{
    Q_OBJECT

public:
    static inline const QString s_szThisStoreId = QStringLiteral("lm60transmitterstore");
    static inline const QString s_szSetUiModelValueFailMsg =
        QStringLiteral("Failed to update transmitter in model with device ID: ");

    explicit Lm60TransmitterStore(QObject* pParent = nullptr);
    ~Lm60TransmitterStore() override;
};

} // namespace VRN
