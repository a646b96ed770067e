#pragma once

#include "firmware/Packet.h"

namespace VRN
{

// A firmware package of the LM60 transmitter family.
class Lm60TransmitterFwPacket : public Packet
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sLm60Transmitter = QStringLiteral("LM60 Transmitter");
            };

            struct File
            {
                struct Info
                {
                    // The image targets every package of the family carries, in checking order.
                    struct Target
                    {
                        static inline const QString sMain = QStringLiteral("main");
                        static inline const QString sRadio = QStringLiteral("radio");
                        static inline const QString sCodec = QStringLiteral("codec");
                    };
                };
            };
        };
    };

    Lm60TransmitterFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor);
    ~Lm60TransmitterFwPacket() override;

    QString GetFamily() const override;
    bool Validate() override;
};

} // namespace VRN
