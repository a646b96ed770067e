#include "devices/zarn/GatewayUpdateSession.h"

#include "core/Utils.h"
#include "devices/zarn/GatewayModeSwitcher.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "firmware/PacketExtractor.h"

#include <algorithm>
#include <cstdint>

namespace VRN::Zarn
{

namespace
{

using Item = GatewayDevice::Attributes::Item;
using SubItem = Item::SubItem;

} // namespace

GatewayUpdateSession::GatewayUpdateSession(GatewayDevice& device)
    : UpdateSession(device)
    , m_Device(device)
    , m_ModeSwitcher(device.GetModeSwitcher())
{
}

GatewayUpdateSession::~GatewayUpdateSession() = default;

void GatewayUpdateSession::SetTimings(const Timings_t& timings)
{
    m_Timings = timings;
}

GatewayUpdateSession::Timings_t GatewayUpdateSession::GetTimings() const
{
    return m_Timings;
}

GatewayUpdateSession::State_e GatewayUpdateSession::GetState() const
{
    return m_State;
}

bool GatewayUpdateSession::IsRunning() const
{
    return m_State != State_e::Idle && m_State != State_e::Ended;
}

bool GatewayUpdateSession::NeedsLink() const
{
    // Until the last line is out: the gateway restarts after it.
    return m_State == State_e::SwitchingToBootloader || m_State == State_e::AwaitingProbeAnswers ||
           m_State == State_e::Transferring;
}

bool GatewayUpdateSession::Start(const QString& sPackageId, const QByteArray& image)
{
    if (IsRunning())
    {
        return false;
    }
    // Taken and checked before the gateway leaves its application: an image that cannot be sent
    // must not strand it in the bootloader.
    if (!m_Image.Open(image))
    {
        Utils::LogWarning(
            {GatewayDevice::s_sFwImageNotSendable, m_Device.GetId(), PacketExtractor::PacketIdText(sPackageId)});
        ClearUpdateState();
        SetMessages({GatewayDevice::s_sFwImageNotSendable});
        return false;
    }
    ResetProgress();
    AddToTotal(static_cast<quint64>(m_Image.GetSize()));
    ShowStarted();
    EnterState(State_e::SwitchingToBootloader);
    // The first line waits only for answers to this update's own probes: a probe left unanswered
    // before (the bootloader check of a failed update, a search after a failed switch) is lost.
    m_ModeSwitcher.StartProbeCount();
    if (m_Device.GetOperationMode() == Mode_e::Bootloader)
    {
        ConfirmBootloader();
        return true;
    }
    SwitchToBootloader();
    return true;
}

void GatewayUpdateSession::EnterState(State_e state)
{
    m_State = state;
    Q_EMIT StateChanged(state);
}

bool GatewayUpdateSession::Write(Mode_e mode, const QByteArray& packet)
{
    // The mode of the step, whatever the gateway was believed in before: a USB gateway takes its
    // baud rate from it.
    return m_Device.WriteInMode(mode, packet);
}

void GatewayUpdateSession::Await(uint32_t dwTimeout, const Condition_t& condition, const Action_t& onDone,
                                 const Action_t& onTimeout)
{
    if (condition())
    {
        CancelStep();
        onDone();
        return;
    }
    After(dwTimeout, onTimeout);
    m_Condition = condition;
    m_OnDone = onDone;
}

GatewayUpdateSession::Condition_t GatewayUpdateSession::InMode(Mode_e mode) const
{
    return [this, mode] { return m_Device.GetOperationMode() == mode; };
}

void GatewayUpdateSession::After(uint32_t dwDelay, const Action_t& step)
{
    CancelStep();
    m_Step = step;
    StartStepTimer(dwDelay);
}

void GatewayUpdateSession::CancelStep()
{
    StopStepTimer();
    m_Condition = nullptr;
    m_OnDone = nullptr;
    m_Step = nullptr;
}

void GatewayUpdateSession::OnStep()
{
    const Action_t step = m_Step;
    CancelStep();
    if (step)
    {
        step();
    }
}

void GatewayUpdateSession::OnDeviceData()
{
    if (!m_Condition || !m_Condition())
    {
        return;
    }
    const Action_t onDone = m_OnDone;
    CancelStep();
    onDone();
}

void GatewayUpdateSession::ConfirmBootloader()
{
    // Believed in its bootloader: a dummy line at the bootloader's rate tells. A gateway that does
    // not answer it is switched as from its application.
    m_ModeSwitcher.ProbeOperationMode(Mode_e::Bootloader, 1, [this](bool fInBootloader) {
        if (fInBootloader)
        {
            AwaitProbeAnswers();
            return;
        }
        SwitchToBootloader();
    });
}

void GatewayUpdateSession::SwitchToBootloader()
{
    // A switch that did not take has found where the gateway is.
    m_ModeSwitcher.SwitchOperationMode(Mode_e::Bootloader, [this](bool fSwitched) {
        if (fSwitched)
        {
            AwaitProbeAnswers();
            return;
        }
        End(Outcome_e::Failed, GatewayModeSwitcher::s_sFailedToSetBootloaderMode);
    });
}

void GatewayUpdateSession::AwaitProbeAnswers()
{
    // The bootloader answers each probe as it answers an image line. An answer that came late,
    // after its probe was repeated, is followed by the answer to the repeat: the first line waits
    // for those still due, so the first acknowledgement taken is the first line's. With none due
    // it goes at once.
    if (!m_ModeSwitcher.HasUnansweredProbe())
    {
        StartTransfer();
        return;
    }
    EnterState(State_e::AwaitingProbeAnswers);
    // However busy the link stays, the wait ends.
    StartStateTimer(m_ModeSwitcher.UnansweredProbesLimit());
    AwaitQuietLink();
}

void GatewayUpdateSession::AwaitQuietLink()
{
    // Until every answer is in, or the link has been quiet long enough for the rest to be lost;
    // whatever arrives meanwhile restarts the quiet time, so its end is looked at again.
    const uint32_t dwQuietLeft = m_ModeSwitcher.QuietTimeLeft();
    if (dwQuietLeft == 0)
    {
        StartTransfer();
        return;
    }
    Await(
        dwQuietLeft, [this] { return !m_ModeSwitcher.HasUnansweredProbe(); }, [this] { StartTransfer(); },
        [this] { AwaitQuietLink(); });
}

void GatewayUpdateSession::StartTransfer()
{
    // Nothing the probes left, received or still held by the link, passes for an acknowledgement.
    m_ModeSwitcher.DropProbeAnswers();
    EnterState(State_e::Transferring);
    SendNextLine();
}

void GatewayUpdateSession::SendNextLine()
{
    const QByteArray line = m_Image.NextLine();
    if (line.isEmpty())
    {
        m_Image.Close();
        // The gateway leaves its bootloader before it is looked for.
        EnterState(State_e::Pausing);
        StartStateTimer(m_Timings.dwRebootPause);
        return;
    }
    if (!Write(Mode_e::Bootloader, GatewayPacketBuilder::BuildFirmwareUpdateDataPacket(line)))
    {
        End(Outcome_e::Failed, GatewayDevice::s_sFailedToSendFwData);
        return;
    }
    AddSent(static_cast<quint64>(line.size()));
    // The acknowledgement may take the line's own time on the bootloader's link on top.
    const auto qwLineTime = static_cast<quint64>(line.size()) * 1000 / GatewayDevice::s_dwBootloaderBytesPerSecond;
    StartStateTimer(static_cast<uint32_t>(std::min<quint64>(m_Timings.dwAckTimeout + qwLineTime, UINT32_MAX)));
}

bool GatewayUpdateSession::TakeBootloaderAck(bool fAccepted)
{
    if (m_State != State_e::Transferring)
    {
        return false;
    }
    if (!fAccepted)
    {
        End(Outcome_e::Failed, GatewayDevice::s_sBadBootloaderAck);
        return true;
    }
    ShowProgress();
    SendNextLine();
    return true;
}

void GatewayUpdateSession::StartReturnWait()
{
    ClearVersionForReload();
    EnterState(State_e::WaitingForReturn);
    StartStateTimer(m_Timings.dwRecoveryTimeout);
    ProbeForApplication();
}

void GatewayUpdateSession::ClearVersionForReload()
{
    // Every part the reload waits for goes, so the old values cannot stand in for the new ones.
    const QSharedPointer<DeviceAttributes> pAttributes = m_Device.GetAttributes();
    pAttributes->SetValue(Item::sFirmwareVersion, QVariant());
    for (const QString& sSubItem : {SubItem::sMajor, SubItem::sMinor, SubItem::sRevision})
    {
        pAttributes->SetSubItemValue(Item::sFirmwareVersion, sSubItem, QVariant());
    }
}

void GatewayUpdateSession::ProbeForApplication()
{
    // One probe per poll; its answer puts the mode to application.
    Write(Mode_e::ExpectingApplication, m_Device.ConfigQuery());
    Await(
        m_Timings.dwRecoveryPoll, InMode(Mode_e::Application),
        [this] { ReadMetrics(); }, [this] { ProbeForApplication(); });
}

void GatewayUpdateSession::ReadMetrics()
{
    m_Device.LoadAttributesFromConnector();
    Write(Mode_e::Application, GatewayPacketBuilder::BuildMetricsQueryPacket(m_Device.NextSequence()));
    Await(
        GatewayDevice::s_dwReplyTimeout, [this] { return m_Device.HasApplicationAttributes(); },
        [this] {
            m_Device.TakeApplicationAttributes();
            if (!m_Device.GetValue(Item::sHasTerminalMode).toBool())
            {
                m_Device.UpdateBroadcastStopSupport();
                End(Outcome_e::Succeeded);
                return;
            }
            m_ModeSwitcher.SwitchOperationMode(Mode_e::Terminal, [this](bool fSwitched) {
                if (fSwitched)
                {
                    ReadRegister(0);
                    return;
                }
                ReloadFailed(GatewayModeSwitcher::s_sFailedToSetTerminalMode);
            });
        },
        [this] { ReloadFailed(GatewayDevice::s_sFailedToReadApplicationAttributes); });
}

void GatewayUpdateSession::ReadRegister(int nIndex)
{
    const QList<GatewayDevice::RegisterRead_t>& reads = GatewayDevice::VersionRegisterReads();
    if (nIndex == reads.size())
    {
        m_ModeSwitcher.SwitchOperationMode(Mode_e::Application, [this](bool) { EndAfterReload(); });
        return;
    }
    const GatewayDevice::RegisterRead_t& read = reads.at(nIndex);
    Write(Mode_e::Terminal, GatewayPacketBuilder::BuildReadRegisterPacket(read.reg));
    // An unread register is logged and passed over, as when the gateway is found.
    Await(
        GatewayDevice::s_dwReplyTimeout, [this, read] { return m_Device.HasText(read.sItem, read.sSubItem); },
        [this, nIndex] { ReadRegister(nIndex + 1); },
        [this, nIndex] {
            Utils::LogWarning({GatewayDevice::s_sFailedToReadTerminalAttributes, m_Device.GetId()});
            ReadRegister(nIndex + 1);
        });
}

void GatewayUpdateSession::EndAfterReload()
{
    // The new firmware is flashed and its version read. A switch back that did not take has
    // found where the gateway is and left it there: only a gateway in its application works.
    if (m_Device.GetOperationMode() != Mode_e::Application)
    {
        End(Outcome_e::Failed, GatewayModeSwitcher::s_sFailedToSetApplicationMode);
        return;
    }
    m_Device.UpdateBroadcastStopSupport();
    End(Outcome_e::Succeeded);
}

void GatewayUpdateSession::ReloadFailed(const QString& sWarning)
{
    // Looked for again at the next poll, until the return time-out.
    Utils::LogWarning({sWarning, m_Device.GetId()});
    ProbeForApplication();
}

void GatewayUpdateSession::CheckBootloader()
{
    // A gateway still in its bootloader is known as such for the next attempt; any other is
    // expected back in its application, where the next attempt looks for it first.
    EnterState(State_e::CheckingBootloader);
    m_ModeSwitcher.ProbeOperationMode(Mode_e::Bootloader, 1, [this](bool fInBootloader) {
        if (!fInBootloader)
        {
            m_Device.SetOperationMode(Mode_e::ExpectingApplication);
        }
        End(Outcome_e::Failed, GatewayDevice::s_sFailedToLoadAttributes);
    });
}

void GatewayUpdateSession::OnStateTimeout()
{
    switch (m_State)
    {
    case State_e::Transferring:
        End(Outcome_e::Failed,
            m_Device.IsConnected() ? GatewayDevice::s_sNoBootloaderAck : GatewayDevice::s_sDisconnectedDuringUpdate);
        break;
    case State_e::AwaitingProbeAnswers:
        CancelStep();
        StartTransfer();
        break;
    case State_e::Pausing:
        StartReturnWait();
        break;
    case State_e::WaitingForReturn:
        CancelStep();
        m_ModeSwitcher.CancelModeChange();
        CheckBootloader();
        break;
    default:
        break;
    }
}

void GatewayUpdateSession::OnLinkLost()
{
    if (IsRunning())
    {
        End(Outcome_e::Failed, GatewayDevice::s_sDisconnectedDuringUpdate);
    }
}

void GatewayUpdateSession::LeaveForEnd()
{
    CancelStep();
    m_ModeSwitcher.CancelModeChange();
    m_Image.Close();
    EnterState(State_e::Ended);
}

QStringList GatewayUpdateSession::ReasonLogParts(const QString& sReason) const
{
    // The wait for the gateway's return names no device.
    if (sReason == GatewayDevice::s_sFailedToLoadAttributes)
    {
        return {sReason};
    }
    return {sReason, m_Device.GetId()};
}

} // namespace VRN::Zarn
