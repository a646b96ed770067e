#pragma once

#include <QtGlobal>

namespace VRN::Zarn
{

// One simulation step of a charge-dock bay: a bay in mode 0 charges up to 100, one in mode 1
// discharges down to 0, one in mode 3 moves one point per step towards its storage level; any
// other mode holds. Voltage, current and the remaining times follow the new charge level.
class SimulatedBayStep
{
public:
    enum Mode_e : quint8
    {
        Charge = 0,
        Discharge = 1,
        Storage = 3,
    };

    enum BayState_e : quint8
    {
        Idle = 2,
        Charging = 3,
        Discharging = 4,
    };

    enum ChargeStatus_e : quint8
    {
        NotCharging = 0,
        ChargingStatus = 1,
        Full = 2,
    };

    struct Bay_t
    {
        quint8 byMode = 0;
        qint32 nSoc = 0;
        quint32 dwStorageSoc = 0;
        quint32 dwChargeRate = 0;
        quint32 dwDischargeRate = 0;
    };

    struct Result_t
    {
        qint32 nSoc = 0;
        quint8 byBayState = Idle;
        quint8 byChargeStatus = NotCharging;
        qint32 nCurrent = 0;
        quint32 dwVoltage = 0;
        quint32 dwTimeToFull = 0;
        quint32 dwTimeToEmpty = 0;
        // The step took the charge level from 99 or less to 100 or more.
        bool bCycleCompleted = false;
    };

    SimulatedBayStep() = delete;

    // nRate is how far a charging or discharging bay moves in this step.
    static Result_t Next(const Bay_t& bay, qint32 nRate);
};

} // namespace VRN::Zarn
