/*
 * Probes for and switches the gateway's operation mode as chains of timer steps, with blocking
 * wrappers that wait on those chains. Each step writes a packet through the device in an expecting
 * mode. AwaitMode then arms the single-shot timer as a time-out and registers a done function,
 * which OnDeviceData calls once the device's operation mode equals the awaited one. Only one step
 * or wait is pending at a time, because arming a new one replaces the last. Written bootloader
 * probes are counted so that their late answers can be waited out or dropped.
 */
#include "devices/zarn/GatewayModeSwitcher.h"

#include "core/Utils.h"
#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/GatewayPacketBuilder.h"

#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace VRN::Zarn
{

namespace
{

using Mode_e = GatewayModeSwitcher::Mode_e;
using Register_e = GatewayDevicePayload::TerminalMode::Register_e;

// The mode a probe for the given one is written in.
Mode_e ExpectingMode(Mode_e mode)
{
    // Application, and any mode not listed, is probed in ExpectingApplication.
    switch (mode)
    {
    case Mode_e::Terminal:
        return Mode_e::ExpectingTerminal;
    case Mode_e::Bootloader:
        return Mode_e::ExpectingBootloader;
    default:
        return Mode_e::ExpectingApplication;
    }
}

} // namespace

// Parented to the device, so Qt deletes it with the device. Each arming of the single-shot timer
// runs one step.
GatewayModeSwitcher::GatewayModeSwitcher(GatewayDevice& device)
    : QObject(&device)
    , m_Device(device)
    , m_pModeTimer(new QTimer(this))
{
    m_pModeTimer->setSingleShot(true);
    connect(m_pModeTimer, &QTimer::timeout, this, &GatewayModeSwitcher::OnModeTimer);
}

GatewayModeSwitcher::~GatewayModeSwitcher() = default;

bool GatewayModeSwitcher::IsGatewayDevice()
{
    // Application mode is probed first. A gateway found in terminal mode is switched to
    // application mode, and only when neither mode answers is the bootloader probed.
    if (IsApplicationMode())
    {
        return true;
    }
    // A gateway that answers only its bootloader is taken in bootloader mode.
    const bool fFound = IsTerminalMode() ? SetApplicationMode() : IsBootloaderMode();
    if (!fFound)
    {
        Utils::LogWarning({s_sFailedToConfirmVrnGateway, m_Device.GetId()});
    }
    return fFound;
}

void GatewayModeSwitcher::AfterModeStep(uint32_t dwDelay, const std::function<void()>& step)
{
    // Clears any awaited mode, so data arriving during a plain pause completes nothing; AwaitMode
    // sets it again after this call.
    m_OnAwaitedMode = nullptr;
    m_ModeStep = step;
    m_pModeTimer->start(static_cast<int>(dwDelay));
}

void GatewayModeSwitcher::AwaitMode(Mode_e mode, uint32_t dwTimeout, const ModeDone_t& onDone)
{
    // The time-out step reports failure when the awaited mode has not been seen within dwTimeout.
    AfterModeStep(dwTimeout, [onDone] { onDone(false); });
    m_AwaitedMode = mode;
    m_OnAwaitedMode = onDone;
}

void GatewayModeSwitcher::OnModeTimer()
{
    // The step is copied and cleared before it runs, because it may arm the next step, such as a
    // retry, and clearing afterwards would wipe that out.
    const std::function<void()> step = m_ModeStep;
    m_ModeStep = nullptr;
    m_OnAwaitedMode = nullptr;
    if (step)
    {
        step();
    }
}

void GatewayModeSwitcher::OnDeviceData()
{
    m_SinceLastArrival.start();
    // Every arrival restarts the quiet clock, but only a pending wait whose mode now matches is
    // completed.
    if (!m_OnAwaitedMode || m_Device.GetOperationMode() != m_AwaitedMode)
    {
        return;
    }
    const ModeDone_t onDone = m_OnAwaitedMode;
    // Cancelled before reporting, so the timer cannot also report failure and the done function is
    // free to start a new step.
    CancelModeChange();
    onDone(true);
}

void GatewayModeSwitcher::OnBootloaderProbeAnswered()
{
    // Kept at zero or above, so extra answers cannot hide later unanswered probes.
    m_nUnansweredProbes = std::max(0, m_nUnansweredProbes - 1);
}

void GatewayModeSwitcher::StartProbeCount()
{
    m_nUnansweredProbes = 0;
}

bool GatewayModeSwitcher::HasUnansweredProbe() const
{
    return m_nUnansweredProbes > 0;
}

uint32_t GatewayModeSwitcher::QuietTimeLeft() const
{
    if (!m_SinceLastArrival.isValid())
    {
        // Nothing has arrived yet, so there is nothing to wait out.
        return 0;
    }
    const qint64 nQuiet = m_SinceLastArrival.elapsed();
    // The quiet time less the milliseconds since the last arrival, or 0 once that much has passed.
    return nQuiet >= s_dwProbeQuietTime ? 0 : static_cast<uint32_t>(s_dwProbeQuietTime - nQuiet);
}

uint32_t GatewayModeSwitcher::UnansweredProbesLimit() const
{
    // Each unanswered probe adds one probe interval to the quiet time; with three unanswered, that
    // is three intervals plus the quiet time.
    return static_cast<uint32_t>(m_nUnansweredProbes) * s_dwBootloaderProbeInterval + s_dwProbeQuietTime;
}

void GatewayModeSwitcher::DropProbeAnswers()
{
    m_nUnansweredProbes = 0;
    m_Device.DropIncomingData();
}

void GatewayModeSwitcher::CancelModeChange()
{
    // Stops both outcomes: neither the time-out nor an arrival will report.
    m_pModeTimer->stop();
    m_ModeStep = nullptr;
    m_OnAwaitedMode = nullptr;
}

QByteArray GatewayModeSwitcher::ProbePacket(Mode_e mode) const
{
    switch (mode)
    {
    case Mode_e::Terminal:
        return GatewayPacketBuilder::BuildReadRegisterPacket(Register_e::Mode);
    case Mode_e::Bootloader:
        return GatewayPacketBuilder::BuildDummyPacket();
    default:
        // An application-mode configuration query, numbered by the device's sequence.
        return m_Device.ConfigQuery();
    }
}

void GatewayModeSwitcher::WriteProbe(Mode_e mode, const QByteArray& probe)
{
    // Only a bootloader probe the transport took is counted, since only those can bring late
    // answers to wait out.
    const bool fSent = m_Device.WriteInMode(ExpectingMode(mode), probe);
    if (fSent && mode == Mode_e::Bootloader)
    {
        ++m_nUnansweredProbes;
    }
}

void GatewayModeSwitcher::ProbeOperationMode(Mode_e mode, int nAttempts, const ModeDone_t& onDone)
{
    // Writing a probe moves the device to an expecting mode, so a failed probe puts back the mode
    // it had before.
    const Mode_e before = m_Device.GetOperationMode();
    ProbeAttempt(mode, nAttempts, [this, before, onDone](bool fFound) {
        if (!fFound)
        {
            m_Device.SetOperationMode(before);
        }
        onDone(fFound);
    });
}

void GatewayModeSwitcher::ProbeAttempt(Mode_e mode, int nAttemptsLeft, const ModeDone_t& onDone)
{
    // A count of zero or less fails at once without writing anything.
    if (nAttemptsLeft <= 0)
    {
        onDone(false);
        return;
    }
    WriteProbe(mode, ProbePacket(mode));
    // Each attempt writes a fresh probe and waits up to s_dwModeTimeout, so n attempts take at
    // most n time-outs.
    AwaitMode(mode, s_dwModeTimeout, [this, mode, nAttemptsLeft, onDone](bool fFound) {
        if (fFound)
        {
            onDone(true);
            return;
        }
        ProbeAttempt(mode, nAttemptsLeft - 1, onDone);
    });
}

GatewayModeSwitcher::ModeSwitchStep_t GatewayModeSwitcher::SwitchStep(Mode_e target) const
{
    switch (target)
    {
    case Mode_e::Terminal:
        // The switch command goes out in the framing of the mode being left: terminal and
        // bootloader commands as application packets, and the application command as a terminal
        // register write. A pause follows, then a probe for the target.
        return {Mode_e::ExpectingApplication,
                GatewayPacketBuilder::BuildSetTerminalModePacket(m_Device.NextSequence()), s_dwModeSwitchPause,
                ProbePacket(Mode_e::Terminal)};
    case Mode_e::Bootloader:
        return {Mode_e::ExpectingApplication,
                GatewayPacketBuilder::BuildSetBootloaderModePacket(m_Device.NextSequence()),
                s_dwBootloaderSwitchPause, ProbePacket(Mode_e::Bootloader)};
    default:
        return {Mode_e::ExpectingTerminal, GatewayPacketBuilder::BuildSetApplicationModePacket(), s_dwModeSwitchPause,
                ProbePacket(Mode_e::Application)};
    }
}

const QString& GatewayModeSwitcher::SwitchFailure(Mode_e target)
{
    switch (target)
    {
    case Mode_e::Terminal:
        return s_sFailedToSetTerminalMode;
    case Mode_e::Bootloader:
        return s_sFailedToSetBootloaderMode;
    default:
        return s_sFailedToSetApplicationMode;
    }
}

void GatewayModeSwitcher::SwitchOperationMode(Mode_e target, const ModeDone_t& onDone)
{
    SwitchAttempt(target, 0, onDone);
}

void GatewayModeSwitcher::SwitchAttempt(Mode_e target, int nAttempt, const ModeDone_t& onDone)
{
    if (nAttempt == s_nModeAttempts)
    {
        // In no known mode nothing received would be parsed again: find out where the gateway is.
        m_Device.SetOperationMode(Mode_e::None);
        FindOperationMode([onDone](bool) { onDone(false); });
        return;
    }
    const ModeSwitchStep_t step = SwitchStep(target);
    // A write the transport refuses shows up only as an unanswered probe.
    m_Device.WriteInMode(step.commandMode, step.command);
    // The pause gives the gateway time to change mode before the probe.
    AfterModeStep(step.dwPause, [this, step, target, nAttempt, onDone] {
        WriteProbe(target, step.probe);
        AwaitMode(target, s_dwModeTimeout, [this, target, nAttempt, onDone](bool fSwitched) {
            if (fSwitched)
            {
                onDone(true);
                return;
            }
            SwitchAttempt(target, nAttempt + 1, onDone);
        });
    });
}

void GatewayModeSwitcher::FindOperationMode(const ModeDone_t& onDone)
{
    // Searches application mode first, then terminal mode only where the device allows it, then
    // the bootloader. Each probe that fails puts back the earlier mode.
    const auto findBootloader = [this, onDone] { ProbeOperationMode(Mode_e::Bootloader, s_nModeAttempts, onDone); };
    ProbeOperationMode(Mode_e::Application, s_nModeAttempts, [this, onDone, findBootloader](bool fFound) {
        if (fFound)
        {
            onDone(true);
            return;
        }
        if (!m_Device.IsTerminalModePossible())
        {
            findBootloader();
            return;
        }
        ProbeOperationMode(Mode_e::Terminal, s_nModeAttempts, [onDone, findBootloader](bool fTerminal) {
            if (fTerminal)
            {
                onDone(true);
                return;
            }
            findBootloader();
        });
    });
}

bool GatewayModeSwitcher::RunModeChange(const std::function<void(const ModeDone_t&)>& start)
{
    // Shared with the done function: a change given up by an ended wait may still report.
    const auto pResult = std::make_shared<std::optional<bool>>();
    start([pResult](bool fDone) { *pResult = fDone; });
    // Polls every s_dwModePoll ms for up to s_dwModeChangeLimit ms. If no result comes, the chain
    // is cancelled so that no pending step runs later.
    if (!Utils::WaitForCondition(s_dwModePoll, s_dwModeChangeLimit, [&pResult] { return pResult->has_value(); }))
    {
        CancelModeChange();
        return false;
    }
    // The result the chain reported.
    return **pResult;
}

bool GatewayModeSwitcher::IsApplicationMode()
{
    return RunModeChange(
        [this](const ModeDone_t& onDone) { ProbeOperationMode(Mode_e::Application, s_nModeAttempts, onDone); });
}

bool GatewayModeSwitcher::IsTerminalMode()
{
    return RunModeChange(
        [this](const ModeDone_t& onDone) { ProbeOperationMode(Mode_e::Terminal, s_nModeAttempts, onDone); });
}

bool GatewayModeSwitcher::IsBootloaderMode()
{
    return RunModeChange(
        [this](const ModeDone_t& onDone) { ProbeOperationMode(Mode_e::Bootloader, s_nModeAttempts, onDone); });
}

bool GatewayModeSwitcher::Switch(Mode_e target)
{
    if (RunModeChange([this, target](const ModeDone_t& onDone) { SwitchOperationMode(target, onDone); }))
    {
        return true;
    }
    Utils::LogWarning({SwitchFailure(target), m_Device.GetId()});
    return false;
}

bool GatewayModeSwitcher::SetApplicationMode()
{
    // Trusts the device's recorded mode and sends nothing.
    if (m_Device.GetOperationMode() == Mode_e::Application)
    {
        return true;
    }
    return Switch(Mode_e::Application);
}

bool GatewayModeSwitcher::SetTerminalMode()
{
    // A gateway whose attributes deny terminal mode is refused without any traffic.
    if (!m_Device.GetValue(GatewayDevice::Attributes::Item::sHasTerminalMode).toBool())
    {
        Utils::LogWarning({s_sTerminalModeNotAvailable, m_Device.GetId()});
        return false;
    }
    if (m_Device.GetOperationMode() == Mode_e::Terminal)
    {
        return true;
    }
    return Switch(Mode_e::Terminal);
}

} // namespace VRN::Zarn
