// A datagram found by a scanner may open with a "<VRN>{json}</VRN>" settings block. Whatever
// the bytes, reading them must not crash, and what was read must survive being written again.
#include "devices/ExternalDevicePayload.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const VRN::ExternalDevicePayload payload(bytes);
    VRN::Fuzz::Require(payload.GetPayload().size() <= bytes.size(), "payload within the input");
    if (payload.GetSettings().isEmpty())
    {
        return 0;
    }
    const VRN::ExternalDevicePayload again(payload.BuildSimulatedPayload());
    VRN::Fuzz::Require(again.GetPayload() == payload.GetPayload(), "payload survives a rewrite");
    VRN::Fuzz::Require(again.GetSettings() == payload.GetSettings(), "settings survive a rewrite");
    return 0;
}
