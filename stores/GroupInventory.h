#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// The channel groups of a show; a group's number is its id read as a number.
class GroupInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        static inline const QString s_szNameKey = QStringLiteral("name");
        static inline const QString s_szColor = QStringLiteral("color");
        static inline const QString s_szNumber = QStringLiteral("number");
    };

    explicit GroupInventory(QObject* pParent = nullptr);
    ~GroupInventory() override;

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
