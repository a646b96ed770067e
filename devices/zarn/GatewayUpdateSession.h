#pragma once

#include "devices/UpdateSession.h"
#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/GatewayFwImage.h"

#include <functional>

namespace VRN::Zarn
{

class GatewayModeSwitcher;

// One firmware upload of one gateway, from the switch into its bootloader until the gateway is
// back in its application with its new version read. The host drives it: it sends the "main"
// image one line per acknowledgement, pauses while the gateway reboots, then probes for the
// gateway once per poll period and reads its values again.
//
// Idle -> SwitchingToBootloader -> Transferring -> Pausing -> WaitingForReturn -> Ended, with
// AwaitingProbeAnswers before Transferring while answers to the switch's probes are still due, and
// CheckingBootloader between WaitingForReturn and Ended when the gateway is not back in time.
// Every step is a timer or a packet of the gateway, never a nested wait, and every write goes out
// in the operation mode of its step, so a USB gateway's link runs at the rate that mode needs
// whichever way the update got there.
class GatewayUpdateSession : public UpdateSession
{
    Q_OBJECT

public:
    enum class State_e
    {
        Idle,
        SwitchingToBootloader,
        // The bootloader has answered, and answers to repeated probes are still on their way.
        AwaitingProbeAnswers,
        Transferring,
        Pausing,
        WaitingForReturn,
        // Not back in time: is the gateway still in its bootloader?
        CheckingBootloader,
        Ended,
    };
    Q_ENUM(State_e)

    using Timings_t = GatewayDevice::UpdateTimings_t;

    explicit GatewayUpdateSession(GatewayDevice& device);
    ~GatewayUpdateSession() override;

    void SetTimings(const Timings_t& timings);
    Timings_t GetTimings() const;
    State_e GetState() const;

    // False when the image cannot be sent or an update runs; the gateway is left alone then.
    bool Start(const QString& sPackageId, const QByteArray& image);

    // The gateway's packets and link. An acknowledgement during the transfer is the session's:
    // TakeBootloaderAck says whether it took it.
    bool TakeBootloaderAck(bool fAccepted);
    void OnDeviceData();
    void OnLinkLost();

Q_SIGNALS:
    void StateChanged(VRN::Zarn::GatewayUpdateSession::State_e state);

private:
    using Mode_e = GatewayDevice::OperationMode_e;
    using Action_t = std::function<void()>;
    using Condition_t = std::function<bool()>;

    bool IsRunning() const;
    bool NeedsLink() const override;
    void EnterState(State_e state);
    bool Write(Mode_e mode, const QByteArray& packet);
    // The condition is checked now and on every packet of the gateway; the time-out runs on the
    // step timer.
    void Await(uint32_t dwTimeout, const Condition_t& condition, const Action_t& onDone, const Action_t& onTimeout);
    // Whether the parser has found the gateway in the mode.
    Condition_t InMode(Mode_e mode) const;
    void After(uint32_t dwDelay, const Action_t& step);
    void CancelStep();
    void OnStep() override;
    void OnStateTimeout() override;

    void ConfirmBootloader();
    void SwitchToBootloader();
    void AwaitProbeAnswers();
    void AwaitQuietLink();
    void StartTransfer();
    void SendNextLine();
    void StartReturnWait();
    void ClearVersionForReload();
    void ProbeForApplication();
    void ReadMetrics();
    void ReadRegister(int nIndex);
    void EndAfterReload();
    void ReloadFailed(const QString& sWarning);
    void CheckBootloader();

    void LeaveForEnd() override;
    QStringList ReasonLogParts(const QString& sReason) const override;

    GatewayDevice& m_Device;
    GatewayModeSwitcher& m_ModeSwitcher;
    Timings_t m_Timings;
    State_e m_State = State_e::Idle;
    GatewayFwImage m_Image;

    Condition_t m_Condition;
    Action_t m_OnDone;
    Action_t m_Step;
};

} // namespace VRN::Zarn
