/*
 * Emulates a USB gateway on a virtual pty device, so that the host's serial code can be driven and
 * checked. Host bytes reach OnMasterReadyRead, where they are logged, dropped unless the line's
 * baud rate fits the mode, and passed to that mode's parser: framed application packets, '$'
 * terminal messages or bootloader lines. Each accepted unit is recorded as a HostPacket_t and
 * answered through Reply and Write, which queue bytes until the pty takes them. Bootloader lines
 * wait with their arrival times and are answered one at a time after set delays. An accepted last
 * image line starts a timed reboot back into application mode.
 */
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include "devices/zarn/GatewayPacketBuilder.h"

#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace VRN::Test
{

namespace
{

using GatewayPacketBuilder = Zarn::GatewayPacketBuilder;
using Metrics_t = Zarn::GatewayDevicePayload::Packet::Payload::Metrics_t;

// Application packets and bootloader lines both begin with this byte, and the parsers
// resynchronise on it.
constexpr char s_chStart = 0x02;
constexpr char s_chLineFeed = 0x0A;
constexpr char s_chCarriageReturn = 0x0D;
// An eight-byte header (start byte, big-endian length, start byte again, sequence, command) plus
// the two-byte CRC at the end, as ParseApplication reads them; the length field counts all of it.
constexpr int s_nApplicationOverhead = 10;
// Nothing the host sends in application mode is longer.
constexpr int s_nMaxApplicationPacket = 1024;
// A terminal message that is still missing its carriage return past this many bytes is thrown
// away.
constexpr int s_nMaxTerminalMessage = 64;

// Command numbers, read from bytes 6 and 7 of an application packet.
constexpr quint16 s_wConfigQuery = 30;
constexpr quint16 s_wConfigSet = 32;
constexpr quint16 s_wMetricsQuery = 56;
constexpr quint16 s_wSetBootloaderMode = 77;
constexpr quint16 s_wSetTerminalMode = 78;

// What the host's probe of the bootloader carries behind the start byte.
const QByteArray s_dummyLine = QByteArrayLiteral("S0030000FC\n");

// What a bootloader line can hold: printable text, ended by a carriage return or line feed.
bool IsTextLine(const QByteArray& line)
{
    // An empty line passes, since all_of holds over no elements.
    return std::all_of(line.cbegin(), line.cend(), [](char ch) {
        return (ch >= 0x20 && ch < 0x7F) || ch == s_chCarriageReturn || ch == s_chLineFeed;
    });
}

// CRC-16/XMODEM, written out here so the emulator does not take the host's own CRC on trust.
quint16 Crc16Xmodem(const QByteArray& bytes)
{
    // Polynomial 0x1021, starting from zero, most significant bit first, with no final XOR: each
    // byte is folded into the high byte and then shifted out bit by bit.
    quint16 wCrc = 0;
    for (const char ch : bytes)
    {
        wCrc ^= static_cast<quint16>(static_cast<quint8>(ch) << 8);
        for (int i = 0; i < 8; ++i)
        {
            wCrc = (wCrc & 0x8000) != 0 ? static_cast<quint16>((wCrc << 1) ^ 0x1021) : static_cast<quint16>(wCrc << 1);
        }
    }
    return wCrc;
}

quint16 Word(const QByteArray& bytes, qsizetype nOffset)
{
    // Reads a big-endian 16-bit value at nOffset; every caller has already checked that both bytes
    // are present.
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + nOffset);
}

QByteArray Ack(char chCode)
{
    // An acknowledgement is the start byte, 'A', the code byte, then "FF" and a line feed;
    // HandleBootloaderLine passes s_chAccepted, 'E' or a code set by a test.
    return QByteArray("\x02"
                      "A") +
           chCode + QByteArray("FF\n");
}

} // namespace

