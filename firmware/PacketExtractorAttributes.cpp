/*
 * Gives a package source's attribute tree two string properties, its file path and its manifest
 * entry name, and reads them back as strings.
 */
#include "firmware/PacketExtractorAttributes.h"

namespace VRN
{

PacketExtractorAttributes::PacketExtractorAttributes(const QString& sId)
{
    BuildDefaultItems();
    SetId(sId);
}

// The default items are not built again here; the copy takes its items from the base copy.
PacketExtractorAttributes::PacketExtractorAttributes(const PacketExtractorAttributes& other) : Attributes(other)
{
}

PacketExtractorAttributes::~PacketExtractorAttributes() = default;

QString PacketExtractorAttributes::GetUrl() const
{
    return GetValue(Item::sUrl).toString();
}

QString PacketExtractorAttributes::GetManifestFileName() const
{
    return GetValue(Item::sManifest).toString();
}

void PacketExtractorAttributes::BuildDefaultItems()
{
    AddProperty(Item::sUrl, String);
    AddProperty(Item::sManifest, String);
}

} // namespace VRN
