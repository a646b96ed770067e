/*
 * Gives the gateway-removed slot an empty default that subclasses may override.
 */
#include "devices/TransmitterController.h"

namespace VRN
{

void TransmitterController::OnGatewayRemoved(const QString&)
{
}

} // namespace VRN
