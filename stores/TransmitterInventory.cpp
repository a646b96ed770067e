#include "stores/TransmitterInventory.h"

namespace VRN
{

TransmitterInventory::TransmitterInventory(QObject* pParent) : Inventory(pParent)
{
}

TransmitterInventory::~TransmitterInventory() = default;

void TransmitterInventory::CreateCustomAttributes(const Attributes::Ptr_t&)
{
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterTransmitterInventory()
{
    qRegisterMetaType<VRN::TransmitterInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterTransmitterInventory)
