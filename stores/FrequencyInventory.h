/*
 * Declares an inventory whose entries each get one real-valued config item under the key
 * "frequency", added in CreateCustomAttributes.
 */
#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// Frequencies kept for a show.
class FrequencyInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        static inline const QString s_szfrequencydKey = QStringLiteral("frequency");
    };

    explicit FrequencyInventory(QObject* pParent = nullptr);
    ~FrequencyInventory() override;

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
