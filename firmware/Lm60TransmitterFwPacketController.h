#pragma once

#include "firmware/LocalFwPacketController.h"

namespace VRN
{

// The firmware library of the LM60 transmitter family: builds Lm60TransmitterFwPacket packages from its folder.
class Lm60TransmitterFwPacketController : public LocalFwPacketController
{
    Q_OBJECT

public:
    Lm60TransmitterFwPacketController();
    ~Lm60TransmitterFwPacketController() override;

public Q_SLOTS:
    void CreatePacket(VRN::PacketExtractor::Ptr_t pPacketExtractor) override;

protected:
    Packet::Ptr_t NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const override;
};

} // namespace VRN
