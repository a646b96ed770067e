/*
 * Builds a Recorder's default attribute tree from one static table: a DeviceAttributes named after
 * the family gets, at its top level, the unsigned integer properties productId and
 * hardwareFeatures and the string config item name.
 */
#include "core/RecorderDeviceAttributes.h"

#include "core/AttributeTable.h"

namespace VRN
{

namespace
{

using Item = RecorderDeviceAttributes::Attributes::Item;

const AttributeTable::Groups_t& Items()
{
    // The table is built on the first call and shared by every later tree.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Property, AttributeItem::UnsignedInteger, {Item::sProductId, Item::sHardwareFeatures}},
        {AttributeTable::Config, AttributeItem::String, {Item::sName}},
    };
    return s_Groups;
}

} // namespace

RecorderDeviceAttributes::~RecorderDeviceAttributes() = default;

DeviceAttributes::Ptr_t RecorderDeviceAttributes::GetDefaultAttributesMap(const QString& sFamily)
{
    const DeviceAttributes::Ptr_t pTree = DeviceAttributes::Ptr_t::create(sFamily);
    AttributeTable::AddItems(*pTree, {}, Items());
    return pTree;
}

} // namespace VRN
