#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstdint>

namespace VRN
{

class Crc16Device;

// What a USB serial device does after it reported a finished update: it reboots into the new
// firmware, so the host pauses, then asks for the version once a second until the device answers
// or the wait runs out. The waits run nested event loops on the device's thread.
class FwUpdateRecovery
{
public:
    FwUpdateRecovery() = delete;

    static constexpr uint32_t s_dwDefaultRebootPause = 1000;
    static constexpr uint32_t s_dwDefaultVersionPoll = 1000;
    static constexpr uint32_t s_dwDefaultVersionTimeout = 40000;

    struct Timings_t
    {
        uint32_t dwRebootPause = s_dwDefaultRebootPause;
        uint32_t dwVersionPoll = s_dwDefaultVersionPoll;
        uint32_t dwVersionTimeout = s_dwDefaultVersionTimeout;
    };

    // Test hook: tests shorten the pause and the version wait of every serial device with it and
    // put the defaults back with SetTimings({}). The application never calls it.
    static void SetTimings(const Timings_t& timings);
    static Timings_t GetTimings();

    // The pause after the device's completion report.
    static void PauseForReboot();
    // Re-reads "firmwareVersion" until it is read or the wait ends; true when it was read.
    static bool WaitForVersion(Crc16Device& device);

private:
    static std::atomic<uint32_t> s_dwRebootPause;
    static std::atomic<uint32_t> s_dwVersionPoll;
    static std::atomic<uint32_t> s_dwVersionTimeout;
};

} // namespace VRN