UsbGatewayEmulator::UsbGatewayEmulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent)
    : QObject(pParent)
    , m_Root(root)
    , m_Identity(identity)
{
    // The clock supplies the nanosecond times used for turnarounds, arrival times and the
    // confirmation delay.
    m_Clock.start();
    m_pUsbDevice = new VirtualUsbDevice(m_Root, {m_Identity.sDescription, m_Identity.sUsbSerial}, this);
    connect(m_pUsbDevice->Master(), &QIODevice::readyRead, this, &UsbGatewayEmulator::OnMasterReadyRead);
    // The notifier watches the master fd for writability and stays off until a write leaves bytes
    // behind, so it never fires while there is nothing to send.
    m_pWriteNotifier = new QSocketNotifier(m_pUsbDevice->Master()->Fd(), QSocketNotifier::Write, this);
    m_pWriteNotifier->setEnabled(false);
    connect(m_pWriteNotifier, &QSocketNotifier::activated, this, &UsbGatewayEmulator::FlushPending);
}

UsbGatewayEmulator::~UsbGatewayEmulator()
{
    // Unplug deletes the notifier and drops queued output before the device goes away.
    Unplug();
}

VirtualUsbDevice* UsbGatewayEmulator::UsbDevice() const
{
    // Null once unplugged, which makes the reader return early and FlushPending drop its queue.
    return m_pUsbDevice && m_pUsbDevice->IsPlugged() ? m_pUsbDevice.data() : nullptr;
}

QString UsbGatewayEmulator::ConnectorId() const
{
    // A description "A" and serial "1" give "A::1".
    return m_Identity.sDescription + QStringLiteral("::") + m_Identity.sUsbSerial;
}

const UsbGatewayEmulator::Identity_t& UsbGatewayEmulator::Identity() const
{
    return m_Identity;
}

UsbGatewayEmulator::Mode_e UsbGatewayEmulator::Mode() const
{
    return m_Mode;
}

void UsbGatewayEmulator::ExpectImage(const QByteArray& image)
{
    m_ExpectedLines.clear();
    // Splits the image after each line feed and keeps the feed: "a\nb" gives "a\n" and "b". An
    // empty image gives no lines, which turns off the image checks in HandleBootloaderLine.
    for (qsizetype nStart = 0; nStart < image.size();)
    {
        const qsizetype nLineFeed = image.indexOf(s_chLineFeed, nStart);
        const qsizetype nEnd = nLineFeed < 0 ? image.size() : nLineFeed + 1;
        m_ExpectedLines.append(image.mid(nStart, nEnd - nStart));
        nStart = nEnd;
    }
    // m_nLine counts the image lines handled so far, so zero means the next line expected is the
    // first.
    m_nLine = 0;
}

void UsbGatewayEmulator::SetVersionAfterUpdate(quint16 wFirmwareVersion, quint8 byRevision)
{
    // Reboot applies these values only when the version is nonzero; zero keeps the current
    // version.
    m_wNextFirmwareVersion = wFirmwareVersion;
    m_byNextRevision = byRevision;
}

void UsbGatewayEmulator::SetRebootTime(int nMilliseconds)
{
    m_nRebootTime = nMilliseconds;
}

void UsbGatewayEmulator::SendRaw(const QByteArray& bytes)
{
    // Goes past Reply, so the bytes are sent even when silent and without any pending garbage;
    // SendTransmitterReply does the same.
    Write(bytes);
}

void UsbGatewayEmulator::SendTransmitterReply(const QByteArray& frame, qint8 chSignalLevel)
{
    Write(GatewayPacketBuilder::BuildTransmitterReplyMessagePacket(frame, 0, chSignalLevel));
}

void UsbGatewayEmulator::SetMode(Mode_e mode)
{
    m_Mode = mode;
    // A gateway that changes mode restarts its receiver.
    m_Stream.clear();
    // Queued bootloader lines are dropped too, but m_fBusy and any pending timer are left as they
    // are.
    m_WaitingLines.clear();
    if (mode == Mode_e::Bootloader)
    {
        // Entering the bootloader forgets the previous probe confirmation, so
        // ConfirmationToFirstLine measures from a probe in this session.
        m_nConfirmedAt = -1;
        m_nConfirmationToFirstLine = -1;
    }
}

