/*
 * Holds what every firmware update session shares: two single-shot timers whose time-outs go to
 * the family's OnStateTimeout and OnStep, a byte count turned into a percentage, and the device's
 * update items. The session is a child object of its device and registers itself with it when
 * built. End stops both timers before calling the family's LeaveForEnd, so no step fires while the
 * state unwinds, then records any failure reason, clears the shown progress and emits Ended.
 */
#include "devices/UpdateSession.h"

#include "core/Utils.h"
#include "devices/Device.h"

#include <QTimer>

#include <algorithm>

namespace VRN
{

namespace
{

using Item = DeviceAttributes::Item;

constexpr quint64 s_qwFullProgress = 100;

void StartTimer(QTimer* pTimer, uint32_t dwMilliseconds)
{
    // QTimer takes an int, so longer spans are clamped to INT32_MAX milliseconds instead of
    // turning negative: 0xFFFFFFFF becomes 2147483647.
    pTimer->start(static_cast<int>(std::min<uint32_t>(dwMilliseconds, INT32_MAX)));
}

} // namespace

UpdateSession::UpdateSession(Device& device)
    : QObject(&device),
      m_Device(device),
      m_pStateTimer(new QTimer(this)),
      m_pStepTimer(new QTimer(this))
{
    // Single-shot: each state entry and each planned step arms its timer anew.
    m_pStateTimer->setSingleShot(true);
    m_pStepTimer->setSingleShot(true);
    connect(m_pStateTimer, &QTimer::timeout, this, &UpdateSession::OnStateTimeout);
    connect(m_pStepTimer, &QTimer::timeout, this, &UpdateSession::OnStep);
    device.SetUpdateSession(this);
}

UpdateSession::~UpdateSession() = default;

void UpdateSession::OnUnplugged()
{
    if (NeedsLink())
    {
        End(Outcome_e::Failed, s_sUnplugged);
    }
}

QString UpdateSession::GetFailureAtLeaving() const
{
    return m_sFailureAtLeaving;
}

bool UpdateSession::IsTimerRunning() const
{
    return m_pStateTimer->isActive() || m_pStepTimer->isActive();
}

void UpdateSession::StartStateTimer(uint32_t dwMilliseconds)
{
    StartTimer(m_pStateTimer, dwMilliseconds);
}

void UpdateSession::StartStepTimer(uint32_t dwMilliseconds)
{
    StartTimer(m_pStepTimer, dwMilliseconds);
}

void UpdateSession::StopStepTimer()
{
    m_pStepTimer->stop();
}

quint32 UpdateSession::GetProgress() const
{
    // Avoids dividing by zero before any total has been counted.
    if (m_qwTotalSize == 0)
    {
        return 0;
    }
    // 150 of 600 bytes gives 150 * 100 / 600 = 25; sent bytes beyond the total, say 700 of 600,
    // are capped at 100.
    return static_cast<quint32>(std::min(m_qwSentBytes * s_qwFullProgress / m_qwTotalSize, s_qwFullProgress));
}

void UpdateSession::ResetProgress()
{
    m_qwTotalSize = 0;
    m_qwSentBytes = 0;
}

quint64 UpdateSession::AddToTotal(quint64 qwBytes)
{
    m_qwTotalSize += qwBytes;
    return m_qwTotalSize;
}

void UpdateSession::AddSent(quint64 qwBytes)
{
    m_qwSentBytes += qwBytes;
}

void UpdateSession::ShowProgress()
{
    const QSharedPointer<DeviceAttributes> pAttributes = m_Device.GetAttributes();
    pAttributes->SetValue(Item::sUpdateProgress, GetProgress());
    pAttributes->SetValue(Item::sIsUpdating, true);
}

void UpdateSession::ShowStarted()
{
    const QSharedPointer<DeviceAttributes> pAttributes = m_Device.GetAttributes();
    // An empty QVariant clears the messages left by an earlier update.
    pAttributes->SetValue(Item::sUpdateMessages, QVariant());
    pAttributes->SetValue(Item::sUpdateProgress, 0u);
    pAttributes->SetValue(Item::sIsUpdating, true);
}

void UpdateSession::ClearUpdateState()
{
    const QSharedPointer<DeviceAttributes> pAttributes = m_Device.GetAttributes();
    pAttributes->SetValue(Item::sUpdateProgress, QVariant());
    pAttributes->SetValue(Item::sUpdateMessages, QVariant());
    pAttributes->SetValue(Item::sIsUpdating, false);
}

QStringList UpdateSession::GetMessages() const
{
    return m_Device.GetValue(Item::sUpdateMessages).toStringList();
}

void UpdateSession::SetMessages(const QStringList& messages)
{
    m_Device.GetAttributes()->SetValue(Item::sUpdateMessages, messages);
}

void UpdateSession::End(Outcome_e outcome, const QString& sReason)
{
    m_pStateTimer->stop();
    m_pStepTimer->stop();
    LeaveForEnd();
    // An empty reason logs nothing and leaves the messages as they are.
    if (!sReason.isEmpty())
    {
        Utils::LogWarning(ReasonLogParts(sReason));
        SetMessages(GetMessages() << sReason);
    }
    const bool fDeviceGone = !m_Device.IsConnected() || m_Device.IsPortGone();
    // A failure with the port gone keeps its reason for GetFailureAtLeaving; a failure on a device
    // still connected clears it, since the device's messages show the reason.
    m_sFailureAtLeaving = outcome == Outcome_e::Failed && fDeviceGone ? sReason : QString();
    const QSharedPointer<DeviceAttributes> pAttributes = m_Device.GetAttributes();
    // The messages are kept here, unlike in ClearUpdateState, so a failure reason stays visible
    // after the update ends.
    pAttributes->SetValue(Item::sUpdateProgress, QVariant());
    pAttributes->SetValue(Item::sIsUpdating, false);
    // Emitted last, so receivers see the timers stopped and the items already updated.
    Q_EMIT Ended(outcome);
}

} // namespace VRN
