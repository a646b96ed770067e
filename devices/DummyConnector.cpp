/*
 * Implements a connector that always reports itself initialised and connected but refuses to open,
 * write or read. Each refusal writes a debug line with the connector's id, and Close and
 * BuildDefaultAttributes do nothing.
 */
#include "devices/DummyConnector.h"

#include "core/Utils.h"

namespace VRN
{

DummyConnector::DummyConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(Attributes::Item::Protocol::sDummy), sId)
{
}

// Takes the other connector's attributes and passes no id on.
DummyConnector::DummyConnector(const Connector::Ptr_t& pOther) : Connector(pOther->GetAttributes())
{
}

bool DummyConnector::Init()
{
    return true;
}

bool DummyConnector::Open()
{
    Utils::LogDebug({s_sFailedToOpen, GetId()});
    return false;
}

void DummyConnector::Close()
{
}

bool DummyConnector::IsConnected() const
{
    // Reports connected even though Open always fails, so connection checks never report the dummy
    // as lost.
    return true;
}

bool DummyConnector::Write(const QByteArray&) const
{
    Utils::LogDebug({s_sFailedToWrite, GetId()});
    return false;
}

bool DummyConnector::Read(QByteArray&) const
{
    Utils::LogDebug({s_sFailedToRead, GetId()});
    return false;
}

void DummyConnector::BuildDefaultAttributes() const
{
}

} // namespace VRN