void UsbGatewayEmulator::SetSilent(bool fSilent)
{
    m_fSilent = fSilent;
}

void UsbGatewayEmulator::AnswerOnlyQuery(int nQuery)
{
    // Zero answers every configuration query; n answers only the nth one, counted from one since
    // construction.
    m_nAnswerOnlyQuery = nQuery;
}

void UsbGatewayEmulator::NoAckFromLine(int nLine)
{
    // This line and every line after it, counted from one, get no acknowledgement.
    m_nNoAckFromLine = nLine;
}

void UsbGatewayEmulator::BadAckAtLine(int nLine, char chCode)
{
    // The setting applies to one line only and clears itself once used; CorruptAckAtLine and
    // UnplugAtLine work the same way.
    m_nBadAckLine = nLine;
    m_chBadAckCode = chCode;
}

void UsbGatewayEmulator::CorruptAckAtLine(int nLine)
{
    m_nCorruptAckLine = nLine;
}

void UsbGatewayEmulator::UnplugAtLine(int nLine)
{
    m_nUnplugLine = nLine;
}

void UsbGatewayEmulator::StayInBootloader(bool fStay)
{
    m_fStayInBootloader = fStay;
}

void UsbGatewayEmulator::SendGarbageBeforeNextReply(const QByteArray& garbage)
{
    // Sent ahead of the next Reply only; Write, SendRaw and a silent Reply leave it in place.
    m_Garbage = garbage;
}

void UsbGatewayEmulator::IgnoreBootloaderSwitch(bool fIgnore)
{
    m_fIgnoreBootloaderSwitch = fIgnore;
}

void UsbGatewayEmulator::AnswerProbeLate(int nStartupMs, int nLineMs)
{
    // Delays in milliseconds: one before the bootloader answers anything after it starts, and one
    // before it answers each line.
    m_nStartupTime = nStartupMs;
    m_nLineTime = nLineMs;
}

void UsbGatewayEmulator::AnswerEveryProbeAfter(int nMs)
{
    // The probe is answered this many milliseconds after it arrived, but never sooner than the
    // line delay.
    m_nProbeAnswerTime = nMs;
}

void UsbGatewayEmulator::IgnoreApplicationSwitch(bool fIgnore)
{
    m_fIgnoreApplicationSwitch = fIgnore;
}

void UsbGatewayEmulator::IgnoreRegister(quint16 wRegister)
{
    // A read of such a register in terminal mode gets no answer.
    m_IgnoredRegisters.append(wRegister);
}

void UsbGatewayEmulator::Unplug()
{
    // With the notifier gone, later Write and FlushPending calls drop their bytes.
    delete m_pWriteNotifier;
    m_pWriteNotifier = nullptr;
    m_Pending.clear();
    if (m_pUsbDevice)
    {
        m_pUsbDevice->Unplug();
    }
}

QList<UsbGatewayEmulator::HostPacket_t> UsbGatewayEmulator::HostPackets() const
{
    return m_HostPackets;
}

QList<UsbGatewayEmulator::HostPacket_t> UsbGatewayEmulator::HostPackets(Kind_e kind) const
{
    QList<HostPacket_t> packets;
    for (const HostPacket_t& packet : m_HostPackets)
    {
        if (packet.kind == kind)
        {
            packets.append(packet);
        }
    }
    return packets;
}

QByteArray UsbGatewayEmulator::RawFromHost() const
{
    return m_RawFromHost;
}

QByteArray UsbGatewayEmulator::AcceptedStream() const
{
    // The accepted packets back to back, unlike RawFromHost, which also holds what was dropped,
    // garbled or ignored.
    QByteArray stream;
    for (const HostPacket_t& packet : m_HostPackets)
    {
        stream.append(packet.bytes);
    }
    return stream;
}

quint64 UsbGatewayEmulator::DroppedBytes() const
{
    return m_qwDropped;
}

int UsbGatewayEmulator::CrcErrors() const
{
    return m_nCrcErrors;
}

int UsbGatewayEmulator::ConfigQueries() const
{
    return m_nConfigQueries;
}

