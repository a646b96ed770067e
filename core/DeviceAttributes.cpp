/*
 * Builds the common device tree from a family: the family and firmware text as properties, four
 * update-state status items, and the firmware's number parts. A copy adds nothing and keeps the
 * other tree's items.
 */
#include "core/DeviceAttributes.h"

namespace VRN
{

DeviceAttributes::DeviceAttributes(const QString& sFamily)
{
    BuildDefaultItems(sFamily);
}

DeviceAttributes::DeviceAttributes(const DeviceAttributes& other)
    : Attributes(other)
{
}

DeviceAttributes::~DeviceAttributes() = default;

QString DeviceAttributes::GetFamily() const
{
    return GetValue(Item::sFamily).toString();
}

void DeviceAttributes::BuildDefaultItems(const QString& sFamily)
{
    AddProperty(Item::sFamily, String, sFamily);
    // The text starts as the placeholder "-.-.-", while the four parts added below get no starting
    // value.
    AddProperty(Item::sFirmwareVersion, String, s_sUnknownFirmwareVersion);
    AddStatus(Item::sUpdateProgress, SignedInteger);
    AddStatus(Item::sIsUpdating, Boolean, false);
    AddStatus(Item::sUpdateMessages, Variant);
    AddStatus(Item::sIsUpdateable, Boolean, false);
    for (const QString& sPart : {Item::SubItem::sMajor, Item::SubItem::sMinor, Item::SubItem::sRevision,
                                 Item::SubItem::sBuild})
    {
        AddSubItem(Item::sFirmwareVersion, sPart, UnsignedInteger);
    }
}

} // namespace VRN
