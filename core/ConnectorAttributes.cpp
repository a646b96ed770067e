/*
 * Builds a transport's attribute tree: a new one holds just the protocol item, while a copy or a
 * raw map keeps the base class's items as given and adds none.
 */
#include "core/ConnectorAttributes.h"

namespace VRN
{

ConnectorAttributes::ConnectorAttributes(const QString& sProtocol)
{
    BuildDefaultItems(sProtocol);
}

ConnectorAttributes::ConnectorAttributes(const ConnectorAttributes& other)
    : Attributes(other)
{
}

ConnectorAttributes::ConnectorAttributes(const QVariantMap& raw)
    : Attributes(raw)
{
}

ConnectorAttributes::~ConnectorAttributes() = default;

QString ConnectorAttributes::GetProtocol() const
{
    return GetValue(Item::sProtocol).toString();
}

void ConnectorAttributes::BuildDefaultItems(const QString& sProtocol)
{
    AddProperty(Item::sProtocol, String, sProtocol);
}

} // namespace VRN
