/*
 * Runs one firmware update of one serial device as a state machine on top of UpdateSession. Start
 * takes a snapshot of the package and sends the connect request. The device's requests then arrive
 * through the On... handlers, which answer from that snapshot, count progress and restart the
 * state time-out. Completion either ends the session or starts the return wait. There the step
 * timer drives repeated version reads until one succeeds or the state time-out fires. Every end
 * goes through End(), which calls LeaveForEnd, and LeaveForEnd invalidates any version read still
 * pending.
 */
#include "devices/serial/FwUpdateSession.h"

#include "core/DeviceAttributes.h"
#include "core/Utils.h"
#include "devices/serial/Crc16Device.h"
#include "devices/serial/Crc16FirmwarePacketBuilder.h"
#include "firmware/PacketController.h"

namespace VRN
{

namespace
{

const QString s_sFirmwareSizeUpdated = QStringLiteral("Firmware size updated:");

using Item = DeviceAttributes::Item;

} // namespace

FwUpdateSession::FwUpdateSession(Crc16Device& device, const QSharedPointer<PacketController>& pPacketController)
    : UpdateSession(device),
      m_Device(device),
      m_pPacketController(pPacketController)
{
}

FwUpdateSession::~FwUpdateSession() = default;

void FwUpdateSession::SetTimeouts(const Timeouts_t& timeouts)
{
    m_Timeouts = timeouts;
}

FwUpdateSession::Timeouts_t FwUpdateSession::GetTimeouts() const
{
    return m_Timeouts;
}

void FwUpdateSession::SetAfterUpdate(AfterUpdate_e afterUpdate)
{
    m_AfterUpdate = afterUpdate;
}

FwUpdateSession::State_e FwUpdateSession::GetState() const
{
    return m_State;
}

bool FwUpdateSession::IsTimerRunning() const
{
    return UpdateSession::IsTimerRunning() || m_fVersionReadRunning;
}

// Fails when the package has no version, no images or any empty image. The per-image versions are
// keyed by the same target strings as the images, so later lookups by target find both.
bool FwUpdateSession::TakeImages(const QString& sPackageId, Images_t& images) const
{
    images.sVersion = m_pPacketController->GetVersion(sPackageId);
    images.images = m_pPacketController->GetApplicationBinaries(sPackageId);
    if (images.sVersion.isEmpty() || images.images.isEmpty())
    {
        return false;
    }
    for (auto it = images.images.cbegin(); it != images.images.cend(); ++it)
    {
        if (it.value().isEmpty())
        {
            return false;
        }
        images.imageVersions.insert(it.key(), m_pPacketController->GetApplicationVersion(sPackageId, it.key()));
    }
    return true;
}

bool FwUpdateSession::Start(const QString& sPackageId)
{
    // Only a family that shows the update finished during the return wait can be asked for a
    // new update while it waits: the new update replaces the wait.
    if (m_State != State_e::Idle && m_State != State_e::Ended && m_State != State_e::WaitingForReturn)
    {
        return false;
    }
    Images_t images;
    // The null check comes first, so TakeImages never uses a missing controller.
    if (m_pPacketController.isNull() || !TakeImages(sPackageId, images))
    {
        Utils::LogWarning({s_sFwPacketNotAvailable, m_Device.GetId(), PacketExtractor::PacketIdText(sPackageId)});
        SetMessages({s_sFwPacketNotAvailable});
        return false;
    }
    // The return wait is ended only after the package has been checked. A start that fails on the
    // package therefore leaves the wait running.
    if (m_State == State_e::WaitingForReturn)
    {
        End(Outcome_e::Abandoned);
    }
    // If this write fails after a return wait was abandoned, the session stays Ended and the
    // previous package's data is kept.
    if (!m_Device.WritePacket(Crc16FirmwarePacketBuilder::BuildConnectRequestPacket(images.sVersion)))
    {
        return false;
    }
    // The package, the snapshot and the counters are replaced only once the connect request has
    // gone out.
    m_sPackageId = sPackageId;
    m_Images = images;
    m_CountedImageIds.clear();
    ResetProgress();
    m_dwLastCountedTag = 0;
    ShowStarted();
    EnterState(State_e::Connecting, m_Timeouts.dwConnect);
    return true;
}

bool FwUpdateSession::IsTransferState() const
{
    return m_State == State_e::Connecting || m_State == State_e::Transferring;
}

bool FwUpdateSession::NeedsLink() const
{
    // Until the device reported the update complete: from then on it may leave to restart.
    return IsTransferState() || m_State == State_e::Completing;
}

void FwUpdateSession::EnterState(State_e state, uint32_t dwTimeout)
{
    m_State = state;
    StartStateTimer(dwTimeout);
    Q_EMIT StateChanged(state);
}

// Outside Connecting and Transferring this does nothing, so messages after the transfer do not
// extend Completing or the return wait.
void FwUpdateSession::KeepAlive(bool fRequest)
{
    if (m_State == State_e::Connecting)
    {
        if (fRequest)
        {
            EnterState(State_e::Transferring, m_Timeouts.dwInactivity);
            return;
        }
        StartStateTimer(m_Timeouts.dwConnect);
        return;
    }
    if (m_State == State_e::Transferring)
    {
        StartStateTimer(m_Timeouts.dwInactivity);
    }
}

QByteArray FwUpdateSession::GetImageBinary(quint16 wImage) const
{
    // An empty package id means no update has started here. An id that the family does not map to
    // a stored key also gives an empty array.
    if (m_sPackageId.isEmpty())
    {
        return {};
    }
    return m_Images.images.value(m_Device.GetFwImageTargetString(wImage));
}

QByteArray FwUpdateSession::ImageForRequest(quint16 wImage)
{
    const QByteArray image = GetImageBinary(wImage);
    if (!image.isEmpty())
    {
        KeepAlive(true);
    }
    return image;
}

void FwUpdateSession::OnDescriptorRequest(quint16 wImage, quint8 byTag)
{
    // Requests after the transfer are still answered from the same package, but they neither
    // count nor bring the update back.
    const bool fCounting = IsTransferState();
    const QByteArray image = ImageForRequest(wImage);
    if (image.isEmpty())
    {
        return;
    }
    if (fCounting)
    {
        // Each image's size is added to the total only once per update. For example, images of
        // 1000 and 500 bytes give a total of 1500, and a repeated descriptor request for the first
        // adds nothing.
        if (!m_CountedImageIds.contains(wImage))
        {
            m_CountedImageIds.append(wImage);
            const quint64 qwTotal = AddToTotal(static_cast<quint64>(image.size()));
            Utils::LogDebug({s_sFirmwareSizeUpdated, QString::number(qwTotal)});
            ShowProgress();
        }
    }
    const QString sImageVersion = m_Images.imageVersions.value(m_Device.GetFwImageTargetString(wImage));
    m_Device.WritePacket(Crc16FirmwarePacketBuilder::BuildImageDescriptorResponsePacket(
        wImage, static_cast<quint32>(image.size()), byTag, sImageVersion));
}

void FwUpdateSession::OnImageDataRequest(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount)
{
    const bool fCounting = IsTransferState();
    const QByteArray image = ImageForRequest(wImage);
    if (image.isEmpty())
    {
        return;
    }
    // The builder reports in dwSent how many image bytes it put into the packet.
    quint32 dwSent = 0;
    const QByteArray packet =
        Crc16FirmwarePacketBuilder::BuildImageDataResponsePacket(wImage, byTag, dwOffset, byMaxCount, image, dwSent);
    if (packet.isEmpty())
    {
        Utils::LogWarning({Crc16Device::s_sFailedToBuildImageData, m_Device.GetId(), QString::number(dwOffset)});
        return;
    }
    // Progress counts only data that was written while the transfer runs.
    if (!m_Device.WritePacket(packet) || !fCounting)
    {
        return;
    }
    // A request that repeats the previous tag is answered again but not counted twice. For
    // example, two requests tagged 7 of 64 bytes each add 64.
    if (byTag != m_dwLastCountedTag)
    {
        AddSent(dwSent);
        m_dwLastCountedTag = byTag;
        ShowProgress();
    }
}

void FwUpdateSession::OnDisconnect(quint8 byTag)
{
    // The acknowledgement is sent in every state, even when the disconnect changes nothing.
    m_Device.WritePacket(Crc16FirmwarePacketBuilder::BuildDisconnectionAckPacket(byTag));
    if (IsTransferState())
    {
        // The device may still report the update complete, in either order with its Disconnect.
        EnterState(State_e::Completing, m_Timeouts.dwCompletion);
    }
}

void FwUpdateSession::OnUpdateComplete()
{
    // A completion report in any other state, such as a second report, is ignored.
    if (!IsTransferState() && m_State != State_e::Completing)
    {
        return;
    }
    // Progress shows 100 before the session either ends or starts waiting for the device.
    m_Device.GetAttributes()->SetValue(Item::sUpdateProgress, 100u);
    if (m_AfterUpdate == AfterUpdate_e::EndAtCompletion)
    {
        End(Outcome_e::Succeeded);
        return;
    }
    BeginWaitForReturn();
}

void FwUpdateSession::OnDeviceMessage(const QString& sText)
{
    SetMessages(GetMessages() << sText);
    // A message shows the device is alive, but only a request moves Connecting on to Transferring.
    KeepAlive(false);
}

void FwUpdateSession::OnLinkLost()
{
    // Losing the link is a failure until the device has reported completion. After that, during
    // the return wait, it only abandons the update.
    if (IsTransferState())
    {
        End(Outcome_e::Failed, s_sStalled);
        return;
    }
    if (m_State == State_e::Completing)
    {
        End(Outcome_e::Failed, s_sNotCompleted);
        return;
    }
    if (m_State == State_e::WaitingForReturn)
    {
        End(Outcome_e::Abandoned);
    }
}

void FwUpdateSession::BeginWaitForReturn()
{
    // The device reboots into the new firmware: a pause first, then its version is asked for
    // once per poll period until it answers or the return time-out ends the update.
    const QSharedPointer<DeviceAttributes> pAttributes = m_Device.GetAttributes();
    // The old version is cleared, so only a version read after the reboot can fill it.
    pAttributes->SetValue(Item::sFirmwareVersion, QVariant());
    if (m_AfterUpdate == AfterUpdate_e::ClearThenAwaitVersion)
    {
        ClearUpdateState();
    }
    // The state time-out bounds the whole return wait. The step timer first fires after the reboot
    // pause and then drives each read.
    EnterState(State_e::WaitingForReturn, m_Timeouts.dwReturn);
    StartStepTimer(m_Timeouts.dwRebootPause);
}

void FwUpdateSession::OnStep()
{
    if (m_State != State_e::WaitingForReturn)
    {
        return;
    }
    // A link that is gone does not come back on its own: the device returns as a new one.
    if (!m_Device.IsConnected())
    {
        End(Outcome_e::Abandoned);
        return;
    }
    m_fVersionReadRunning = true;
    // Each read gets a new id, and the callback acts only while that id is still the latest. A
    // reply to an earlier read, or one arriving after LeaveForEnd raised the id, is dropped.
    const quint64 qwReadId = ++m_qwVersionReadId;
    m_Device.StartCliRead(Item::sFirmwareVersion, m_Timeouts.dwVersionReply, this, [this, qwReadId](bool fRead) {
        if (qwReadId == m_qwVersionReadId)
        {
            OnVersionRead(fRead);
        }
    });
}

void FwUpdateSession::OnVersionRead(bool fRead)
{
    m_fVersionReadRunning = false;
    if (m_State != State_e::WaitingForReturn)
    {
        return;
    }
    if (fRead)
    {
        End(Outcome_e::Succeeded);
        return;
    }
    // A failed read schedules the next one a poll period later, until the return time-out ends the
    // session.
    StartStepTimer(m_Timeouts.dwVersionPoll);
}

void FwUpdateSession::OnStateTimeout()
{
    // Idle and Ended have no time-out, so a timer firing in them does nothing.
    switch (m_State)
    {
    case State_e::Connecting:
        End(Outcome_e::Failed, s_sNotStarted);
        break;
    case State_e::Transferring:
        End(Outcome_e::Failed, s_sStalled);
        break;
    case State_e::Completing:
        End(Outcome_e::Failed, s_sNotCompleted);
        break;
    case State_e::WaitingForReturn:
        End(Outcome_e::Failed, s_sVersionNotRead);
        break;
    default:
        break;
    }
}

void FwUpdateSession::LeaveForEnd()
{
    const bool fAfterReturnWait = m_State == State_e::WaitingForReturn;
    // A version read still under way is dropped: its answer no longer belongs to an update.
    ++m_qwVersionReadId;
    m_fVersionReadRunning = false;
    m_State = State_e::Ended;
    // The update state is cleared here only for families that keep it shown until the version is
    // back. ClearThenAwaitVersion clears it when the wait begins.
    if (fAfterReturnWait && m_AfterUpdate == AfterUpdate_e::AwaitVersionThenClear)
    {
        ClearUpdateState();
    }
    Q_EMIT StateChanged(m_State);
}

QStringList FwUpdateSession::ReasonLogParts(const QString& sReason) const
{
    // The reason is logged with the device id and the package's id text.
    return {sReason, m_Device.GetId(), PacketExtractor::PacketIdText(m_sPackageId)};
}

} // namespace VRN
