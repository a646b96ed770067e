/*
 * Advances one bay by one step and keeps no state of its own. The mode sets the new charge level.
 * Voltage, cycle completion and the remaining time all follow from that level, so every mode
 * shares the same tail.
 */
#include "simulation/SimulatedBayStep.h"

namespace VRN::Zarn
{

namespace
{

constexpr qint32 s_nFullSoc = 100;
constexpr quint32 s_dwEmptyMillivolts = 3200;
constexpr quint32 s_dwMillivoltsPerPoint = 8;
constexpr quint32 s_dwMinutesPerPoint = 2;

} // namespace

SimulatedBayStep::Result_t SimulatedBayStep::Next(const Bay_t& bay, qint32 nRate)
{
    Result_t result;
    result.nSoc = bay.nSoc;
    switch (bay.byMode)
    {
    case Charge:
        // Reaching 100 exactly counts as full. At 98 with rate 3 the sum is 101, so the bay ends
        // at 100, Idle and Full, and the cycle counts as completed because 98 was below 100.
        if (bay.nSoc + nRate < s_nFullSoc)
        {
            result = {bay.nSoc + nRate, Charging, ChargingStatus, static_cast<qint32>(bay.dwChargeRate)};
        }
        else
        {
            result = {s_nFullSoc, Idle, Full, 0};
        }
        break;
    case Discharge:
        if (bay.nSoc - nRate > 0)
        {
            result = {bay.nSoc - nRate, Discharging, NotCharging, -static_cast<qint32>(bay.dwDischargeRate)};
        }
        else
        {
            result = {0, Idle, NotCharging, 0};
        }
        break;
    case Storage:
        if (static_cast<qint64>(bay.dwStorageSoc) > bay.nSoc)
        {
            result.nSoc = bay.nSoc + 1;
        }
        else if (static_cast<qint64>(bay.dwStorageSoc) < bay.nSoc)
        {
            result.nSoc = bay.nSoc - 1;
        }
        break;
    default:
        break;
    }
    // Each point adds 8 mV to the base. A level of 52 gives 3200 + 8 × 52 = 3616.
    result.dwVoltage = s_dwEmptyMillivolts + s_dwMillivoltsPerPoint * static_cast<quint32>(result.nSoc);
    result.bCycleCompleted = bay.nSoc < s_nFullSoc && result.nSoc >= s_nFullSoc;
    if (result.byBayState == Charging)
    {
        // Two minutes per missing point. A charging bay at 52 gives 2 × 48 = 96.
        result.dwTimeToFull = s_dwMinutesPerPoint * static_cast<quint32>(s_nFullSoc - result.nSoc);
    }
    else if (result.byBayState == Discharging)
    {
        result.dwTimeToEmpty = s_dwMinutesPerPoint * static_cast<quint32>(result.nSoc);
    }
    return result;
}

} // namespace VRN::Zarn
