#pragma once

#include <QtTest>

namespace VRN::Test
{

// True inside the private network namespace of tools/netns-run.
bool InPrivateNetwork();

} // namespace VRN::Test

// Tests that open non-loopback sockets or start scanners refuse to run on the real network.
#define VRN_REQUIRE_PRIVATE_NETWORK()                                                                    \
    do                                                                                                   \
    {                                                                                                    \
        if (!VRN::Test::InPrivateNetwork())                                                              \
            QFAIL("This test sends on network interfaces: run it through tools/netns-run.");           \
    } while (false)
