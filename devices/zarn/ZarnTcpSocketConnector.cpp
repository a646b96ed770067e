/*
 * Adds the items a ZARN gateway reports over its TCP link when the connector is built from an id:
 * three network settings as strings, and the firmware version as three unsigned numbers (major,
 * minor, revision). The copying constructor adds none and keeps whatever the other connector
 * carries.
 */
#include "devices/zarn/ZarnTcpSocketConnector.h"

namespace VRN::Zarn
{

TcpSocketConnector::TcpSocketConnector(const QString& sId) : VRN::TcpSocketConnector(sId)
{
    // Qualified, so this class's own item list is the one run during construction.
    TcpSocketConnector::BuildDefaultAttributes();
}

TcpSocketConnector::TcpSocketConnector(const Connector::Ptr_t& pOther) : VRN::TcpSocketConnector(pOther)
{
}

TcpSocketConnector::~TcpSocketConnector() = default;

void TcpSocketConnector::BuildDefaultAttributes() const
{
    const ConnectorAttributes::Ptr_t pAttributes = GetAttributes();
    pAttributes->AddProperty(Attributes::Item::sMacAddress, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sSubnetMask, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sGatewayAddress, AttributeItem::String);
    pAttributes->AddProperty(Attributes::Item::sFirmwareVersionMajor, AttributeItem::UnsignedInteger);
    pAttributes->AddProperty(Attributes::Item::sFirmwareVersionMinor, AttributeItem::UnsignedInteger);
    pAttributes->AddProperty(Attributes::Item::sFirmwareVersionRevision, AttributeItem::UnsignedInteger);
}

} // namespace VRN::Zarn
