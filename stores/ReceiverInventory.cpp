#include "stores/ReceiverInventory.h"

namespace VRN
{

ReceiverInventory::ReceiverInventory(QObject* pParent) : Inventory(pParent)
{
}

ReceiverInventory::~ReceiverInventory() = default;

void ReceiverInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szInentoryId, AttributeItem::String);
    pAttributes->AddProperty(Item::s_szDeviceUuid, AttributeItem::String);
    pAttributes->AddProperty(Item::s_szFamily, AttributeItem::String);
    pAttributes->AddProperty(Item::s_szModel, AttributeItem::String);
    pAttributes->AddProperty(Item::s_szChannelCount, AttributeItem::UnsignedInteger);
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterReceiverInventory()
{
    qRegisterMetaType<VRN::ReceiverInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterReceiverInventory)
