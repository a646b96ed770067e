/*
 * Builds a family's description: its family property and an empty supportedDevices map list, to
 * which AddDevice adds one map per model, keyed by the model text.
 */
#include "core/DeviceInfoAttributes.h"

namespace VRN
{

DeviceInfoAttributes::DeviceInfoAttributes(const QString& sFamily)
{
    BuildDefaultItems(sFamily);
}

DeviceInfoAttributes::DeviceInfoAttributes(const DeviceInfoAttributes& other)
    : Attributes(other)
{
}

DeviceInfoAttributes::~DeviceInfoAttributes() = default;

QString DeviceInfoAttributes::GetFamily() const
{
    return GetValue(Item::s_szFamily).toString();
}

void DeviceInfoAttributes::BuildDefaultItems(const QString& sFamily)
{
    AddProperty(Item::s_szFamily, String, sFamily);
    AddMapList(Item::s_szSupportedDevices);
}

bool DeviceInfoAttributes::AddDevice(const QString& sModel, const QString& sManufacturer)
{
    const NestedItems_t path{{Item::s_szSupportedDevices, sModel}};
    const bool bModelAdded = AddProperty(path, Item::DeviceMap::s_szModel, Variant, sModel);
    const bool bManufacturerAdded = AddProperty(path, Item::DeviceMap::s_szManufacturer, Variant, sManufacturer);
    // Both adds run before their results are combined, so the manufacturer is still tried when the
    // model add fails; the result is true only when both returned true.
    return bModelAdded && bManufacturerAdded;
}

} // namespace VRN
