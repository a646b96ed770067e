/*
 * True only when VRN_NETNS is exactly "1"; unset or any other value gives false.
 */
#include "tests/support/NetworkSandbox.h"

namespace VRN::Test
{

bool InPrivateNetwork()
{
    return qEnvironmentVariable("VRN_NETNS") == QLatin1String("1");
}

} // namespace VRN::Test
