#pragma once

#include "firmware/Packet.h"

namespace VRN
{

// A firmware package of the ZARN gateway family.
class ZarnGatewayFwPacket : public Packet
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sZarnGateway = QStringLiteral("ZARN Gateway");
            };

            struct File
            {
                struct Info
                {
                    // The image targets every package of the family carries, in checking order.
                    struct Target
                    {
                        static inline const QString sMain = QStringLiteral("main");
                    };
                };
            };
        };
    };

    ZarnGatewayFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor);
    ~ZarnGatewayFwPacket() override;

    QString GetFamily() const override;
    bool Validate() override;
};

} // namespace VRN
