#pragma once

#include "devices/zarn/GatewayPayloadRecords.h"
#include "tests/support/VirtualUsbDevice.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QSocketNotifier;

namespace VRN::Test
{

// A ZARN gateway on a virtual USB port (description "Gateway" unless told otherwise), speaking
// the gateway's three framings on the pty master. Every chunk from the host is checked against the
// baud rate the host side has set: 115200 in application and terminal mode, 38400 in the
// bootloader; a chunk at the wrong rate is dropped and counted, as the gateway's UART would lose it.
//
// The bootloader answers the lines it receives one at a time, in the order they came; a line that
// comes before the one ahead of it was answered breaks the protocol and fails the update.
//
// Application mode checks each packet's CRC and records it; it answers the configuration query
// and set with the configuration, the metrics query with the metrics, switches to terminal mode on
// 78 and to the bootloader on 77, and sends transmitter replies on request. Terminal mode answers
// register reads and returns to application mode on "$RW 13,0". The bootloader acknowledges the
// dummy packet and each line, checks the lines against the expected image and, after its last
// line, goes silent for the reboot time and comes back in application mode with the new version.
//
// Misbehaviours on request: silence, answering only the n-th configuration query, starting in the
// bootloader, answering its probes late, from a given line no, a bad or a corrupt acknowledgement
// or an unplug, staying in the bootloader, coming back late, garbage before the next reply,
// ignoring the switch to the bootloader, leaving a register unanswered.
class UsbGatewayEmulator : public QObject
{
    Q_OBJECT

public:
    using Config_t = Zarn::GatewayDevicePayload::Packet::Payload::Config_t;

    static inline const QString s_sDescription = QStringLiteral("Gateway");
    static constexpr quint32 s_dwApplicationBaudRate = 115200;
    static constexpr quint32 s_dwBootloaderBaudRate = 38400;
    static constexpr char s_chAccepted = '.';

    enum class Mode_e
    {
        Application,
        Terminal,
        Bootloader,
        Rebooting,
    };

    enum class Kind_e
    {
        Application,
        Terminal,
        BootloaderLine,
        Dummy,
    };

    // One packet taken from the host, as it came, with the rate it came at.
    struct HostPacket_t
    {
        Kind_e kind;
        QByteArray bytes;
        quint32 dwBaudRate;
        // Application packets: the command id and the payload.
        quint16 wCommand = 0;
        QByteArray payload;
    };

    struct Identity_t
    {
        QString sUsbSerial = QStringLiteral("ZGW00001");
        // The USB product string the scanners see.
        QString sDescription = s_sDescription;
        quint8 byProductId = 1;
        quint8 byHardwareVersion = 2;
        // Major in the high byte, minor in the low byte.
        quint16 wFirmwareVersion = 0x010A;
        quint8 byFirmwareRevision = 4;
        quint16 wSerialNumber = 12345;
        quint16 wVisibleTransmitters = 3;
        quint8 abBootloaderVersion[3] = {1, 10, 2};
        Config_t config{QStringLiteral("ABC"), 5, 2, 3, 500, 1, 300, 60, 1};
    };

    UsbGatewayEmulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent = nullptr);
    ~UsbGatewayEmulator() override;

    // Null once unplugged.
    VirtualUsbDevice* UsbDevice() const;
    // "Gateway::" and the USB serial number, as the USB scanner names the link.
    QString ConnectorId() const;
    const Identity_t& Identity() const;
    Mode_e Mode() const;

    // The image an update must deliver, and the version the gateway has after it.
    void ExpectImage(const QByteArray& image);
    void SetVersionAfterUpdate(quint16 wFirmwareVersion, quint8 byRevision);
    void SetRebootTime(int nMilliseconds);

    // Bytes for the host as they are, written as fast as the host takes them.
    void SendRaw(const QByteArray& bytes);
    void SendTransmitterReply(const QByteArray& frame, qint8 chSignalLevel);

    void SetMode(Mode_e mode);
    void SetSilent(bool fSilent);
    // 0: every configuration query is answered.
    void AnswerOnlyQuery(int nQuery);
    // Lines count from 1, the first line of the image restarting the count.
    void NoAckFromLine(int nLine);
    void BadAckAtLine(int nLine, char chCode);
    void CorruptAckAtLine(int nLine);
    void UnplugAtLine(int nLine);
    void StayInBootloader(bool fStay);
    void SendGarbageBeforeNextReply(const QByteArray& garbage);
    void IgnoreBootloaderSwitch(bool fIgnore);
    // Late answer to the probe: after a switch the bootloader starts for this long before it
    // answers what came meanwhile, in order, each line taking the line time (0: none).
    void AnswerProbeLate(int nStartupMs, int nLineMs);
    // Every probe of the bootloader is answered this long after it came, and no earlier than what
    // came before it (0: as soon as its turn comes).
    void AnswerEveryProbeAfter(int nMs);
    void IgnoreApplicationSwitch(bool fIgnore);
    // Reads of this terminal register go unanswered.
    void IgnoreRegister(quint16 wRegister);
    void Unplug();

