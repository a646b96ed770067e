#pragma once

#include "core/Attributes.h"

namespace VRN
{

// The attribute tree of a store. Its id and version ("storeId", "storeVersion") survive every
// reset of the tree.
class StoreAttributes : public Attributes
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<StoreAttributes>;

    struct Item
    {
        static inline const QString szStoreId = QStringLiteral("storeId");
        static inline const QString szStoreVersion = QStringLiteral("storeVersion");
    };

    StoreAttributes(const QString& storeId, int storeVersion);
    // A tree read from a raw attribute dictionary, as it was written; no items of its own.
    explicit StoreAttributes(const QVariantMap& raw);
    ~StoreAttributes() override;

    void BuildDefaultItems(const QString& storeId, int storeVersion);
    // Removes every item and list, then builds the id and version again with their values.
    void RemoveAllItems() override;
};

} // namespace VRN
