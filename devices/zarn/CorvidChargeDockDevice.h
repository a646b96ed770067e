#pragma once

#include "devices/zarn/ChargeDockDevice.h"

namespace VRN::Zarn
{

// The Corvid charge dock: updated from a Corvid package, whose "controller", "controller-hub" and
// "charge-slot-hub" images it asks for as images 2, 3, and 4 and 5.
class CorvidChargeDockDevice : public ChargeDockDevice
{
    Q_OBJECT

public:
    static inline const QString s_sFamily = QStringLiteral("corvidChargeDock");
    static inline const QString s_sUnrecognizedImageId = QStringLiteral("Unrecognized Image ID");

    static constexpr quint16 s_wControllerImage = 2;
    static constexpr quint16 s_wControllerHubImage = 3;
    static constexpr quint16 s_wChargeSlotHubImage = 4;
    static constexpr quint16 s_wSecondChargeSlotHubImage = 5;

    CorvidChargeDockDevice(const Connector::Ptr_t& pConnector,
                           const QSharedPointer<PacketController>& pPacketController);

    QString GetFwImageTargetString(quint16 wImage) override;
};

} // namespace VRN::Zarn
