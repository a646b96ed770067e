#pragma once

#include "firmware/LocalFwPacketController.h"

namespace VRN
{

// The firmware library of the Corvid charge dock family: builds CorvidChargeDockFwPacket packages from its folder.
class CorvidChargeDockFwPacketController : public LocalFwPacketController
{
    Q_OBJECT

public:
    CorvidChargeDockFwPacketController();
    ~CorvidChargeDockFwPacketController() override;

public Q_SLOTS:
    void CreatePacket(VRN::PacketExtractor::Ptr_t pPacketExtractor) override;

protected:
    Packet::Ptr_t NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const override;
};

} // namespace VRN
