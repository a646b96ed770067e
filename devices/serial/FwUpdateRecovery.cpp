/*
 * Keeps the reboot pause and the version-poll timings in process-wide atomics, so every serial
 * device uses the same values, and runs the pause and the version wait with them. The values
 * change only through SetTimings and are read fresh on each call.
 */
#include "devices/serial/FwUpdateRecovery.h"

#include "core/DeviceAttributes.h"
#include "core/Utils.h"
#include "devices/serial/Crc16Device.h"

namespace VRN
{

// Atomic, so a value stored from one thread is read whole by a device on another thread.
std::atomic<uint32_t> FwUpdateRecovery::s_dwRebootPause{s_dwDefaultRebootPause};
std::atomic<uint32_t> FwUpdateRecovery::s_dwVersionPoll{s_dwDefaultVersionPoll};
std::atomic<uint32_t> FwUpdateRecovery::s_dwVersionTimeout{s_dwDefaultVersionTimeout};

void FwUpdateRecovery::SetTimings(const Timings_t& timings)
{
    s_dwRebootPause = timings.dwRebootPause;
    s_dwVersionPoll = timings.dwVersionPoll;
    s_dwVersionTimeout = timings.dwVersionTimeout;
}

FwUpdateRecovery::Timings_t FwUpdateRecovery::GetTimings()
{
    // Each value is loaded on its own, so the result is a copy and later SetTimings calls do not
    // change it.
    return {s_dwRebootPause, s_dwVersionPoll, s_dwVersionTimeout};
}

void FwUpdateRecovery::PauseForReboot()
{
    Utils::QSleep(s_dwRebootPause);
}

bool FwUpdateRecovery::WaitForVersion(Crc16Device& device)
{
    // The condition is re-checked every poll period until it holds or the time-out passes; each
    // check tries to load the version through the device's command line.
    return Utils::WaitForCondition(s_dwVersionPoll, s_dwVersionTimeout, [&device] {
        return device.LoadCliAttribute(DeviceAttributes::Item::sFirmwareVersion);
    });
}

} // namespace VRN
