#pragma once

#include "firmware/LocalFwPacketController.h"

namespace VRN
{

// The firmware library of the ZARN gateway family: builds ZarnGatewayFwPacket packages from its folder.
class ZarnGatewayFwPacketController : public LocalFwPacketController
{
    Q_OBJECT

public:
    ZarnGatewayFwPacketController();
    ~ZarnGatewayFwPacketController() override;

public Q_SLOTS:
    void CreatePacket(VRN::PacketExtractor::Ptr_t pPacketExtractor) override;

protected:
    Packet::Ptr_t NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const override;
};

} // namespace VRN
