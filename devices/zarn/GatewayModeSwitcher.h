#pragma once

#include "devices/zarn/GatewayDevicePayload.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace VRN::Zarn
{

class GatewayDevice;

// Finds out which operation mode a gateway is in and moves it between its application, terminal
// and bootloader modes. A probe writes the packet a mode answers, in the mode it expects; a switch
// writes the command in the mode the gateway is leaving, pauses, and probes the mode it enters.
// Each makes three attempts.
//
// The probes and switches run on this object's timer and on the gateway's packets, never in a
// nested wait: the update session drives them so. Init and the reads of the gateway's values wait
// for the same ones in a nested event loop (the Is... and Set... operations), so a switch that
// fails looks for the gateway's mode the same way for both.
//
// The operation mode itself is the device's: the probes and switches change it only through the
// device's writes and by what its parser finds.
class GatewayModeSwitcher : public QObject
{
    Q_OBJECT

public:
    using Mode_e = GatewayDevicePayload::OperationMode_e;
    // Called once when a probe or switch ends: true when the gateway was found in the mode.
    using ModeDone_t = std::function<void(bool fDone)>;

    static inline const QString s_sFailedToConfirmVrnGateway =
        QStringLiteral("Failed to confirm the device is a ZARN Gateway");
    static inline const QString s_sFailedToSetApplicationMode =
        QStringLiteral("Failed to put ZARN Gateway in Application mode");
    static inline const QString s_sFailedToSetTerminalMode =
        QStringLiteral("Failed to put ZARN Gateway in Terminal mode");
    static inline const QString s_sTerminalModeNotAvailable =
        QStringLiteral("ZARN Gateway Terminal mode not available");
    static inline const QString s_sFailedToSetBootloaderMode =
        QStringLiteral("Failed to put ZARN Gateway in Bootloader mode");

    // Probes and switches: three attempts, each waiting this long for the answer.
    static constexpr int s_nModeAttempts = 3;
    static constexpr uint32_t s_dwModePoll = 50;
    static constexpr uint32_t s_dwBootloaderModePoll = 100;
    static constexpr uint32_t s_dwModeTimeout = 500;
    // Pauses between the switch command and the probe that follows it.
    static constexpr uint32_t s_dwModeSwitchPause = 50;
    static constexpr uint32_t s_dwBootloaderSwitchPause = 100;
    // The longest a switch takes: its attempts, then the search for the mode in all three.
    static constexpr uint32_t s_dwModeChangeLimit =
        s_nModeAttempts * (s_dwBootloaderSwitchPause + s_dwModeTimeout) + 3 * s_nModeAttempts * s_dwModeTimeout +
        s_dwModeTimeout;
    // How long the link must have been left to itself after the bootloader answered a probe before
    // the first line goes: answers to repeated probes come within a probe's wait of each other.
    static constexpr uint32_t s_dwProbeSettleTime = s_dwModeTimeout;

    explicit GatewayModeSwitcher(GatewayDevice& device);
    ~GatewayModeSwitcher() override;

    // Init's search for the gateway: its application, else its terminal mode (and from there back
    // to its application), else its bootloader, where a gateway that answers nothing else is taken.
    bool IsGatewayDevice();

    // Each waits in a nested event loop for the timer-driven probe or switch that does the work.
    bool IsApplicationMode();
    bool IsTerminalMode();
    bool IsBootloaderMode();
    bool SetApplicationMode();
    bool SetTerminalMode();

    // Wait until the parser finds the gateway in the mode.
    bool WaitForApplicationMode();
    bool WaitForTerminalMode();
    bool WaitForBootloaderMode();

    // A probe or switch ends by calling its done function once; starting another, or
    // CancelModeChange, drops the running one unheard.
    // Up to the given attempts; after the last failure the mode is what it was before.
    void ProbeOperationMode(Mode_e mode, int nAttempts, const ModeDone_t& onDone);
    // Up to three attempts; after the last failure the mode is found anew in all three modes, as
    // far as the gateway answers, and the switch reports false.
    void SwitchOperationMode(Mode_e target, const ModeDone_t& onDone);
    void CancelModeChange();

    // The device has parsed what the gateway sent.
    void OnDeviceData();

private:
    // One attempt of a switch between modes: a command written in the mode the gateway is
    // leaving, a pause, then a probe written in the mode it is expected to enter.
    struct ModeSwitchStep_t
    {
        Mode_e commandMode;
        QByteArray command;
        uint32_t dwPause;
        Mode_e probeMode;
        QByteArray probe;
    };

    ModeSwitchStep_t SwitchStep(Mode_e target) const;
    static const QString& SwitchFailure(Mode_e target);
    QByteArray ProbePacket(Mode_e mode) const;
    void ProbeAttempt(Mode_e mode, int nAttemptsLeft, const ModeDone_t& onDone);
    void SwitchAttempt(Mode_e target, int nAttempt, const ModeDone_t& onDone);
    void FindOperationMode(const ModeDone_t& onDone);
    // Runs the step after the delay on the mode timer.
    void AfterModeStep(uint32_t dwDelay, const std::function<void()>& step);
    // Done with true as soon as the parser finds the gateway in the mode, with false after the
    // time-out.
    void AwaitMode(Mode_e mode, uint32_t dwTimeout, const ModeDone_t& onDone);
    void OnModeTimer();
    // Starts a probe or switch and waits in a nested event loop until it is done.
    bool RunModeChange(const std::function<void(const ModeDone_t&)>& start);
    bool WaitForMode(Mode_e mode, uint32_t dwPoll);
    bool Switch(Mode_e target);

    GatewayDevice& m_Device;
    QTimer* m_pModeTimer;
    std::function<void()> m_ModeStep;
    Mode_e m_AwaitedMode = Mode_e::None;
    ModeDone_t m_OnAwaitedMode;
};

} // namespace VRN::Zarn
