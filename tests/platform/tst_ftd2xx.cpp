/*
 * Checks the FT_* serial-device calls against virtual USB devices: each test plugs
 * VirtualUsbDevice instances into a VirtualUsbRoot, opens them by serial number through
 * OpenDevice, and reads the results back from the device side through its master, its termios
 * settings and its counters. init builds a fresh root before every test and cleanup drops it, so
 * devices from one test never appear in the next. ListDevices wraps the two-step count-then-fill
 * listing, SetUpLink applies the usual timeouts, 8N1 and no flow control, and ReadAll trims a read
 * to what arrived. The later tests cover event notification through WinEvent and
 * QWinEventNotifier, unplugging, closing under a blocked reader and concurrent use from several
 * threads.
 */
#include "platform/ftd2xx/Ftd2xx.h"
#include "platform/winevent/QWinEventNotifier.h"
#include "platform/winevent/WinApi.h"
#include "platform/winevent/WinEvent.h"
#include "tests/support/VirtualUsbDevice.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using VRN::Test::PtyTermios;
using VRN::Test::VirtualUsbDevice;
using VRN::Test::VirtualUsbRoot;

namespace
{

// Read and write timeout for SetUpLink, in milliseconds as FT_SetTimeouts takes them; kept short
// so reads and writes that cannot complete return quickly.
constexpr uint32_t s_dwLinkTimeout = 25;

// An FT handle that is closed when the test ends, however it ends.
struct OpenDevice
{
    // handle is declared before status, so its nullptr default is in place before FT_OpenEx writes
    // through &handle; reversing the two members would overwrite the opened handle. The destructor
    // closes only when status is FT_OK, so a refused open is never closed.
    explicit OpenDevice(const QByteArray& serialNumber)
        : status(FT_OpenEx(serialNumber.constData(), FT_OPEN_BY_SERIAL_NUMBER, &handle))
    {
    }
    ~OpenDevice()
    {
        if (status == FT_OK)
        {
            FT_Close(handle);
        }
    }
    // Closes immediately and marks the object not opened so the destructor does not close a second
    // time; FT_Close's own result is returned for the test to check.
    FT_STATUS Close()
    {
        const FT_STATUS closeStatus = FT_Close(handle);
        status = FT_DEVICE_NOT_OPENED;
        return closeStatus;
    }

    FT_HANDLE handle = nullptr;
    FT_STATUS status;
};

// The list is created to learn the count, then filled; any failure yields an empty vector. The
// dwCount > 0 guard skips the fill when nothing is plugged, and the resize follows the count the
// fill reports, e.g. 3 counted and 2 filled leave 2 nodes.
std::vector<FT_DEVICE_LIST_INFO_NODE> ListDevices()
{
    uint32_t dwCount = 0;
    if (FT_CreateDeviceInfoList(&dwCount) != FT_OK)
    {
        return {};
    }
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(dwCount);
    if (dwCount > 0 && FT_GetDeviceInfoList(nodes.data(), &dwCount) != FT_OK)
    {
        return {};
    }
    nodes.resize(dwCount);
    return nodes;
}

// Text up to the first NUL, but never past N bytes, so an unterminated field yields all N bytes
// instead of reading beyond it.
template <size_t N>
QByteArray FieldText(const char (&field)[N])
{
    return QByteArray(field, static_cast<qsizetype>(strnlen(field, N)));
}

template <size_t N>
bool IsTerminated(const char (&field)[N])
{
    return strnlen(field, N) < N;
}

QByteArray EveryByteValue()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
    {
        bytes.append(static_cast<char>(i));
    }
    return bytes;
}

// The buffer is sized to dwCount and cut to what FT_Read reports: asking for 64 when 5 arrive
// gives 5 bytes. The status goes out separately so callers can check both.
QByteArray ReadAll(FT_HANDLE handle, uint32_t dwCount, FT_STATUS& status)
{
    QByteArray bytes(static_cast<qsizetype>(dwCount), '\0');
    uint32_t dwRead = 0;
    status = FT_Read(handle, bytes.data(), dwCount, &dwRead);
    bytes.truncate(dwRead);
    return bytes;
}