int UsbGatewayEmulator::Reboots() const
{
    return m_nReboots;
}

QString UsbGatewayEmulator::Failure() const
{
    return m_sFailure;
}

void UsbGatewayEmulator::ClearFailure()
{
    m_sFailure.clear();
}

QList<qint64> UsbGatewayEmulator::Turnarounds() const
{
    return m_Turnarounds;
}

qint64 UsbGatewayEmulator::ConfirmationToFirstLine() const
{
    return m_nConfirmationToFirstLine;
}

quint64 UsbGatewayEmulator::BytesFromHost() const
{
    return m_qwBytesFromHost;
}

quint64 UsbGatewayEmulator::BytesToHost() const
{
    return m_qwBytesToHost;
}

void UsbGatewayEmulator::OnMasterReadyRead()
{
    VirtualUsbDevice* pDevice = UsbDevice();
    if (pDevice == nullptr)
    {
        return;
    }
    const QByteArray bytes = pDevice->Master()->readAll();
    // A turnaround is the nanoseconds from the last line acknowledgement to the next bytes read,
    // and it is taken once per acknowledgement.
    if (m_nAckSentAt >= 0)
    {
        m_Turnarounds.append(m_Clock.nsecsElapsed() - m_nAckSentAt);
        m_nAckSentAt = -1;
    }
    m_qwBytesFromHost += static_cast<quint64>(bytes.size());
    // Bytes are counted and kept raw before any filter, so the silent and rebooting phases still
    // show what the host sent.
    m_RawFromHost.append(bytes);
    if (m_fSilent || m_Mode == Mode_e::Rebooting)
    {
        return;
    }
    PtyTermios::Settings_t settings;
    // A chunk read while the pty runs at a rate other than the one the mode expects is counted as
    // dropped and never parsed.
    if (!pDevice->Termios(settings) || settings.dwBaudRate != ExpectedBaudRate())
    {
        m_qwDropped += static_cast<quint64>(bytes.size());
        return;
    }
    // A partial packet or line stays in m_Stream until later reads complete it.
    m_Stream.append(bytes);
    switch (m_Mode)
    {
    case Mode_e::Application:
        ParseApplication();
        break;
    case Mode_e::Terminal:
        ParseTerminal();
        break;
    case Mode_e::Bootloader:
        ParseBootloader();
        break;
    case Mode_e::Rebooting:
        break;
    }
}

quint32 UsbGatewayEmulator::ExpectedBaudRate() const
{
    return m_Mode == Mode_e::Bootloader ? s_dwBootloaderBaudRate : s_dwApplicationBaudRate;
}

void UsbGatewayEmulator::ParseApplication()
{
    // The loop stops as soon as a handled packet changes the mode; by then SetMode has already
    // cleared the stream.
    while (m_Mode == Mode_e::Application)
    {
        const qsizetype nStart = m_Stream.indexOf(s_chStart);
        if (nStart < 0)
        {
            m_Stream.clear();
            return;
        }
        // Bytes before the start byte are discarded without being counted as dropped.
        m_Stream.remove(0, nStart);
        if (m_Stream.size() < 4)
        {
            return;
        }
        const quint16 wLength = Word(m_Stream, 1);
        // A bad length, or no second start byte, means this start byte did not begin a packet, so
        // one byte is skipped and the search starts again. Example: a length of 12 passes and
        // carries two payload bytes at offsets 8 and 9, with the CRC at 10 and 11.
        if (wLength < s_nApplicationOverhead || wLength > s_nMaxApplicationPacket || m_Stream.at(3) != s_chStart)
        {
            m_Stream.remove(0, 1);
            continue;
        }
        if (m_Stream.size() < wLength)
        {
            return;
        }
        const QByteArray packet = m_Stream.left(wLength);
        const quint16 wCrc = Word(packet, wLength - 2);
        // A CRC of 0xFFFF is accepted without a check; any other value must match CRC-16/XMODEM
        // over every byte before it.
        if (wCrc != 0xFFFF && wCrc != Crc16Xmodem(packet.left(wLength - 2)))
        {
            ++m_nCrcErrors;
            m_Stream.remove(0, 1);
            continue;
        }
        m_Stream.remove(0, wLength);
        const quint16 wCommand = Word(packet, 6);
        const QByteArray payload = packet.mid(8, wLength - s_nApplicationOverhead);
        Record(Kind_e::Application, packet, wCommand, payload);
        // The sequence number in bytes 4 and 5 is echoed back in the reply.
        HandleApplication(wCommand, Word(packet, 4), payload);
    }
}

