/*
 * Gives the package manifest's attribute tree its constructors and reads the manifest's family
 * value as text.
 */
#include "firmware/PacketAttributes.h"

namespace VRN
{

PacketAttributes::PacketAttributes() = default;

PacketAttributes::PacketAttributes(const PacketAttributes& other) : Attributes(other)
{
}

PacketAttributes::~PacketAttributes() = default;

QString PacketAttributes::GetFamily() const
{
    return GetValue(Item::sFamily).toString();
}

} // namespace VRN
