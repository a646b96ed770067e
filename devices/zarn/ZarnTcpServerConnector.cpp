/*
 * Adds three network-setting items to the ZARN server connector, MAC address, subnet mask and
 * gateway address, each a string, when it is built from an id; the copying constructor adds none.
 */
#include "devices/zarn/ZarnTcpServerConnector.h"

namespace VRN::Zarn
{

TcpServerConnector::TcpServerConnector(const QString& sId) : VRN::TcpServerConnector(sId)
{
    // Qualified, so this class's own item list runs while the object is still being built.
    TcpServerConnector::BuildDefaultAttributes();
}

TcpServerConnector::TcpServerConnector(const Connector::Ptr_t& pOther) : VRN::TcpServerConnector(pOther)
{
}

TcpServerConnector::~TcpServerConnector() = default;

void TcpServerConnector::BuildDefaultAttributes() const
{
    const ConnectorAttributes::Ptr_t pAttributes = GetAttributes();
    pAttributes->AddProperty(Attributes::Item::sMacAddress, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sSubnetMask, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sGatewayAddress, AttributeItem::String);
}

} // namespace VRN::Zarn