bool SetUpLink(FT_HANDLE handle, uint32_t dwBaudRate)
{
    // The && chain stops at the first call that fails, so a true result means every setting was
    // applied.
    return FT_SetTimeouts(handle, s_dwLinkTimeout, s_dwLinkTimeout) == FT_OK &&
           FT_SetFlowControl(handle, FT_FLOW_NONE, 0, 0) == FT_OK && FT_SetBaudRate(handle, dwBaudRate) == FT_OK &&
           FT_SetDataCharacteristics(handle, FT_BITS_8, FT_STOP_BITS_1, FT_PARITY_NONE) == FT_OK;
}

} // namespace

class Ftd2xxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new root per test keeps the device list and port numbers independent of the tests that ran
    // before.
    void init()
    {
        m_pRoot = std::make_unique<VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
    }

    void cleanup() { m_pRoot.reset(); }

    void ListsFtdiDevicesOnlyWithTheirStrings()
    {
        VirtualUsbDevice recorder(*m_pRoot, {"VRN Recorder", "RC000101"});
        VirtualUsbDevice other(*m_pRoot, {"CP2102 USB to UART", "0001", 0x10C4, 0xEA60});
        VirtualUsbDevice gateway(*m_pRoot, {"ZARN Gateway", "GW42", VirtualUsbDevice::s_wFtdiVendorId, 0x6015});
        VirtualUsbDevice anonymous(*m_pRoot, {"FT232R USB UART", ""});
        QVERIFY(recorder.IsPlugged() && other.IsPlugged() && gateway.IsPlugged() && anonymous.IsPlugged());

        // Four devices are plugged, but only three are listed: the one with the other vendor's ids
        // is left out, and the rest keep plug order.
        const std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = ListDevices();
        QCOMPARE(nodes.size(), size_t(3));
        QCOMPARE(FieldText(nodes[0].Description), QByteArray("VRN Recorder"));
        QCOMPARE(FieldText(nodes[0].SerialNumber), QByteArray("RC000101"));
        // ID holds the vendor id in its high half and the product id in its low half, as the
        // gateway row shows with 0x6015; the recorder uses the configuration's default ids.
        QCOMPARE(nodes[0].ID, 0x04036001u);
        QCOMPARE(FieldText(nodes[1].Description), QByteArray("ZARN Gateway"));
        QCOMPARE(FieldText(nodes[1].SerialNumber), QByteArray("GW42"));
        QCOMPARE(nodes[1].ID, 0x04036015u);
        QCOMPARE(FieldText(nodes[2].Description), QByteArray("FT232R USB UART"));
        QCOMPARE(FieldText(nodes[2].SerialNumber), QByteArray());
        for (const FT_DEVICE_LIST_INFO_NODE& node : nodes)
        {
            // None of the devices is open, so every flag is clear and no handle is reported.
            QCOMPARE(node.Flags, 0u);
            QCOMPARE(node.ftHandle, FT_HANDLE(nullptr));
        }
    }

    // The description field keeps at most 63 bytes and the serial number at most 15, each followed
    // by a terminating NUL.
    void LongStringsAreCutToTheirFields_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<QByteArray>("keptDescription");
        QTest::addColumn<QByteArray>("keptSerialNumber");
        const QString sLong = QString(70, QLatin1Char('D'));
        QTest::newRow("ascii") << sLong << QStringLiteral("S123456789ABCDEFGH") << QByteArray(63, 'D')
                               << QByteArray("S123456789ABCDE");
        // The two bytes of "é" would straddle the last kept byte: the character goes whole.
        QTest::newRow("utf8 at the boundary") << QString(62, QLatin1Char('d')) + QStringLiteral("\u00e9tail")
                                              << QStringLiteral("SN") << QByteArray(62, 'd') << QByteArray("SN");
        // 61 'd' plus the two bytes of "é" make exactly 63, so the whole character fits.
        QTest::newRow("utf8 fits") << QString(61, QLatin1Char('d')) + QStringLiteral("\u00e9")
                                   << QStringLiteral("SN")
                                   << QByteArray(61, 'd') + QStringLiteral("\u00e9").toUtf8() << QByteArray("SN");
    }

    void LongStringsAreCutToTheirFields()
    {
        QFETCH(QString, description);
        QFETCH(QString, serialNumber);
        QFETCH(QByteArray, keptDescription);
        QFETCH(QByteArray, keptSerialNumber);
        VirtualUsbDevice device(*m_pRoot, {description, serialNumber});
        const std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = ListDevices();
        QCOMPARE(nodes.size(), size_t(1));
        QVERIFY(IsTerminated(nodes[0].Description));
        QVERIFY(IsTerminated(nodes[0].SerialNumber));
        QCOMPARE(FieldText(nodes[0].Description), keptDescription);
        QCOMPARE(FieldText(nodes[0].SerialNumber), keptSerialNumber);
        // The serial number as listed is the one that opens the device.
        OpenDevice open(keptSerialNumber);
        QCOMPARE(open.status, FT_OK);
    }

    // The caller's capacity goes in through dwCount: with room for one node only the first is
    // written, and the second keeps its 0xAB fill, showing nothing is written past the capacity.
    void DeviceListIsCopiedUpToTheCapacityGiven()
    {
        VirtualUsbDevice first(*m_pRoot, {"First", "A1"});
        VirtualUsbDevice second(*m_pRoot, {"Second", "A2"});
        uint32_t dwCount = 0;
        QCOMPARE(FT_CreateDeviceInfoList(&dwCount), FT_OK);
        QCOMPARE(dwCount, 2u);
        FT_DEVICE_LIST_INFO_NODE nodes[2];
        std::memset(nodes, 0xAB, sizeof(nodes));
        dwCount = 1;
        QCOMPARE(FT_GetDeviceInfoList(nodes, &dwCount), FT_OK);
        QCOMPARE(dwCount, 1u);
        QCOMPARE(FieldText(nodes[0].SerialNumber), QByteArray("A1"));
        QCOMPARE(static_cast<uint8_t>(nodes[1].SerialNumber[0]), uint8_t(0xAB));
    }

    void OpenedFlagAndHandleFollowTheOpenHandle()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = ListDevices();
        QCOMPARE(nodes.size(), size_t(1));
        // While the handle is open the node is flagged as opened and reports that very handle;
        // after Close both go back to zero.
        QCOMPARE(nodes[0].Flags & FT_FLAGS_OPENED, FT_FLAGS_OPENED);
        QCOMPARE(nodes[0].ftHandle, open.handle);

        QCOMPARE(open.Close(), FT_OK);
        nodes = ListDevices();
        QCOMPARE(nodes.size(), size_t(1));
        QCOMPARE(nodes[0].Flags, 0u);
        QCOMPARE(nodes[0].ftHandle, FT_HANDLE(nullptr));
    }

    // sleep holds the device node as its standard input, so the device is open in another process:
    // it is flagged as opened with no handle, since the handle is not ours, and our open is
    // refused. Once the holder exits the flag clears and the open succeeds.
    void DeviceHeldByAnotherProcessIsFlaggedAndNotOpened()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        QProcess holder;
        holder.setStandardInputFile(device.NodePath());
        holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());

        const std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = ListDevices();
        QCOMPARE(nodes.size(), size_t(1));
        QCOMPARE(nodes[0].Flags & FT_FLAGS_OPENED, FT_FLAGS_OPENED);
        QCOMPARE(nodes[0].ftHandle, FT_HANDLE(nullptr));
        OpenDevice refused("RC1");
        QCOMPARE(refused.status, FT_DEVICE_NOT_OPENED);

        holder.kill();
        QVERIFY(holder.waitForFinished());
        QCOMPARE(ListDevices().at(0).Flags, 0u);
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
    }

    // Serial numbers must match whole and with the same case; the other vendor's device is plugged
    // but its serial is still not found.
    void OpenBySerialNumber_data()
    {
        QTest::addColumn<QByteArray>("serialNumber");
        QTest::addColumn<FT_STATUS>("expected");
        QTest::newRow("ftdi device") << QByteArray("RC000101") << FT_OK;
        QTest::newRow("unknown") << QByteArray("RC000999") << FT_DEVICE_NOT_FOUND;
        QTest::newRow("prefix only") << QByteArray("RC0001") << FT_DEVICE_NOT_FOUND;
        QTest::newRow("other case") << QByteArray("rc000101") << FT_DEVICE_NOT_FOUND;
        QTest::newRow("other vendor") << QByteArray("CP0001") << FT_DEVICE_NOT_FOUND;
    }

    void OpenBySerialNumber()
    {
        QFETCH(QByteArray, serialNumber);
        QFETCH(FT_STATUS, expected);
        VirtualUsbDevice recorder(*m_pRoot, {"VRN Recorder", "RC000101"});
        VirtualUsbDevice other(*m_pRoot, {"CP2102 USB to UART", "CP0001", 0x10C4, 0xEA60});
        OpenDevice open(serialNumber);
        QCOMPARE(open.status, expected);
    }

    void SecondOpenIsRefusedUntilTheFirstCloses()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice first("RC1");
        QCOMPARE(first.status, FT_OK);
        OpenDevice second("RC1");
        QCOMPARE(second.status, FT_DEVICE_NOT_OPENED);
        QCOMPARE(first.Close(), FT_OK);
        OpenDevice third("RC1");
        QCOMPARE(third.status, FT_OK);
        // A device opened again gets a new handle value rather than the one just closed.
        QVERIFY(third.handle != first.handle);

        FT_HANDLE handle = nullptr;
        // Any open flag other than FT_OPEN_BY_SERIAL_NUMBER, or a null serial number, is refused
        // before any device is searched.
        QCOMPARE(FT_OpenEx("RC1", 2, &handle), FT_INVALID_PARAMETER);
        QCOMPARE(FT_OpenEx(nullptr, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_INVALID_PARAMETER);
    }

    // Once closed, every call on the handle reports FT_INVALID_HANDLE, a second close included,
    // and so does a null handle.
    void ClosedAndUnknownHandlesAreInvalid()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        const FT_HANDLE handle = open.handle;
        QCOMPARE(open.Close(), FT_OK);
        uint32_t dwCount = 0;
        char byte = 0;
        QCOMPARE(FT_Close(handle), FT_INVALID_HANDLE);
        QCOMPARE(FT_GetQueueStatus(handle, &dwCount), FT_INVALID_HANDLE);
        QCOMPARE(FT_Read(handle, &byte, 1, &dwCount), FT_INVALID_HANDLE);
        QCOMPARE(FT_Write(handle, &byte, 1, &dwCount), FT_INVALID_HANDLE);
        QCOMPARE(FT_SetBaudRate(nullptr, 115200), FT_INVALID_HANDLE);
    }

    void LineSettingsReachTheTty_data()
    {
        QTest::addColumn<uint32_t>("baudRate");
        QTest::newRow("38400") << 38400u;
        QTest::newRow("115200") << 115200u;
        QTest::newRow("921600") << 921600u;
        // A rate with no termios B-constant must still reach the tty exactly.
        QTest::newRow("250000, no B constant") << 250000u;
    }

    void LineSettingsReachTheTty()
    {
        QFETCH(uint32_t, baudRate);
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        // Another program left the line at 7E2 with both kinds of flow control.
        QVERIFY(PtyTermios::Write(device.Master()->Fd(), {1200, 7, true, 2, true, true}));

        // SetUpLink must overwrite every setting the line was left with: rate, data bits, parity,
        // stop bits and both kinds of flow control.
        QVERIFY(SetUpLink(open.handle, baudRate));
        PtyTermios::Settings_t settings;
        QVERIFY(device.Termios(settings));
        QCOMPARE(settings.dwBaudRate, baudRate);
        QCOMPARE(settings.iDataBits, 8);
        QCOMPARE(settings.fParity, false);
        QCOMPARE(settings.iStopBits, 1);
        QCOMPARE(settings.fHardwareFlowControl, false);
        QCOMPARE(settings.fSoftwareFlowControl, false);
    }

    void BaudRateChangesOnTheOpenLink()
    {
        VirtualUsbDevice device(*m_pRoot, {"ZARN Gateway", "GW1"});
        OpenDevice open("GW1");
        QCOMPARE(open.status, FT_OK);
        QVERIFY(SetUpLink(open.handle, 115200));
        uint32_t dwCount = 0;
        QCOMPARE(FT_Write(open.handle, "app", 3, &dwCount), FT_OK);
        QVERIFY(device.Master()->write("ack") == 3);
        // Waiting until the 3 bytes are queued makes the rate change happen with input pending.
        QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwCount) == FT_OK ? dwCount : 0u, 3u);

        QCOMPARE(FT_SetBaudRate(open.handle, 38400), FT_OK);
        PtyTermios::Settings_t settings;
        QVERIFY(device.Termios(settings));
        QCOMPARE(settings.dwBaudRate, 38400u);
        // Neither direction lost what was under way when the rate changed.
        FT_STATUS status = FT_OTHER_ERROR;
        QCOMPARE(ReadAll(open.handle, 3, status), QByteArray("ack"));
        QCOMPARE(FT_Write(open.handle, "boot", 4, &dwCount), FT_OK);
        QTRY_COMPARE(device.Master()->bytesAvailable(), qint64(7));
        // "app", written before the change, and "boot", written after it, reach the device in
        // order and whole.
        QCOMPARE(device.Master()->readAll(), QByteArray("appboot"));
    }

    // Each row changes one part of 8N1; the values are passed raw so the call sees exactly these
    // numbers.
    void UnsupportedLineSettingsAreRefused_data()
    {
        QTest::addColumn<int>("wordLength");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("parity");
        QTest::newRow("7 bits") << 7 << 0 << 0;
        QTest::newRow("2 stop bits") << 8 << 2 << 0;
        QTest::newRow("even parity") << 8 << 0 << 2;
    }

    void UnsupportedLineSettingsAreRefused()
    {
        QFETCH(int, wordLength);
        QFETCH(int, stopBits);
        QFETCH(int, parity);
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QCOMPARE(FT_SetDataCharacteristics(open.handle, static_cast<uint8_t>(wordLength),
                                           static_cast<uint8_t>(stopBits), static_cast<uint8_t>(parity)),
                 FT_NOT_SUPPORTED);
        PtyTermios::Settings_t settings;
        QVERIFY(device.Termios(settings));
        // A refused setting leaves the tty at the 8N1 it had after the open.
        QCOMPARE(settings.iDataBits, 8);
        QCOMPARE(settings.iStopBits, 1);
        QCOMPARE(settings.fParity, false);
        QCOMPARE(FT_SetBaudRate(open.handle, 0), FT_INVALID_BAUD_RATE);
        QCOMPARE(FT_SetFlowControl(open.handle, 0x0100, 0, 0), FT_NOT_SUPPORTED);
    }

    void EveryByteValuePassesUnchangedBothWays()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QVERIFY(SetUpLink(open.handle, 115200));
        const QByteArray bytes = EveryByteValue();

        uint32_t dwWritten = 0;
        QCOMPARE(FT_Write(open.handle, bytes.constData(), static_cast<uint32_t>(bytes.size()), &dwWritten), FT_OK);
        QCOMPARE(dwWritten, 256u);
        QTRY_COMPARE(device.Master()->bytesAvailable(), qint64(256));
        QCOMPARE(device.Master()->readAll(), bytes);

        QCOMPARE(device.Master()->write(bytes), qint64(256));
        uint32_t dwWaiting = 0;
        // The read waits until all 256 bytes are queued, and afterwards the queue must be empty,
        // so nothing is held back or doubled.
        QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwWaiting) == FT_OK ? dwWaiting : 0u, 256u);
        FT_STATUS status = FT_OTHER_ERROR;
        QCOMPARE(ReadAll(open.handle, dwWaiting, status), bytes);
        QCOMPARE(status, FT_OK);
        QCOMPARE(FT_GetQueueStatus(open.handle, &dwWaiting), FT_OK);
        QCOMPARE(dwWaiting, 0u);
    }

    // Asking for 64 bytes when 5 arrived returns those 5 once the timeout runs out, with FT_OK
    // rather than an error.
    void ReadOfMoreThanArrivesEndsAtTheTimeoutWithWhatCame()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QVERIFY(SetUpLink(open.handle, 115200));
        QCOMPARE(device.Master()->write("12345"), qint64(5));
        uint32_t dwWaiting = 0;
        QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwWaiting) == FT_OK ? dwWaiting : 0u, 5u);
        FT_STATUS status = FT_OTHER_ERROR;
        QCOMPARE(ReadAll(open.handle, 64, status), QByteArray("12345"));
        QCOMPARE(status, FT_OK);
    }

    // "stale" is written before the open and must not be queued: only the 3 bytes written after it
    // are.
    void BytesFromBeforeTheOpenAreDropped()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        QCOMPARE(device.Master()->write("stale"), qint64(5));
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QCOMPARE(device.Master()->write("new"), qint64(3));
        uint32_t dwWaiting = 0;
        QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwWaiting) == FT_OK ? dwWaiting : 0u, 3u);
    }

    void ReceiveEventIsSetForEachArrival()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QVERIFY(SetUpLink(open.handle, 115200));
        // An auto-reset event created already signalled, which is why the first activation comes
        // with nothing to read.
        HANDLE hEvent = CreateEventW(nullptr, false, true, nullptr);
        const VRN::WinEvent::Ptr_t pEvent = VRN::WinEvent::FromHandle(hEvent);
        QCOMPARE(FT_SetEventNotification(open.handle, FT_EVENT_RXCHAR, hEvent), FT_OK);
        QWinEventNotifier notifier(hEvent);
        QSignalSpy spy(&notifier, &QWinEventNotifier::activated);

        // The event starts signalled: one activation with nothing to read.
        QVERIFY(spy.wait());
        uint32_t dwWaiting = 0;
        QCOMPARE(FT_GetQueueStatus(open.handle, &dwWaiting), FT_OK);
        QCOMPARE(dwWaiting, 0u);

        // Each chunk must raise at least one new activation and be read whole before the next
        // chunk is written.
        for (const QByteArray& chunk : {QByteArray("first"), QByteArray("second")})
        {
            const int nBefore = spy.count();
            QCOMPARE(device.Master()->write(chunk), qint64(chunk.size()));
            QTRY_VERIFY(spy.count() > nBefore);
            QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwWaiting) == FT_OK ? dwWaiting : 0u,
                         uint32_t(chunk.size()));
            FT_STATUS status = FT_OTHER_ERROR;
            QCOMPARE(ReadAll(open.handle, dwWaiting, status), chunk);
        }

        // Unread bytes do not keep the event set: one arrival, one activation.
        const int nBefore = spy.count();
        QCOMPARE(device.Master()->write("x"), qint64(1));
        QTRY_VERIFY(spy.count() > nBefore);
        // Pending events are run so any queued activation is handled before the event's state is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(!pEvent->IsSignalled());

        // An event mask with a bit beyond FT_EVENT_RXCHAR is refused.
        QCOMPARE(FT_SetEventNotification(open.handle, FT_EVENT_RXCHAR | 2, hEvent), FT_NOT_SUPPORTED);
        QCOMPARE(open.Close(), FT_OK);
        QVERIFY(CloseHandle(hEvent));
    }

    void NotificationNeedsALiveEvent()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        HANDLE hEvent = CreateEventW(nullptr, false, true, nullptr);
        QVERIFY(CloseHandle(hEvent));
        // An event handle that has already been closed is refused, while a zero mask with a null
        // event is accepted.
        QCOMPARE(FT_SetEventNotification(open.handle, FT_EVENT_RXCHAR, hEvent), FT_INVALID_PARAMETER);
        QCOMPARE(FT_SetEventNotification(open.handle, 0, nullptr), FT_OK);
    }

    // With the device side not reading, a 1 MiB write ends at the timeout with FT_OK and a partial
    // count, and a further write moves 0 bytes. Once reading resumes exactly the counted bytes
    // arrive and writes go through again.
    void WriteToAPeerThatStopsReadingTimesOutWithThePartialCount()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QVERIFY(SetUpLink(open.handle, 115200));
        device.Master()->SetReading(false);

        const QByteArray data(1 << 20, 'w');
        uint32_t dwWritten = 0;
        QCOMPARE(FT_Write(open.handle, data.constData(), static_cast<uint32_t>(data.size()), &dwWritten), FT_OK);
        QVERIFY(dwWritten > 0);
        QVERIFY(dwWritten < static_cast<uint32_t>(data.size()));
        uint32_t dwMore = 1;
        QCOMPARE(FT_Write(open.handle, data.constData(), 64, &dwMore), FT_OK);
        QCOMPARE(dwMore, 0u);

        device.Master()->SetReading(true);
        QTRY_COMPARE(device.Master()->bytesAvailable(), qint64(dwWritten));
        QCOMPARE(FT_Write(open.handle, data.constData(), 64, &dwMore), FT_OK);
        QCOMPARE(dwMore, 64u);
    }

    void UnplugFailsTheLinkAndRemovesTheDevice()
    {
        VirtualUsbDevice staying(*m_pRoot, {"VRN Recorder", "RC1"});
        VirtualUsbDevice leaving(*m_pRoot, {"ZARN Gateway", "GW1"});
        OpenDevice open("GW1");
        QCOMPARE(open.status, FT_OK);
        QVERIFY(SetUpLink(open.handle, 115200));
        HANDLE hEvent = CreateEventW(nullptr, false, true, nullptr);
        QCOMPARE(FT_SetEventNotification(open.handle, FT_EVENT_RXCHAR, hEvent), FT_OK);
        uint32_t dwRx = 0;
        uint32_t dwTx = 0;
        uint32_t dwEvents = 0;
        QCOMPARE(FT_GetStatus(open.handle, &dwRx, &dwTx, &dwEvents), FT_OK);
        QCOMPARE(ListDevices().size(), size_t(2));

        leaving.Unplug();
        // After the unplug every call on the still-open handle fails, the listing loses the device
        // and it cannot be opened again, yet Close still succeeds and releases the handle.
        QVERIFY(FT_GetStatus(open.handle, &dwRx, &dwTx, &dwEvents) != FT_OK);
        QVERIFY(FT_GetQueueStatus(open.handle, &dwRx) != FT_OK);
        char byte = 0;
        uint32_t dwCount = 0;
        QVERIFY(FT_Read(open.handle, &byte, 1, &dwCount) != FT_OK);
        QVERIFY(FT_Write(open.handle, "x", 1, &dwCount) != FT_OK);
        const std::vector<FT_DEVICE_LIST_INFO_NODE> nodes = ListDevices();
        QCOMPARE(nodes.size(), size_t(1));
        QCOMPARE(FieldText(nodes[0].SerialNumber), QByteArray("RC1"));
        FT_HANDLE reopened = nullptr;
        QCOMPARE(FT_OpenEx("GW1", FT_OPEN_BY_SERIAL_NUMBER, &reopened), FT_DEVICE_NOT_FOUND);
        QCOMPARE(open.Close(), FT_OK);
        QVERIFY(CloseHandle(hEvent));
    }

    void LatencyTimerIsWrittenWhereTheDriverOffersIt()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        // RC2 is configured with false in its last field and, as the test expects, opens normally
        // but refuses the latency timer.
        VirtualUsbDevice without(*m_pRoot, {"VRN Recorder", "RC2", VirtualUsbDevice::s_wFtdiVendorId,
                                            VirtualUsbDevice::s_wFt232rProductId, false});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        QCOMPARE(FT_SetLatencyTimer(open.handle, 1), FT_OK);
        QCOMPARE(device.LatencyTimer(), 1);
        QCOMPARE(FT_SetLatencyTimer(open.handle, 2), FT_OK);
        QCOMPARE(device.LatencyTimer(), 2);

        OpenDevice refused("RC2");
        QCOMPARE(refused.status, FT_OK);
        QVERIFY(FT_SetLatencyTimer(refused.handle, 1) != FT_OK);
    }

    void PortNumberTransferSizesAndCycle()
    {
        VirtualUsbDevice first(*m_pRoot, {"VRN Recorder", "RC1"});
        VirtualUsbDevice second(*m_pRoot, {"VRN Recorder", "RC2"});
        OpenDevice open("RC2");
        QCOMPARE(open.status, FT_OK);
        int32_t lPort = -1;
        // The port number reported is the one of the device opened, not of the first device
        // plugged.
        QCOMPARE(FT_GetComPortNumber(open.handle, &lPort), FT_OK);
        QCOMPARE(lPort, second.PortNumber());

        QCOMPARE(FT_SetUSBParameters(open.handle, 4096, 4096), FT_OK);
        // A transfer size of 100 is refused while 4096 is accepted.
        QCOMPARE(FT_SetUSBParameters(open.handle, 100, 4096), FT_INVALID_PARAMETER);

        QCOMPARE(FT_CyclePort(open.handle), FT_OK);
        // Cycling reaches only the opened device; the other keeps a count of zero.
        QTRY_COMPARE(second.CycleRequests(), 1);
        QCOMPARE(first.CycleRequests(), 0);
    }

    void CloseReleasesAReaderWaitingWithoutTimeout()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        OpenDevice open("RC1");
        QCOMPARE(open.status, FT_OK);
        // Timeouts of zero, as this test uses them, make the reader below wait until the read is
        // complete or the handle closes.
        QCOMPARE(FT_SetTimeouts(open.handle, 0, 0), FT_OK);
        QCOMPARE(device.Master()->write("abc"), qint64(3));
        uint32_t dwWaiting = 0;
        QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwWaiting) == FT_OK ? dwWaiting : 0u, 3u);
        std::atomic<bool> fReturned{false};
        std::atomic<FT_STATUS> readStatus{FT_OK};
        std::atomic<uint32_t> dwRead{0};
        std::thread reader([&] {
            char buffer[16];
            uint32_t dwCount = 0;
            readStatus = FT_Read(open.handle, buffer, sizeof(buffer), &dwCount);
            dwRead = dwCount;
            fReturned = true;
        });
        // Once the bytes are gone the reader is inside FT_Read, waiting for 13 more.
        QTRY_COMPARE(FT_GetQueueStatus(open.handle, &dwWaiting) == FT_OK ? dwWaiting : 3u, 0u);
        QCOMPARE(open.Close(), FT_OK);
        QTRY_VERIFY(fReturned.load());
        reader.join();
        // Closing wakes the blocked reader with FT_IO_ERROR, and the 3 bytes it had already taken
        // are still reported.
        QCOMPARE(readStatus.load(), FT_IO_ERROR);
        QCOMPARE(dwRead.load(), 3u);
    }

    // Three devices each get 200000 bytes of their own letter from their own thread, while another
    // thread keeps listing devices until every writer is done; each device must receive exactly
    // its own letter and count.
    void HandlesOnSeveralThreadsCarryTheirOwnBytes()
    {
        constexpr int s_nDevices = 3;
        constexpr qsizetype s_nBytes = 200000;
        std::vector<std::unique_ptr<VirtualUsbDevice>> devices;
        std::vector<std::unique_ptr<OpenDevice>> handles;
        for (int i = 0; i < s_nDevices; ++i)
        {
            const QString sSerial = QStringLiteral("T%1").arg(i);
            devices.push_back(std::make_unique<VirtualUsbDevice>(*m_pRoot, VirtualUsbDevice::Config_t{"Dev", sSerial}));
            handles.push_back(std::make_unique<OpenDevice>(sSerial.toLatin1()));
            QCOMPARE(handles.back()->status, FT_OK);
            QVERIFY(SetUpLink(handles.back()->handle, 115200));
        }
        std::atomic<int> nWritersDone{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < s_nDevices; ++i)
        {
            threads.emplace_back([&, i] {
                const QByteArray data(s_nBytes, static_cast<char>('a' + i));
                uint32_t dwOffset = 0;
                // FT_Write may move only part of what is asked, so the loop resumes from the
                // offset reached.
                while (dwOffset < data.size())
                {
                    uint32_t dwWritten = 0;
                    if (FT_Write(handles[i]->handle, data.constData() + dwOffset,
                                 static_cast<uint32_t>(data.size()) - dwOffset, &dwWritten) != FT_OK)
                    {
                        // On failure the thread stops but still counts itself done, so the listing
                        // thread can end.
                        break;
                    }
                    dwOffset += dwWritten;
                }
                ++nWritersDone;
            });
        }
        threads.emplace_back([&] {
            while (nWritersDone < s_nDevices)
            {
                ListDevices();
            }
        });
        for (int i = 0; i < s_nDevices; ++i)
        {
            QTRY_COMPARE(devices[i]->Master()->bytesAvailable(), qint64(s_nBytes));
            QCOMPARE(devices[i]->Master()->readAll(), QByteArray(s_nBytes, static_cast<char>('a' + i)));
        }
        // The threads are joined only after all data has been checked, so the listing thread runs
        // for the whole transfer.
        for (std::thread& thread : threads)
        {
            thread.join();
        }
    }

    // A device of another vendor is absent from the FT listing, but its node still opens as an
    // ordinary serial port and the rate set there reaches the tty.
    void OtherVendorPortOpensAsAnOrdinarySerialPort()
    {
        VirtualUsbDevice device(*m_pRoot, {"CP2102 USB to UART", "CP1", 0x10C4, 0xEA60});
        QSerialPort port;
        port.setPortName(device.NodePath());
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QCOMPARE(port.write("hello"), qint64(5));
        QVERIFY(port.waitForBytesWritten(1000));
        QTRY_COMPARE(device.Master()->bytesAvailable(), qint64(5));
        QCOMPARE(device.Master()->readAll(), QByteArray("hello"));
        PtyTermios::Settings_t settings;
        QVERIFY(device.Termios(settings));
        QCOMPARE(settings.dwBaudRate, 115200u);
    }

private:
    std::unique_ptr<VirtualUsbRoot> m_pRoot;
};

QTEST_GUILESS_MAIN(Ftd2xxTest)
#include "tst_ftd2xx.moc"