void UsbGatewayEmulator::HandleApplication(quint16 wCommand, quint16 wSequence, const QByteArray& payload)
{
    switch (wCommand)
    {
    case s_wConfigQuery:
        ++m_nConfigQueries;
        // Each query is counted even when left unanswered. Example: with AnswerOnlyQuery(2), the
        // first and third queries get no reply and the second does.
        if (m_nAnswerOnlyQuery == 0 || m_nAnswerOnlyQuery == m_nConfigQueries)
        {
            Reply(ConfigReply(wSequence));
        }
        break;
    case s_wConfigSet:
        // The payload becomes the configuration, and the reply echoes it back.
        m_Identity.config = Config_t(payload);
        Reply(ConfigReply(wSequence));
        break;
    case s_wMetricsQuery:
        Reply(MetricsReply(wSequence));
        break;
    case s_wSetTerminalMode:
        // No reply is sent; the next bytes are parsed as terminal messages.
        SetMode(Mode_e::Terminal);
        break;
    case s_wSetBootloaderMode:
        // When the switch is ignored, the packet is only recorded and the emulator stays in
        // application mode.
        if (!m_fIgnoreBootloaderSwitch)
        {
            SetMode(Mode_e::Bootloader);
            StartBootloader();
        }
        break;
    default:
        // Transmitter messages and the like are only recorded.
        break;
    }
}

void UsbGatewayEmulator::ParseTerminal()
{
    while (m_Mode == Mode_e::Terminal)
    {
        const qsizetype nStart = m_Stream.indexOf('$');
        if (nStart < 0)
        {
            m_Stream.clear();
            return;
        }
        m_Stream.remove(0, nStart);
        const qsizetype nEnd = m_Stream.indexOf(s_chCarriageReturn);
        if (nEnd < 0)
        {
            // A '$' with no carriage return within 64 bytes is given up, so the buffer cannot grow
            // without end.
            if (m_Stream.size() > s_nMaxTerminalMessage)
            {
                m_Stream.clear();
            }
            return;
        }
        // The message keeps its '$' and carriage return, which both patterns in HandleTerminal
        // require.
        const QByteArray message = m_Stream.left(nEnd + 1);
        m_Stream.remove(0, nEnd + 1);
        Record(Kind_e::Terminal, message);
        HandleTerminal(message);
    }
}

void UsbGatewayEmulator::HandleTerminal(const QByteArray& message)
{
    static const QRegularExpression s_Read(QStringLiteral("^\\$RR (\\d+)\\r$"));
    // Only this exact write switches back to application mode; any other write is recorded and
    // ignored.
    static const QRegularExpression s_SetApplication(QStringLiteral("^\\$RW 13,0\\r$"));
    const QString sMessage = QString::fromLatin1(message);
    if (s_SetApplication.match(sMessage).hasMatch())
    {
        if (m_fIgnoreApplicationSwitch)
        {
            return;
        }
        SetMode(Mode_e::Application);
        return;
    }
    const QRegularExpressionMatch read = s_Read.match(sMessage);
    if (!read.hasMatch())
    {
        return;
    }
    // Example: "$RR 3\r" with firmware version 0x0205 is answered with "$REG,3,2\r".
    const quint16 wRegister = static_cast<quint16>(read.captured(1).toUInt());
    bool fAnswered = false;
    const QString sValue = RegisterValue(wRegister, fAnswered);
    // Unknown and ignored registers get no reply at all.
    if (fAnswered)
    {
        Reply(QStringLiteral("$REG,%1,%2\r").arg(wRegister).arg(sValue).toLatin1());
    }
}

