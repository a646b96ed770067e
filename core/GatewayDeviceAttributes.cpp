/*
 * Builds a gateway's default tree from two static tables of item groups, each group giving an item
 * kind (property, config or command), a value type and the keys that get them.
 * GetDefaultAttributesMap starts from the common device tree for the family, adds the property
 * groups, then three number parts under bootloaderVersion, then the config and command groups.
 */
#include "core/GatewayDeviceAttributes.h"

#include "core/AttributeTable.h"

namespace VRN
{

namespace
{

using Item = GatewayDeviceAttributes::Attributes::Item;

const AttributeTable::Groups_t& Properties()
{
    // A function-local static: built once, on the first call, and shared by every later tree.
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Property, AttributeItem::String, {Item::sSerialNumber}},
        {AttributeTable::Property, AttributeItem::Boolean, {Item::sHasTerminalMode}},
        {AttributeTable::Property, AttributeItem::String,
         {Item::sBootloaderVersion, Item::sConnectorProtocol, Item::sEthIpAddress, Item::sEthMacAddress,
          Item::sEthGatewayIp, Item::sEthSubnetMask}},
        {AttributeTable::Property, AttributeItem::UnsignedInteger, {Item::sSerialPort}},
        {AttributeTable::Property, AttributeItem::Boolean, {Item::sBroadcastStopSupport}},
    };
    return s_Groups;
}

const AttributeTable::Groups_t& ConfigsAndCommands()
{
    static const AttributeTable::Groups_t s_Groups{
        {AttributeTable::Config, AttributeItem::String, {Item::sName}},
        {AttributeTable::Config, AttributeItem::UnsignedInteger,
         {Item::sRfChannel, Item::sRfPower, Item::sRetryCount, Item::sRetryInterval, Item::sEthDisconnectOnIdle,
          Item::sEthIdleDisconnectTime, Item::sVisibleTxrExpireTime}},
        {AttributeTable::Config, AttributeItem::Boolean, {Item::sBacklightEnable}},
        {AttributeTable::Command, AttributeItem::Variant, {Item::sCmdReboot, Item::sCmdNetworkSettings}},
    };
    return s_Groups;
}

} // namespace

GatewayDeviceAttributes::~GatewayDeviceAttributes() = default;

DeviceAttributes::Ptr_t GatewayDeviceAttributes::GetDefaultAttributesMap(const QString& sFamily)
{
    // firmwareVersion comes from this constructor, which is why neither table lists it.
    const DeviceAttributes::Ptr_t pTree = DeviceAttributes::Ptr_t::create(sFamily);
    AttributeTable::AddItems(*pTree, {}, Properties());
    // Comes after Properties(), which adds bootloaderVersion itself; unlike firmwareVersion it
    // gets no build part.
    AttributeTable::AddNumberParts(*pTree, Item::sBootloaderVersion,
                                   {Item::SubItem::sMajor, Item::SubItem::sMinor, Item::SubItem::sRevision});
    AttributeTable::AddItems(*pTree, {}, ConfigsAndCommands());
    return pTree;
}

} // namespace VRN
