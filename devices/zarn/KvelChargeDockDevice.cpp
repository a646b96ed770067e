/*
 * A charge dock device that turns down firmware updates: it reports itself not updateable and
 * gives no image target.
 */
#include "devices/zarn/KvelChargeDockDevice.h"

#include "core/Utils.h"

namespace VRN::Zarn
{

KvelChargeDockDevice::KvelChargeDockDevice(const Connector::Ptr_t& pConnector)
    : ChargeDockDevice(s_sFamily, pConnector, {})
{
}

bool KvelChargeDockDevice::IsUpdateable()
{
    return false;
}

QString KvelChargeDockDevice::GetFwImageTargetString(quint16 wImage)
{
    Utils::LogWarning({s_sUpdatesNotSupported, QString::number(wImage)});
    // Empty for every image number.
    return {};
}

} // namespace VRN::Zarn
