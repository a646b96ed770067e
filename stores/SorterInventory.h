#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// Saved sort settings of a list: the role sorted by, the order, and whether and with which
// priority the sorter applies.
class SorterInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        static inline const QString s_szRoleName = QStringLiteral("roleName");
        static inline const QString s_szSortOrder = QStringLiteral("sortOrder");
        static inline const QString s_szEnabled = QStringLiteral("enabled");
        static inline const QString s_szPriority = QStringLiteral("priority");

        static inline const QString s_szRoleDefault = QStringLiteral("-");
    };

    explicit SorterInventory(QObject* pParent = nullptr);
    ~SorterInventory() override;

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
