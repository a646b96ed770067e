/*
 * Builds a store's attribute tree around its id and version, and rebuilds both after every reset,
 * so clearing the tree keeps the store's identity.
 */
#include "stores/StoreAttributes.h"

namespace VRN
{

StoreAttributes::StoreAttributes(const QString& storeId, int storeVersion)
{
    BuildDefaultItems(storeId, storeVersion);
}

StoreAttributes::StoreAttributes(const QVariantMap& raw)
    : Attributes(raw)
{
}

StoreAttributes::~StoreAttributes() = default;

void StoreAttributes::BuildDefaultItems(const QString& storeId, int storeVersion)
{
    AddProperty(Item::szStoreId, String, storeId);
    AddProperty(Item::szStoreVersion, SignedInteger, storeVersion);
}

void StoreAttributes::RemoveAllItems()
{
    // Both values are read before the base reset removes them.
    const QString storeId = GetValue(Item::szStoreId).toString();
    const int storeVersion = static_cast<int>(GetValue(Item::szStoreVersion).toUInt());
    Attributes::RemoveAllItems();
    BuildDefaultItems(storeId, storeVersion);
}

} // namespace VRN
