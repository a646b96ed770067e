/*
 * Registers the attribute model's types with Qt's meta-type system once per process, under each
 * spelling that signal and slot signatures use. std::call_once makes concurrent first callers wait
 * for the single registration, and later calls do nothing.
 */
#include "core/AttributeMetaTypes.h"

#include "core/Attributes.h"
#include "core/ConnectorAttributes.h"
#include "core/DeviceAttributes.h"

#include <mutex>

namespace VRN
{

void AttributeMetaTypes::Register()
{
    static std::once_flag s_RegisterOnce;
    std::call_once(s_RegisterOnce, [] {
        // Queued connections look a type up by the name written in the signature. Registering the
        // same type under "SubItemMap_t" and "AttributeItem::SubItemMap_t" lets both spellings
        // resolve.
        qRegisterMetaType<AttributeItem::SubItemMap_t>("AttributeItem::SubItemMap_t");
        qRegisterMetaType<AttributeItem::SubItemMap_t>("SubItemMap_t");
        qRegisterMetaType<AttributeItem::NestedItems_t>("AttributeItem::NestedItems_t");
        qRegisterMetaType<AttributeItem::NestedItems_t>("NestedItems_t");
        qRegisterMetaType<AttributeItem::ItemView_t>("AttributeItem::ItemView_t");
        qRegisterMetaType<AttributeItem::ItemViewList_t>("AttributeItem::ItemViewList_t");
        qRegisterMetaType<AttributeItem::ItemViewList_t>("Attributes::ItemViewList_t");
        qRegisterMetaType<AttributeItem::ItemViewList_t>("ItemViewList_t");
        qRegisterMetaType<AttributeItem::SubItemView_t>("AttributeItem::SubItemView_t");
        qRegisterMetaType<QList<AttributeItem::SubItemView_t>>("QList<AttributeItem::SubItemView_t>");
        qRegisterMetaType<ConnectorAttributes::Ptr_t>("ConnectorAttributes::Ptr_t");
        qRegisterMetaType<DeviceAttributes::Ptr_t>("DeviceAttributes::Ptr_t");
        qRegisterMetaType<Attributes::Ptr_t>("Attributes::Ptr_t");
    });
}

} // namespace VRN
