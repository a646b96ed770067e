/*
 * Implements the shared part of every transport link. Each constructor deep-copies the given
 * attribute tree and attaches the copy to the connector, so changes made through the connector
 * never reach the caller's tree. The getters read through to that private copy. HasProtocol and
 * WarnIfInUse are checks that subclasses run on their own tree or on another connector.
 */
#include "devices/Connector.h"

#include "core/Utils.h"

namespace VRN
{

Connector::Connector(const ConnectorAttributes::Ptr_t& pAttributes)
    : m_pAttributes(QSharedPointer<ConnectorAttributes>::create(*pAttributes))
{
    m_pAttributes->AttachToOwner(this);
}

Connector::Connector(const ConnectorAttributes::Ptr_t& pAttributes, const QString& sId) : Connector(pAttributes)
{
    // The id is set after the delegated constructor has copied the tree, so only the copy takes
    // the new id.
    m_pAttributes->SetId(sId);
}

Connector::~Connector() = default;

void Connector::WarnIfInUse(const Ptr_t& pOther)
{
    if (pOther && pOther->IsConnected())
    {
        Utils::LogWarning({s_sConnectorInUse, pOther->GetId()});
    }
}

bool Connector::HasProtocol(const QString& sExpected) const
{
    // A tree with no protocol item at all is reported as having no connector, before any
    // comparison is made.
    if (!m_pAttributes->Contains(ConnectorAttributes::Item::sProtocol))
    {
        Utils::LogDebug({s_sNoConnector, GetId()});
        return false;
    }
    if (GetProtocol() != sExpected)
    {
        Utils::LogDebug({s_sInvalidConnectorType, GetId()});
        return false;
    }
    return true;
}

QString Connector::GetId() const
{
    return m_pAttributes->GetId();
}

QString Connector::GetProtocol() const
{
    return m_pAttributes->GetProtocol();
}

QVariant Connector::GetValue(const QString& sItem) const
{
    return m_pAttributes->GetValue(sItem);
}

AttributeItem::ItemViewList_t Connector::SetValues(const AttributeItem::ItemViewList_t& views) const
{
    return m_pAttributes->SetValues(views);
}

ConnectorAttributes::Ptr_t Connector::GetAttributes() const
{
    return m_pAttributes;
}

} // namespace VRN
