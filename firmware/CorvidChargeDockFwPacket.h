#pragma once

#include "firmware/Packet.h"

namespace VRN
{

// A firmware package of the Corvid charge dock family.
class CorvidChargeDockFwPacket : public Packet
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sCorvidChargeDock = QStringLiteral("WD-Corvid");
            };

            struct File
            {
                struct Info
                {
                    // The image targets every package of the family carries, in checking order.
                    struct Target
                    {
                        static inline const QString sController = QStringLiteral("controller");
                        static inline const QString sControllerHub = QStringLiteral("controller-hub");
                        static inline const QString sChargeSlotHub = QStringLiteral("charge-slot-hub");
                    };
                };
            };
        };
    };

    CorvidChargeDockFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor);
    ~CorvidChargeDockFwPacket() override;

    QString GetFamily() const override;
    bool Validate() override;
};

} // namespace VRN
