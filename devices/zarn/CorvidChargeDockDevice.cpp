/*
 * Maps the image numbers a Corvid charge dock asks for to the target names of the Corvid firmware
 * package. Everything else about the dock comes from ChargeDockDevice, which is built here with
 * the Corvid family name.
 */
#include "devices/zarn/CorvidChargeDockDevice.h"

#include "core/Utils.h"
#include "firmware/CorvidChargeDockFwPacket.h"

namespace VRN::Zarn
{

namespace
{

using Target = CorvidChargeDockFwPacket::Attributes::Item::File::Info::Target;

} // namespace

CorvidChargeDockDevice::CorvidChargeDockDevice(const Connector::Ptr_t& pConnector,
                                               const QSharedPointer<PacketController>& pPacketController)
    : ChargeDockDevice(s_sFamily, pConnector, pPacketController)
{
}

QString CorvidChargeDockDevice::GetFwImageTargetString(quint16 wImage)
{
    // Images 4 and 5 both resolve to the charge-slot-hub file, so one file serves two requests.
    // Any other number, for example 7, is logged and yields an empty string.
    switch (wImage)
    {
    case s_wControllerImage:
        return Target::sController;
    case s_wControllerHubImage:
        return Target::sControllerHub;
    case s_wChargeSlotHubImage:
    case s_wSecondChargeSlotHubImage:
        return Target::sChargeSlotHub;
    default:
        Utils::LogWarning({s_sUnrecognizedImageId, QString::number(wImage)});
        return {};
    }
}

} // namespace VRN::Zarn
