#include "stores/SorterInventory.h"

namespace VRN
{

SorterInventory::SorterInventory(QObject* pParent) : Inventory(pParent)
{
}

SorterInventory::~SorterInventory() = default;

void SorterInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szRoleName, AttributeItem::String, Item::s_szRoleDefault);
    pAttributes->AddConfig(Item::s_szSortOrder, AttributeItem::UnsignedInteger, 0u);
    pAttributes->AddConfig(Item::s_szEnabled, AttributeItem::Boolean, false);
    pAttributes->AddConfig(Item::s_szPriority, AttributeItem::UnsignedInteger, 0u);
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterSorterInventory()
{
    qRegisterMetaType<VRN::SorterInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterSorterInventory)
