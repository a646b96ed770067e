#include "stores/NoteInventory.h"

namespace VRN
{

NoteInventory::NoteInventory(QObject* pParent) : Inventory(pParent)
{
}

NoteInventory::~NoteInventory() = default;

void NoteInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szText, AttributeItem::String, Item::s_szTextDefault);
    pAttributes->AddConfig(Item::s_szPinned, AttributeItem::Boolean, false);
    pAttributes->AddProperty(Item::s_szLastUpdate, AttributeItem::DateTime);
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterNoteInventory()
{
    qRegisterMetaType<VRN::NoteInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterNoteInventory)
