#pragma once

#include "devices/zarn/ChargeDockDevicePayload.h"
#include "tests/support/serial/SerialDeviceEmulator.h"

#include <QList>
#include <QMap>
#include <QTimer>

namespace VRN::Test
{

// A charge dock on a virtual USB port, speaking dock frames inside CRC-16 packets. It answers a
// heartbeat request with its device heartbeat and one heartbeat per bay, sends them periodically,
// applies the configuration frames (bay mode to the dock's subnet mask) and reports the new values
// in its next heartbeats, and keeps every frame it received with the link ID recovered. A firmware
// update asks for images 2 ("controller"), 3 ("controller-hub"), 4 and 5 ("charge-slot-hub"), at
// most 137 bytes per request, checks every byte, and afterwards reports the package's version.
// It can misbehave: stop its device heartbeats (bays go on), send bay records of another version
// or device heartbeats of another length, ignore configuration, and whatever the serial emulator
// does (silence, bad CRC, stall or unplug mid-update).
class ChargeDockEmulator : public SerialDeviceEmulator
{
    Q_OBJECT

public:
    using CommandId_e = Zarn::ChargeDockDevicePayload::CommandId_e;
    using DeviceHeartbeat_t = Zarn::ChargeDockDevicePayload::Packet::Payload::DeviceHeartbeat_t;
    using BayHeartbeat_t = Zarn::ChargeDockDevicePayload::Packet::Payload::BayHeartbeat_t;

    static inline const QString s_sDescription = QStringLiteral("WD-Corvid");
    static constexpr quint8 s_byRequestedCount = 137;

    struct Identity_t
    {
        QString sUsbSerial;
        quint8 byBayCount = 8;
        QString sVersion = QStringLiteral("1.2.3.4");
        QString sName = QStringLiteral("Dock");
        QString sDescription = s_sDescription;
        // The dock id its frames carry; by default the serial number as a decimal number, else 0.
        qint64 nDockId = -1;
        // Periodic heartbeats; 0 sends them only when asked.
        int nHeartbeatPeriod = 500;
    };

    struct Frame_t
    {
        CommandId_e command{};
        quint32 dwDockId = 0;
        quint16 wTransactionId = 0;
        quint16 wLinkId = 0;
        QByteArray payload;
    };

    ChargeDockEmulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent = nullptr);

    // The images of the next update, by package target.
    void ExpectDockImages(const QMap<QString, QByteArray>& imagesByTarget);

    QList<Frame_t> ReceivedFrames() const;
    QList<Frame_t> ReceivedFrames(CommandId_e command) const;
    DeviceHeartbeat_t DeviceState() const;
    BayHeartbeat_t BayState(quint8 byBay) const;
    int SentDeviceHeartbeats() const;

    void SetDeviceHeartbeatsStopped(bool fStopped);
    void SetIgnoreConfiguration(bool fIgnore);
    void SetBayRecordVersion(quint8 byVersion);
    // The length of the device heartbeat record it sends; 0 sends the full 80 bytes.
    void SetDeviceHeartbeatLength(int nLength);
    void SetBayCount(quint8 byBayCount);
    // One bay heartbeat for a bay index of its choice, whatever its bay count.
    void SendBayHeartbeat(quint8 byBay);

public Q_SLOTS:
    void SendHeartbeats();

private:
    void OnPacket(quint8 bySubCommand, const QByteArray& frame);
    void Apply(const Frame_t& frame);
    void ApplyBay(CommandId_e command, const QByteArray& payload);
    void ApplyDock(CommandId_e command, const QByteArray& payload);
    void SendFrame(const QByteArray& packet);
    BayHeartbeat_t& Bay(quint8 byBay);

    Identity_t m_Identity;
    quint32 m_dwDockId = 0;
    QTimer m_HeartbeatTimer;
    DeviceHeartbeat_t m_Device;
    QMap<quint8, BayHeartbeat_t> m_Bays;
    QList<Frame_t> m_Received;
    quint16 m_wTransactionId = 0;
    quint16 m_wLinkId = 0;
    bool m_fDeviceHeartbeatsStopped = false;
    bool m_fIgnoreConfiguration = false;
    quint8 m_byBayRecordVersion = 2;
    int m_nDeviceHeartbeatLength = 0;
    int m_nSentDeviceHeartbeats = 0;
};

} // namespace VRN::Test
