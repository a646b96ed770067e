#pragma once

#include <QObject>
#include <QStringList>

#include <cstdint>

class QTimer;

namespace VRN
{

class Device;

// What every firmware update of one device has in common, whatever exchange its family speaks:
// a state time-out and a step timer per instance (every step of an update is a timer or an event
// of the device, never a nested wait), the progress counted in 64 bits, the device's
// "isUpdating", "updateProgress" and "updateMessages" items, and End(), the one place where an
// update finishes with its outcome and, on failure, its reason.
//
// A family session adds its states, its time-outs and its exchange: it restarts the state timer
// whenever it enters a state, plans its next step on the step timer, and leaves its own state in
// LeaveForEnd().
class UpdateSession : public QObject
{
    Q_OBJECT

public:
    enum class Outcome_e
    {
        Succeeded,
        Failed,
        // The update was left behind: its device was closed or unplugged while it rebooted, or
        // a new update replaced it. Nothing is reported.
        Abandoned,
    };
    Q_ENUM(Outcome_e)

    static inline const QString s_sUnplugged = QStringLiteral("Firmware update ended: the device was unplugged");

    ~UpdateSession() override;

    // The device's port is gone. The part of an update that needs the device's link ends here,
    // failed, as unplugged; a device that restarts after it completed its update is left to the
    // family's wait for its return.
    void OnUnplugged();
    // Why the last update failed, when it failed with its device no longer connected: such a
    // device leaves the list at the controller's next check, and the reason shown in its row with
    // it. Empty after a success, an abandoned update or a failure the device stayed to show.
    QString GetFailureAtLeaving() const;

    // Whether a state time-out or a step is pending; never after End().
    virtual bool IsTimerRunning() const;
    // Percent of the counted bytes sent, 0 to 100; 0 while nothing is counted.
    quint32 GetProgress() const;

Q_SIGNALS:
    void Ended(VRN::UpdateSession::Outcome_e outcome);

protected:
    explicit UpdateSession(Device& device);

    // Connecting to the device or transferring to it: the part of an update that cannot go on
    // without the device's link.
    virtual bool NeedsLink() const = 0;

    void StartStateTimer(uint32_t dwMilliseconds);
    void StartStepTimer(uint32_t dwMilliseconds);
    void StopStepTimer();
    virtual void OnStateTimeout() = 0;
    virtual void OnStep() = 0;

    void ResetProgress();
    // The new total.
    quint64 AddToTotal(quint64 qwBytes);
    void AddSent(quint64 qwBytes);
    // "updateProgress" := the progress, "isUpdating" := true.
    void ShowProgress();
    // A new update: no messages, progress 0, "isUpdating" true.
    void ShowStarted();
    // No progress, no messages, "isUpdating" false.
    void ClearUpdateState();

    QStringList GetMessages() const;
    void SetMessages(const QStringList& messages);

    // Stops the timers, lets the family leave its state, logs and shows the reason of a failure,
    // clears the progress and "isUpdating", and reports the outcome.
    void End(Outcome_e outcome, const QString& sReason = QString());
    virtual void LeaveForEnd() = 0;
    // The parts of the warning that logs an update's failure.
    virtual QStringList ReasonLogParts(const QString& sReason) const = 0;

private:
    Device& m_Device;
    QTimer* m_pStateTimer;
    QTimer* m_pStepTimer;
    quint64 m_qwTotalSize = 0;
    quint64 m_qwSentBytes = 0;
    QString m_sFailureAtLeaving;
};

} // namespace VRN
