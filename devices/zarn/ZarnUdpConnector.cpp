/*
 * A ZARN UDP connector whose item list adds nothing to the base UDP connector's items.
 */
#include "devices/zarn/ZarnUdpConnector.h"

namespace VRN::Zarn
{

UdpConnector::UdpConnector(const QString& sId) : VRN::UdpConnector(sId)
{
    UdpConnector::BuildDefaultAttributes();
}

UdpConnector::UdpConnector(const Connector::Ptr_t& pOther) : VRN::UdpConnector(pOther)
{
}

UdpConnector::~UdpConnector() = default;

void UdpConnector::BuildDefaultAttributes() const
{
}

} // namespace VRN::Zarn
