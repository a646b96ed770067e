#pragma once

namespace VRN
{

// Registers, once per process, the types that attribute changes carry through queued
// connections and string-based invocations, under every name the model's signatures use:
// "AttributeItem::SubItemMap_t", "AttributeItem::NestedItems_t", "AttributeItem::ItemViewList_t",
// "SubItemMap_t", the item views and "ConnectorAttributes::Ptr_t". Safe to call from any thread,
// any number of times.
class AttributeMetaTypes
{
public:
    AttributeMetaTypes() = delete;

    static void Register();
};

} // namespace VRN
