#include "stores/FrequencyInventory.h"

namespace VRN
{

FrequencyInventory::FrequencyInventory(QObject* pParent) : Inventory(pParent)
{
}

FrequencyInventory::~FrequencyInventory() = default;

void FrequencyInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szfrequencydKey, AttributeItem::Real);
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterFrequencyInventory()
{
    qRegisterMetaType<VRN::FrequencyInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterFrequencyInventory)