    QList<HostPacket_t> HostPackets() const;
    QList<HostPacket_t> HostPackets(Kind_e kind) const;
    // Every byte the host sent, whatever its rate.
    QByteArray RawFromHost() const;
    // The accepted packets' bytes one after the other.
    QByteArray AcceptedStream() const;
    quint64 DroppedBytes() const;
    int CrcErrors() const;
    int ConfigQueries() const;
    int Reboots() const;
    // Empty while every line matched the expected image.
    QString Failure() const;
    // Forgets the first wrong line: the next update is checked on its own.
    void ClearFailure();

    // Per acknowledged line: the time from the acknowledgement's last byte leaving here to the
    // host's next line arriving (nanoseconds). Bytes each way.
    QList<qint64> Turnarounds() const;
    // Since the bootloader last started: the time from its last answer to a probe to the first
    // line arriving (nanoseconds); -1 until both happened.
    qint64 ConfirmationToFirstLine() const;
    quint64 BytesFromHost() const;
    quint64 BytesToHost() const;

Q_SIGNALS:
    void Rebooted();

private:
    void OnMasterReadyRead();
    quint32 ExpectedBaudRate() const;
    void ParseApplication();
    void HandleApplication(quint16 wCommand, quint16 wSequence, const QByteArray& payload);
    void ParseTerminal();
    void HandleTerminal(const QByteArray& message);
    void ParseBootloader();
    void AnswerWaitingLines();
    // How long the bootloader takes before it answers the line next in turn.
    int AnswerDelay() const;
    void StartBootloader();
    bool TakeBootloaderLine(QByteArray& line);
    void HandleBootloaderLine(const QByteArray& line);
    void Acknowledge(const QByteArray& ack, bool fLineAck);
    void Reboot();
    void Reply(const QByteArray& bytes);
    void Write(const QByteArray& bytes);
    void FlushPending();
    QByteArray ConfigReply(quint16 wSequence) const;
    QByteArray MetricsReply(quint16 wSequence) const;
    QString RegisterValue(quint16 wRegister, bool& fAnswered) const;
    void Record(Kind_e kind, const QByteArray& bytes, quint16 wCommand = 0, const QByteArray& payload = {});

    VirtualUsbRoot& m_Root;
    Identity_t m_Identity;
    QPointer<VirtualUsbDevice> m_pUsbDevice;
    QSocketNotifier* m_pWriteNotifier = nullptr;
    QByteArray m_Pending;

    Mode_e m_Mode = Mode_e::Application;
    QByteArray m_Stream;
    QList<HostPacket_t> m_HostPackets;
    QByteArray m_RawFromHost;
    quint64 m_qwDropped = 0;
    int m_nCrcErrors = 0;
    int m_nConfigQueries = 0;

    QList<QByteArray> m_ExpectedLines;
    int m_nLine = 0;
    QString m_sFailure;
    quint16 m_wNextFirmwareVersion = 0;
    quint8 m_byNextRevision = 0;
    int m_nRebootTime = 50;
    int m_nReboots = 0;

    bool m_fSilent = false;
    int m_nAnswerOnlyQuery = 0;
    int m_nNoAckFromLine = 0;
    int m_nBadAckLine = 0;
    char m_chBadAckCode = 'E';
    int m_nCorruptAckLine = 0;
    int m_nUnplugLine = 0;
    bool m_fStayInBootloader = false;
    QByteArray m_Garbage;
    bool m_fIgnoreBootloaderSwitch = false;
    bool m_fIgnoreApplicationSwitch = false;
    int m_nStartupTime = 0;
    int m_nLineTime = 0;
    int m_nProbeAnswerTime = 0;
    // Lines received and not yet answered, with when each came (clock nanoseconds), and whether
    // the bootloader is starting or answering.
    struct WaitingLine_t
    {
        QByteArray line;
        qint64 nArrivedAt;
    };
    QList<WaitingLine_t> m_WaitingLines;
    bool m_fBusy = false;
    QList<quint16> m_IgnoredRegisters;

    QElapsedTimer m_Clock;
    qint64 m_nAckSentAt = -1;
    qint64 m_nConfirmedAt = -1;
    qint64 m_nConfirmationToFirstLine = -1;
    QList<qint64> m_Turnarounds;
    quint64 m_qwBytesFromHost = 0;
    quint64 m_qwBytesToHost = 0;
};

} // namespace VRN::Test
