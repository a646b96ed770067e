#include "stores/GroupInventory.h"

namespace VRN
{

GroupInventory::GroupInventory(QObject* pParent) : Inventory(pParent)
{
}

GroupInventory::~GroupInventory() = default;

void GroupInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szNameKey, AttributeItem::String);
    pAttributes->AddConfig(Item::s_szColor, AttributeItem::String);
    // An id that is no decimal number gives group number 0.
    const qint32 iNumber = pAttributes->GetId().toInt();
    pAttributes->AddProperty(Item::s_szNumber, AttributeItem::UnsignedInteger, static_cast<quint32>(iNumber));
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterGroupInventory()
{
    qRegisterMetaType<VRN::GroupInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterGroupInventory)
