#pragma once

#include "devices/zarn/GatewayDevicePayload.h"

#include <QByteArray>
#include <QElapsedTimer>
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
//
// The bootloader answers a probe as it answers an image line, one after the other, and may answer
// late: when the probe was repeated, answers can still be on their way after the first one
// confirmed the bootloader. The switcher counts the bootloader probes sent on the way into the
// bootloader and the answers heard, so the first image line goes only once none is due.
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
    static constexpr uint32_t s_dwModeTimeout = 500;
    // Pauses between the switch command and the probe that follows it.
    static constexpr uint32_t s_dwModeSwitchPause = 50;
    static constexpr uint32_t s_dwBootloaderSwitchPause = 100;
    // The longest a switch takes: its attempts, then the search for the mode in all three.
    static constexpr uint32_t s_dwModeChangeLimit =
        s_nModeAttempts * (s_dwBootloaderSwitchPause + s_dwModeTimeout) + 3 * s_nModeAttempts * s_dwModeTimeout +
        s_dwModeTimeout;
    // A switch into the bootloader sends its probes this far apart, so a bootloader that answers
    // every probe equally late answers them this far apart as well.
    static constexpr uint32_t s_dwBootloaderProbeInterval = s_dwBootloaderSwitchPause + s_dwModeTimeout;
    // An unanswered probe counts as lost once the link has been quiet for a whole probe interval
    // and a probe's wait on top: an answer due one interval after the last must not race the end
    // of the wait.
    static constexpr uint32_t s_dwProbeQuietTime = s_dwBootloaderProbeInterval + s_dwModeTimeout;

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
    // The device has parsed an acknowledgement of the bootloader that no upload took.
    void OnBootloaderProbeAnswered();

    // A way into the bootloader begins: it counts its own probes. One that an earlier probe or
    // switch left unanswered is lost by now and no longer due.
    void StartProbeCount();
    // Whether a probe of the bootloader was sent and its answer has not come yet.
    bool HasUnansweredProbe() const;
    // How much longer the link must stay quiet before the unanswered probes count as lost; 0 once
    // it has been quiet long enough.
    uint32_t QuietTimeLeft() const;
    // The longest the answers still due may take, one probe interval apart, and the quiet time
    // after them.
    uint32_t UnansweredProbesLimit() const;
    // Drops what the gateway sent and the link still holds, and forgets the answers still due.
    void DropProbeAnswers();

private:
    // One attempt of a switch between modes: a command written in the mode the gateway is
    // leaving, a pause, then a probe of the mode it is expected to enter.
    struct ModeSwitchStep_t
    {
        Mode_e commandMode;
        QByteArray command;
        uint32_t dwPause;
        QByteArray probe;
    };

    ModeSwitchStep_t SwitchStep(Mode_e target) const;
    static const QString& SwitchFailure(Mode_e target);
    QByteArray ProbePacket(Mode_e mode) const;
    // Writes a probe of the mode in the mode that expects its answer.
    void WriteProbe(Mode_e mode, const QByteArray& probe);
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
    bool Switch(Mode_e target);

    GatewayDevice& m_Device;
    QTimer* m_pModeTimer;
    std::function<void()> m_ModeStep;
    Mode_e m_AwaitedMode = Mode_e::None;
    ModeDone_t m_OnAwaitedMode;
    int m_nUnansweredProbes = 0;
    // Restarted at every arrival from the gateway.
    QElapsedTimer m_SinceLastArrival;
};

} // namespace VRN::Zarn
