#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// The notes of a show: a text that can be pinned, with the time of its last change.
class NoteInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        static inline const QString s_szText = QStringLiteral("text");
        static inline const QString s_szPinned = QStringLiteral("pinned");
        static inline const QString s_szLastUpdate = QStringLiteral("lastUpdate");

        static inline const QString s_szTextDefault = QStringLiteral("");
    };

    explicit NoteInventory(QObject* pParent = nullptr);
    ~NoteInventory() override;

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
