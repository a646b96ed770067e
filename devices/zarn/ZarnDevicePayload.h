#pragma once

#include "devices/DevicePayload.h"

namespace VRN::Zarn
{

// The payload the ZARN devices pass to each other through their controllers: transmitter frames
// that gateways heard, and frames or stop requests for the gateways to send over their radio.
// Every field starts empty or zero.
struct DevicePayload : VRN::DevicePayload
{
    enum Type_e : int32_t
    {
        // A transmitter frame a gateway heard; data is the whole relayed payload.
        RelayedTransmitterFrame = 1,
        // A frame for a group of transmitters, sent as the gateway's current broadcast.
        GroupBroadcastFrame = 2,
        // A frame for one transmitter.
        TransmitterFrame = 3,
        // Ends the gateway's current broadcast.
        StopBroadcast = 4,
    };

    struct Settings
    {
        static inline const QString sRfChannel = QStringLiteral("rfChannel");
        static inline const QString sBroadcastExpireTime = QStringLiteral("broadcastExpireTime");
        static inline const QString sUnicastExpireTime = QStringLiteral("unicastExpireTime");
    };
};

} // namespace VRN::Zarn
