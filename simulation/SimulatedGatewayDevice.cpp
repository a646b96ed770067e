/*
 * Extends the gateway default tree with three properties (product id, model name, hardware
 * version) and four configuration items (queued messages, visible transmitters, DNS address, DHCP
 * flag) before the base receives it.
 */
#include "simulation/SimulatedGatewayDevice.h"

#include "core/GatewayDeviceAttributes.h"

namespace VRN
{

SimulatedGatewayDevice::SimulatedGatewayDevice(const QString& sFamily, const QString& sId)
    : SimulatedDevice(GetDefaultAttributesMap(sFamily), sId)
{
}

SimulatedGatewayDevice::~SimulatedGatewayDevice() = default;

QSharedPointer<DeviceAttributes> SimulatedGatewayDevice::GetDefaultAttributesMap(const QString& sFamily)
{
    const QSharedPointer<DeviceAttributes> pTree = GatewayDeviceAttributes::GetDefaultAttributesMap(sFamily);
    pTree->AddProperty(Attributes::Item::sProductId, AttributeItem::UnsignedInteger);
    pTree->AddProperty(Attributes::Item::sModelName, AttributeItem::String);
    pTree->AddProperty(Attributes::Item::sHardwareVersion, AttributeItem::UnsignedInteger);
    pTree->AddConfig(Attributes::Item::sTxMessagesInQueue, AttributeItem::UnsignedInteger);
    pTree->AddConfig(Attributes::Item::sVisibleTransmitters, AttributeItem::UnsignedInteger);
    pTree->AddConfig(Attributes::Item::sEthDnsIp, AttributeItem::String);
    pTree->AddConfig(Attributes::Item::sEthUseDhcp, AttributeItem::Boolean);
    return pTree;
}

} // namespace VRN