QString UsbGatewayEmulator::RegisterValue(quint16 wRegister, bool& fAnswered) const
{
    // Set before the switch so that the ignore list covers known registers; the default case
    // clears it for unknown ones.
    fAnswered = !m_IgnoredRegisters.contains(wRegister);
    switch (wRegister)
    {
    case 2:
        return QString::number(m_Identity.wSerialNumber);
    case 3:
        return QString::number(m_Identity.wFirmwareVersion >> 8);
    case 4:
        return QString::number(m_Identity.wFirmwareVersion & 0xFF);
    case 5:
        return QString::number(m_Identity.byFirmwareRevision);
    case 13:
        return QStringLiteral("1");
    case 14:
    case 15:
    case 16:
        // Registers 14 to 16 map to the three bootloader version bytes, at indexes 0 to 2.
        return QString::number(m_Identity.abBootloaderVersion[wRegister - 14]);
    default:
        fAnswered = false;
        return {};
    }
}

void UsbGatewayEmulator::ParseBootloader()
{
    // Every line read in this chunk gets the same arrival time.
    const qint64 nNow = m_Clock.nsecsElapsed();
    QByteArray line;
    while (m_Mode == Mode_e::Bootloader && TakeBootloaderLine(line))
    {
        // A real line that arrives while an earlier one is still unanswered breaks the
        // one-line-at-a-time exchange; the probe is exempt, and only the first such failure is
        // kept here.
        if (line != s_dummyLine && (m_fBusy || !m_WaitingLines.isEmpty()) && m_sFailure.isEmpty())
        {
            m_sFailure = QStringLiteral("a line came before the bootloader had answered the one ahead of it");
        }
        // Measured once per bootloader session, from the probe acknowledgement to the first real
        // line.
        if (line != s_dummyLine && m_nConfirmedAt >= 0 && m_nConfirmationToFirstLine < 0)
        {
            m_nConfirmationToFirstLine = nNow - m_nConfirmedAt;
        }
        m_WaitingLines.append({line, nNow});
    }
    AnswerWaitingLines();
}

void UsbGatewayEmulator::AnswerWaitingLines()
{
    // Lines with no delay are answered at once inside the loop. The first delayed line sets
    // m_fBusy, which ends the loop until its timer fires and resumes it.
    while (!m_fBusy && !m_WaitingLines.isEmpty() && m_Mode == Mode_e::Bootloader)
    {
        const int nDelay = AnswerDelay();
        if (nDelay <= 0)
        {
            HandleBootloaderLine(m_WaitingLines.takeFirst().line);
            continue;
        }
        m_fBusy = true;
        // The timer answers one line and then re-enters, so the next line gets its own delay. If
        // the mode changes before the timer fires, the line stays unanswered.
        QTimer::singleShot(nDelay, this, [this] {
            m_fBusy = false;
            if (!m_WaitingLines.isEmpty() && m_Mode == Mode_e::Bootloader)
            {
                HandleBootloaderLine(m_WaitingLines.takeFirst().line);
            }
            AnswerWaitingLines();
        });
    }
}

int UsbGatewayEmulator::AnswerDelay() const
{
    const WaitingLine_t& next = m_WaitingLines.first();
    if (next.line != s_dummyLine || m_nProbeAnswerTime <= 0)
    {
        return m_nLineTime;
    }
    constexpr qint64 s_nNanosecondsPerMs = 1000000;
    // This is the time left until the probe is due, in milliseconds. Example: with a probe time of
    // 300 ms, a probe that arrived 100 ms ago and a line time of 0, the answer comes in 200 ms.
    const qint64 nDueIn = (next.nArrivedAt - m_Clock.nsecsElapsed()) / s_nNanosecondsPerMs + m_nProbeAnswerTime;
    return static_cast<int>(std::max<qint64>(m_nLineTime, nDueIn));
}

