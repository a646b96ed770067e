#pragma once

#include "firmware/LocalFwPacketController.h"

namespace VRN
{

// The firmware library of the Recorder family: builds RecorderFwPacket packages from its folder.
class RecorderFwPacketController : public LocalFwPacketController
{
    Q_OBJECT

public:
    RecorderFwPacketController();
    ~RecorderFwPacketController() override;

public Q_SLOTS:
    void CreatePacket(VRN::PacketExtractor::Ptr_t pPacketExtractor) override;

protected:
    Packet::Ptr_t NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const override;
};

} // namespace VRN
