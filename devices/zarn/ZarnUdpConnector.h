#pragma once

#include "devices/UdpConnector.h"

namespace VRN::Zarn
{

// The UDP link of a ZARN device (a charge dock on the network).
class UdpConnector : public VRN::UdpConnector
{
    Q_OBJECT

public:
    explicit UdpConnector(const QString& sId);
    explicit UdpConnector(const Connector::Ptr_t& pOther);
    ~UdpConnector() override;

    void BuildDefaultAttributes() const override;
};

} // namespace VRN::Zarn