void UsbGatewayEmulator::StartBootloader()
{
    // Without a startup time, lines are answered as soon as they arrive.
    if (m_nStartupTime <= 0)
    {
        return;
    }
    // Lines that come while it starts wait in the receiver.
    m_fBusy = true;
    QTimer::singleShot(m_nStartupTime, this, [this] {
        m_fBusy = false;
        AnswerWaitingLines();
    });
}

bool UsbGatewayEmulator::TakeBootloaderLine(QByteArray& line)
{
    // Without a start byte nothing in the buffer can become a line, so the whole buffer is
    // cleared.
    const qsizetype nStart = m_Stream.indexOf(s_chStart);
    if (nStart < 0)
    {
        m_Stream.clear();
        return false;
    }
    m_Stream.remove(0, nStart);
    const qsizetype nLineFeed = m_Stream.indexOf(s_chLineFeed);
    if (nLineFeed >= 0)
    {
        // A start byte begins the line anew, as in the bootloader. Bytes that no text line holds
        // were sent at another rate: the rate is judged when a chunk is read, not when it was
        // written, so an application probe may still be read after the switch to the bootloader.
        const qsizetype nLineStart = m_Stream.lastIndexOf(s_chStart, nLineFeed);
        // Example: "\x02ab\x02cd\n" gives the line "cd\n" and counts three dropped bytes.
        const QByteArray candidate = m_Stream.mid(nLineStart + 1, nLineFeed - nLineStart);
        m_qwDropped += static_cast<quint64>(nLineStart);
        m_Stream.remove(0, nLineFeed + 1);
        if (!IsTextLine(candidate))
        {
            // A non-text candidate is dropped along with its start byte, and the next line is
            // tried. Each call consumes a line feed, so the recursion ends.
            m_qwDropped += static_cast<quint64>(candidate.size() + 1);
            return TakeBootloaderLine(line);
        }
        line = candidate;
        return true;
    }
    // The image's last line may end without a line feed: it is known by its content.
    const QByteArray rest = m_Stream.mid(1);
    // The rest is taken only if it equals the next expected image line exactly; a partial last
    // line keeps waiting.
    const bool fLastLine =
        m_nLine < m_ExpectedLines.size() && m_ExpectedLines.at(m_nLine) == rest && !rest.endsWith(s_chLineFeed);
    if (!fLastLine)
    {
        return false;
    }
    line = rest;
    m_Stream.clear();
    return true;
}

void UsbGatewayEmulator::HandleBootloaderLine(const QByteArray& line)
{
    if (line == s_dummyLine)
    {
        // The probe is acknowledged as accepted, but it neither counts as an image line nor starts
        // a turnaround measurement.
        Record(Kind_e::Dummy, s_chStart + line);
        Acknowledge(Ack(s_chAccepted), false);
        m_nConfirmedAt = m_Clock.nsecsElapsed();
        return;
    }
    Record(Kind_e::BootloaderLine, s_chStart + line);
    // A repeat of the image's first line restarts the count, so a host that starts the transfer
    // over is checked again from line one.
    if (!m_ExpectedLines.isEmpty() && line == m_ExpectedLines.first())
    {
        m_nLine = 0;
    }
    const int nLine = ++m_nLine;
    // The unplug fires once: the device goes away, every later reply is suppressed and this line
    // stays unanswered.
    if (m_nUnplugLine == nLine)
    {
        m_nUnplugLine = 0;
        // Not from inside the master's own signal.
        QTimer::singleShot(0, this, &UsbGatewayEmulator::Unplug);
        m_fSilent = true;
        return;
    }
    // This line and all later ones are recorded but go unanswered.
    if (m_nNoAckFromLine > 0 && nLine >= m_nNoAckFromLine)
    {
        return;
    }
    if (m_nCorruptAckLine == nLine)
    {
        m_nCorruptAckLine = 0;
        // A malformed acknowledgement, sent for this one line only.
        Acknowledge(QByteArray("\x02"
                               "A.FX\n"),
                    true);
        return;
    }
    char chCode = s_chAccepted;
    // Without an expected image every line is accepted. Otherwise a line past the end of the
    // image, or one that differs from the image's line at this place, is refused with 'E', and the
    // failure text replaces any earlier one.
    if (!m_ExpectedLines.isEmpty() && (nLine > m_ExpectedLines.size() || m_ExpectedLines.at(nLine - 1) != line))
    {
        m_sFailure = QStringLiteral("line %1 is not the image's").arg(nLine);
        chCode = 'E';
    }
    // A code set by a test overrides even the 'E', for this one line.
    if (m_nBadAckLine == nLine)
    {
        m_nBadAckLine = 0;
        chCode = m_chBadAckCode;
    }
    Acknowledge(Ack(chCode), true);
    // Only an accepted line whose number equals the image's line count ends the update. With no
    // image, nLine is at least one, so no reboot follows.
    const bool fLast = chCode == s_chAccepted && nLine == m_ExpectedLines.size();
    if (fLast && !m_fStayInBootloader)
    {
        Reboot();
    }
}

