#pragma once

#include "firmware/Packet.h"

namespace VRN
{

// A firmware package of the Recorder family.
class RecorderFwPacket : public Packet
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sRecorder = QStringLiteral("Recorder");
            };

            struct File
            {
                struct Info
                {
                    // The image targets every package of the family carries, in checking order.
                    struct Target
                    {
                        static inline const QString sRecorder = QStringLiteral("recorder");
                    };
                };
            };
        };
    };

    RecorderFwPacket(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor);
    ~RecorderFwPacket() override;

    QString GetFamily() const override;
    bool Validate() override;
};

} // namespace VRN
