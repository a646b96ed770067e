#pragma once

#include "devices/UpdateSession.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <cstdint>

namespace VRN
{

class Crc16Device;
class PacketController;

// One firmware update of one serial device, from the host's connect request until the device is
// back with its new version. The device drives the exchange (it asks for descriptors and image
// pieces); the session answers from a snapshot of the package taken at the start, counts the
// progress and keeps the update moving on its own, on the timers and End() of UpdateSession.
//
// Idle -> Connecting (connect request sent) -> Transferring (first request of the device)
//   -> Completing (the device disconnected, its completion report is still due)
//   -> WaitingForReturn (the device reported the update complete and reboots) -> Ended.
// A device that reports completion before it disconnects goes straight to WaitingForReturn, or
// to Ended when its family does not read the version again.
class FwUpdateSession : public UpdateSession
{
    Q_OBJECT

public:
    enum class State_e
    {
        Idle,
        Connecting,
        Transferring,
        Completing,
        WaitingForReturn,
        Ended,
    };
    Q_ENUM(State_e)

    // What the family does once the device reported the update complete.
    enum class AfterUpdate_e
    {
        // The update ends there.
        EndAtCompletion,
        // The update is shown finished at once; the version is read again when the device is back.
        ClearThenAwaitVersion,
        // The update is shown running until the device is back and has told its version.
        AwaitVersionThenClear,
    };

    struct Timeouts_t
    {
        uint32_t dwConnect = 30000;    // connect request -> the device's first request
        uint32_t dwInactivity = 30000; // between two requests of the device during the transfer
        uint32_t dwCompletion = 5000;  // the device's Disconnect -> its completion report
        uint32_t dwRebootPause = 1000; // completion report -> first version read
        uint32_t dwVersionPoll = 1000; // between two version reads
        uint32_t dwReturn = 40000;     // completion report -> the device has told its version
        uint32_t dwVersionReply = 500; // the reply to one version read
    };

    static inline const QString s_sNotStarted =
        QStringLiteral("Firmware update ended: the device did not start the update");
    static inline const QString s_sStalled =
        QStringLiteral("Firmware update ended: the device stopped asking for data");
    static inline const QString s_sNotCompleted =
        QStringLiteral("Firmware update ended: the device disconnected without reporting the update complete");
    static inline const QString s_sVersionNotRead =
        QStringLiteral("Firmware update ran, but the device did not report its version afterwards");
    static inline const QString s_sFwPacketNotAvailable =
        QStringLiteral("The firmware package is not available or has no images");

    FwUpdateSession(Crc16Device& device, const QSharedPointer<PacketController>& pPacketController);
    ~FwUpdateSession() override;

    // Test hook, per device: tests shorten the time-outs of the device they drive.
    void SetTimeouts(const Timeouts_t& timeouts);
    Timeouts_t GetTimeouts() const;
    void SetAfterUpdate(AfterUpdate_e afterUpdate);

    State_e GetState() const;
    bool IsTimerRunning() const override;

    // False when the package cannot be served or the connect request cannot be written; a
    // running session is never replaced (the device refuses a request while it is updating).
    bool Start(const QString& sPackageId);

    // The device's requests and reports.
    void OnDescriptorRequest(quint16 wImage, quint8 byTag);
    void OnImageDataRequest(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount);
    void OnDisconnect(quint8 byTag);
    void OnUpdateComplete();
    void OnDeviceMessage(const QString& sText);
    // The device's link was closed or lost: the session ends at once.
    void OnLinkLost();

    QByteArray GetImageBinary(quint16 wImage) const;

Q_SIGNALS:
    void StateChanged(VRN::FwUpdateSession::State_e state);

private:
    // What an update serves, taken from the package once when the update starts, so a package
    // removed or replaced meanwhile does not change what the device receives.
    struct Images_t
    {
        QString sVersion;
        QMap<QString, QByteArray> images;
        QMap<QString, QString> imageVersions;
    };

    bool TakeImages(const QString& sPackageId, Images_t& images) const;
    bool IsTransferState() const;
    bool NeedsLink() const override;
    void EnterState(State_e state, uint32_t dwTimeout);
    // The device is still there: restarts the state's time-out; a request also starts the transfer.
    void KeepAlive(bool fRequest);
    // The image a request of the device names, empty when there is none to serve; a request
    // that can be served keeps a running transfer alive.
    QByteArray ImageForRequest(quint16 wImage);
    void BeginWaitForReturn();
    void OnStateTimeout() override;
    void OnStep() override;
    void OnVersionRead(bool fRead);
    void LeaveForEnd() override;
    QStringList ReasonLogParts(const QString& sReason) const override;

    Crc16Device& m_Device;
    QSharedPointer<PacketController> m_pPacketController;
    Timeouts_t m_Timeouts;
    AfterUpdate_e m_AfterUpdate = AfterUpdate_e::EndAtCompletion;
    State_e m_State = State_e::Idle;
    bool m_fVersionReadRunning = false;
    quint64 m_qwVersionReadId = 0;

    QString m_sPackageId;
    Images_t m_Images;
    QList<quint16> m_CountedImageIds;
    quint32 m_dwLastCountedTag = 0;
};

} // namespace VRN