void UsbGatewayEmulator::Acknowledge(const QByteArray& ack, bool fLineAck)
{
    Reply(ack);
    if (fLineAck)
    {
        m_nAckSentAt = m_Clock.nsecsElapsed();
    }
}

void UsbGatewayEmulator::Reboot()
{
    // While rebooting, host bytes are logged and otherwise ignored.
    SetMode(Mode_e::Rebooting);
    QTimer::singleShot(m_nRebootTime, this, [this] {
        // The new version appears only after the reboot delay.
        if (m_wNextFirmwareVersion != 0)
        {
            m_Identity.wFirmwareVersion = m_wNextFirmwareVersion;
            m_Identity.byFirmwareRevision = m_byNextRevision;
        }
        // The line count is reset so that the next update is checked from its first line.
        m_nLine = 0;
        SetMode(Mode_e::Application);
        ++m_nReboots;
        // Emitted after the mode is back to application, so a slot can talk to the gateway at
        // once.
        Q_EMIT Rebooted();
    });
}

void UsbGatewayEmulator::Reply(const QByteArray& bytes)
{
    if (m_fSilent)
    {
        return;
    }
    // Garbage goes out ahead of one reply only.
    Write(m_Garbage + bytes);
    m_Garbage.clear();
}

void UsbGatewayEmulator::Write(const QByteArray& bytes)
{
    // Bytes are counted when queued, even if an unplug later drops them.
    m_qwBytesToHost += static_cast<quint64>(bytes.size());
    m_Pending.append(bytes);
    FlushPending();
}

void UsbGatewayEmulator::FlushPending()
{
    VirtualUsbDevice* pDevice = UsbDevice();
    if (pDevice == nullptr || m_pWriteNotifier == nullptr)
    {
        m_Pending.clear();
        return;
    }
    // A partial write leaves the rest queued, and a failed write removes nothing.
    const qint64 nWritten = pDevice->Master()->write(m_Pending);
    if (nWritten > 0)
    {
        m_Pending.remove(0, nWritten);
    }
    // The pty holds a few kilobytes: the rest goes once the host has read.
    m_pWriteNotifier->setEnabled(!m_Pending.isEmpty());
}

QByteArray UsbGatewayEmulator::ConfigReply(quint16 wSequence) const
{
    return GatewayPacketBuilder::BuildConfigReplyPacket(&m_Identity.config, wSequence);
}

QByteArray UsbGatewayEmulator::MetricsReply(quint16 wSequence) const
{
    const Metrics_t metrics(m_Identity.byProductId, m_Identity.byHardwareVersion, m_Identity.wFirmwareVersion,
                            m_Identity.wSerialNumber, 0, m_Identity.wVisibleTransmitters);
    return GatewayPacketBuilder::BuildMetricsReplyPacket(&metrics, wSequence);
}

void UsbGatewayEmulator::Record(Kind_e kind, const QByteArray& bytes, quint16 wCommand, const QByteArray& payload)
{
    // The stored baud rate is the one the current mode expects at parse time.
    m_HostPackets.append({kind, bytes, ExpectedBaudRate(), wCommand, payload});
}

} // namespace VRN::Test
