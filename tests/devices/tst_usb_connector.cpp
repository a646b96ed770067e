/*
 * Tests a USB connector against virtual USB devices whose line is a pseudo-terminal, so the test
 * reads the device's termios and master side to see what the connector configured and wrote. A
 * fresh VirtualUsbRoot is made before each test and dropped after it. Each test creates its
 * devices on that root, builds a connector from a serial number and baud rate with MakeConnector,
 * and drives Init or Open, Write, Read, SetBaudRate and Close. Receiver reads on each IncomingData
 * as a client would, and MessageCapture counts the warnings each failing path must log. Devices
 * built with the other vendor and product ids go through a QSerialPort fallback instead of the FT_
 * API.
 */
#include "core/MapAttributeItem.h"
#include "devices/DummyConnector.h"
#include "devices/UsbConnector.h"
#include "platform/FtdiApi.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/VirtualUsbDevice.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

using VRN::UsbConnector;
using VRN::Test::MessageCapture;
using VRN::Test::PtyTermios;
using VRN::Test::VirtualUsbDevice;
using VRN::Test::VirtualUsbRoot;
using Item = VRN::UsbConnector::Attributes::Item;

namespace
{

// Vendor and product ids that the FT_ driver path does not serve; devices built with them exercise
// the serial-port fallback.
constexpr uint16_t s_wOtherVendorId = 0x10C4;
constexpr uint16_t s_wOtherProductId = 0xEA60;

// What the device has received once nSize bytes are there (or what came until the wait gave up).
QByteArray ReceivedByDevice(const VirtualUsbDevice& device, qint64 nSize)
{
    // qWaitFor gives up after its default five seconds; a shortfall only warns, so the caller's
    // comparison shows what did arrive.
    if (!QTest::qWaitFor([&] { return device.Master()->bytesAvailable() >= nSize; }))
    {
        qWarning("The device received fewer bytes than expected");
    }
    // readAll drains the master, so a later call only sees bytes written after this one.
    return device.Master()->readAll();
}

QSharedPointer<UsbConnector> MakeConnector(const QString& sSerialNumber, uint32_t dwBaudRate)
{
    // Id is "Test device::" plus the serial, e.g. "Test device::RC1"; warning checks match it
    // through GetId().
    auto pConnector = QSharedPointer<UsbConnector>::create(QStringLiteral("Test device::") + sSerialNumber);
    // The serial number selects the device and the baud rate sets the line; tests pass a rate of 0
    // to make Open fail.
    pConnector->SetValues({{Item::sSerialNumber, sSerialNumber}, {Item::sBaudRate, dwBaudRate}});
    return pConnector;
}

QByteArray Pattern(int nSize)
{
    QByteArray bytes;
    for (int i = 0; i < nSize; ++i)
    {
        // Byte i is i*7 plus i/256, truncated to a char: i=1 gives 7, i=37 gives 259 which wraps
        // to 3, i=256 gives 1793 which wraps to 1. The i/256 term shifts each 256-byte block, so a
        // block dropped or repeated in transit changes the comparison.
        bytes.append(static_cast<char>(i * 7 + i / 256));
    }
    return bytes;
}

// Reads on every IncomingData, the way a device does, and keeps what came.
struct Receiver
{
    // The spy counts emissions, while the handler, with the connector as its context object, runs
    // in the connector's thread.
    explicit Receiver(UsbConnector& connector) : spy(&connector, &VRN::Connector::IncomingData)
    {
        // The handler captures this Receiver by reference, so the Receiver must live as long as
        // the connector can emit.
        QObject::connect(&connector, &VRN::Connector::IncomingData, &connector, [&, pConnector = &connector] {
            QByteArray bytes;
            // Read is evaluated first, so it still runs after a failure; once false, the flag
            // stays false for the rest of the test.
            fAllReadsSucceeded = pConnector->Read(bytes) && fAllReadsSucceeded;
            received += bytes;
        });
    }

    QSignalSpy spy;
    QByteArray received;
    bool fAllReadsSucceeded = true;
};

// True only for the given rate with 8 data bits, no parity, one stop bit and neither hardware nor
// software flow control, as read back from the device's line.
bool CheckLine(const VirtualUsbDevice& device, uint32_t dwBaudRate)
{
    PtyTermios::Settings_t settings;
    return device.Termios(settings) && settings.dwBaudRate == dwBaudRate && settings.iDataBits == 8 &&
           !settings.fParity && settings.iStopBits == 1 && !settings.fHardwareFlowControl &&
           !settings.fSoftwareFlowControl;
}

} // namespace

class UsbConnectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test gets its own root; devices made in a test hold a reference to it and are
        // destroyed at the test's end, before cleanup drops the root.
        m_pRoot = std::make_unique<VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
    }

    void cleanup() { m_pRoot.reset(); }

    void IdConstructorBuildsTheUsbItems()
    {
        UsbConnector connector(QStringLiteral("VRN Recorder::RC1"));
        QCOMPARE(connector.GetId(), QStringLiteral("VRN Recorder::RC1"));
        QCOMPARE(connector.GetProtocol(), QStringLiteral("usb"));
        const QStringList items = {Item::sSerialNumber, Item::sDescription, Item::sBaudRate, Item::sPort};
        for (const QString& sItem : items)
        {
            QVERIFY2(connector.GetAttributes()->IsProperty(sItem), qPrintable(sItem));
        }
        QCOMPARE(connector.GetAttributes()->GetValueType(Item::sBaudRate),
                 uint32_t(VRN::AttributeItem::UnsignedInteger));
        QVERIFY(!connector.IsConnected());
        QVERIFY(!connector.HasValidHandle());
    }

    void OpenConfiguresTheLink_data()
    {
        QTest::addColumn<uint32_t>("baudRate");
        QTest::newRow("115200") << 115200u;
        QTest::newRow("38400") << 38400u;
        QTest::newRow("921600") << 921600u;
    }

    void OpenConfiguresTheLink()
    {
        QFETCH(uint32_t, baudRate);
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        // The second device, with serial RC2, checks that Init picks the one whose serial matches.
        VirtualUsbDevice other(*m_pRoot, {"VRN Recorder", "RC2"});
        // Another program left the line at 7E2 with flow control on.
        QVERIFY(PtyTermios::Write(device.Master()->Fd(), {1200, 7, true, 2, true, true}));
        const auto pConnector = MakeConnector("RC1", baudRate);
        MessageCapture capture;

        QVERIFY(pConnector->Init());
        QVERIFY(pConnector->IsConnected());
        QVERIFY(pConnector->HasValidHandle());
        QVERIFY(CheckLine(device, baudRate));
        QCOMPARE(device.LatencyTimer(), 1);
        // Init fills the port attribute with the device's port number.
        QCOMPARE(pConnector->GetValue(Item::sPort).toInt(), device.PortNumber());
        QCOMPARE(capture.CountOfType(QtWarningMsg), 0);
    }

    void InitRefusesATreeThatIsNotUsb()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        MessageCapture capture;
        auto pDummy = QSharedPointer<VRN::DummyConnector>::create("RC1");
        // The dummy carries the USB items, so the refusal comes from its type alone, logged with
        // the id RC1.
        pDummy->GetAttributes()->AddProperty(Item::sSerialNumber, VRN::AttributeItem::String, "RC1");
        pDummy->GetAttributes()->AddProperty(Item::sBaudRate, VRN::AttributeItem::UnsignedInteger, 115200);
        UsbConnector wrongType(pDummy);
        QVERIFY(!wrongType.Init());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {UsbConnector::s_sInvalidConnectorType, "RC1"}), 1);

        const auto pNoProtocol = MakeConnector("RC1", 115200);
        // Removing the protocol item makes Init fail with s_sNoConnector, logged with the
        // connector's id.
        QVERIFY(pNoProtocol->GetAttributes()->RemoveItem(VRN::ConnectorAttributes::Item::sProtocol));
        QVERIFY(!pNoProtocol->Init());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {UsbConnector::s_sNoConnector, pNoProtocol->GetId()}), 1);
        QVERIFY(!wrongType.IsConnected() && !pNoProtocol->IsConnected());
    }

    void SecondOpenKeepsTheLinkWithAWarning()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        QVERIFY(pConnector->Open());
        MessageCapture capture;
        // A second Open returns true and logs one s_sFailedAlreadyOpen warning; the first link
        // stays usable, as the write below shows.
        QVERIFY(pConnector->Open());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {UsbConnector::s_sFailedAlreadyOpen, pConnector->GetId()}), 1);
        QCOMPARE(capture.CountOfType(QtWarningMsg), 1);
        QVERIFY(pConnector->Write("still here"));
        QCOMPARE(ReceivedByDevice(device, 10), QByteArray("still here"));
    }

    void RefusedLatencyTimerStillOpens()
    {
        // The last Config_t field, false here, makes the device refuse the latency timer; Open
        // must still succeed with exactly one warning.
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1", VirtualUsbDevice::s_wFtdiVendorId,
                                           VirtualUsbDevice::s_wFt232rProductId, false});
        const auto pConnector = MakeConnector("RC1", 115200);
        MessageCapture capture;
        QVERIFY(pConnector->Open());
        QCOMPARE(
            capture.Logged(MessageCapture::Warning, {UsbConnector::s_sFailedToSetLatencyTimer, pConnector->GetId()}),
            1);
        QCOMPARE(capture.CountOfType(QtWarningMsg), 1);
        QVERIFY(pConnector->IsConnected());
    }

    void RefusedBaudRateFailsTheOpenAndClosesTheDevice()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        // A rate of 0 makes the driver answer FT_INVALID_BAUD_RATE, which Open logs with its
        // failure message.
        const auto pConnector = MakeConnector("RC1", 0);
        MessageCapture capture;
        QVERIFY(!pConnector->Open());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {UsbConnector::s_sFailedToOpen, pConnector->GetId(), "FT_INVALID_BAUD_RATE"}),
                 1);
        QVERIFY(!pConnector->IsConnected());
        QVERIFY(!pConnector->HasValidHandle());
        FT_HANDLE handle = nullptr;
        // The failed Open must have closed the device, so a direct open by serial number succeeds;
        // it is closed again to free the device.
        QCOMPARE(FT_OpenEx("RC1", FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
        QCOMPARE(FT_Close(handle), FT_OK);
    }

    void BaudRateChangeAppliesToTheOpenLink()
    {
        VirtualUsbDevice device(*m_pRoot, {"ZARN Gateway", "GW1"});
        const auto pConnector = MakeConnector("GW1", 115200);
        QVERIFY(pConnector->Open());
        MessageCapture capture;

        pConnector->SetBaudRate(38400);
        QVERIFY(CheckLine(device, 38400));
        QCOMPARE(pConnector->GetValue(Item::sBaudRate).toUInt(), 38400u);
        QVERIFY(pConnector->Write("boot"));
        QCOMPARE(ReceivedByDevice(device, 4), QByteArray("boot"));

        // The rate already set touches nothing, open or closed.
        QVERIFY(PtyTermios::Write(device.Master()->Fd(), {1200, 8, false, 1, false, false}));
        pConnector->SetBaudRate(38400);
        QVERIFY(CheckLine(device, 1200));
        pConnector->Close();
        // The same rate on a closed link also does nothing and logs nothing, as the count of 0
        // confirms.
        pConnector->SetBaudRate(38400);
        QCOMPARE(capture.CountOfType(QtWarningMsg), 0);

        // A different rate on a closed link logs s_sFailedToSetBaudRate and keeps the attribute at
        // 38400.
        pConnector->SetBaudRate(9600);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {UsbConnector::s_sFailedToSetBaudRate, pConnector->GetId()}),
                 1);
        QCOMPARE(pConnector->GetValue(Item::sBaudRate).toUInt(), 38400u);
    }

    void OneIncomingDataAfterOpenWithNothingWaiting()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        Receiver receiver(*pConnector);
        QVERIFY(pConnector->Open());
        // Open emits nothing synchronously; the single IncomingData comes later from the event
        // loop.
        QCOMPARE(receiver.spy.count(), 0);
        QTRY_COMPARE(receiver.spy.count(), 1);
        QCoreApplication::processEvents();
        // After more events the count is still 1, since nothing was waiting, and that one read
        // succeeded with no bytes.
        QCOMPARE(receiver.spy.count(), 1);
        QVERIFY(receiver.fAllReadsSucceeded);
        QVERIFY(receiver.received.isEmpty());
    }

    void BytesPassBothWaysExactly()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        Receiver receiver(*pConnector);
        QVERIFY(pConnector->Open());
        QTRY_COMPARE(receiver.spy.count(), 1);

        const QByteArray toDevice = Pattern(10000);
        QVERIFY(pConnector->Write(toDevice));
        QTRY_COMPARE(device.Master()->bytesAvailable(), qint64(toDevice.size()));
        QCOMPARE(device.Master()->readAll(), toDevice);

        // 3000 bytes in base64 are 4000 bytes; needing more than one IncomingData shows the reads
        // are split yet lose nothing.
        const QByteArray fromDevice = Pattern(3000).toBase64();
        QCOMPARE(device.Master()->write(fromDevice), qint64(fromDevice.size()));
        QTRY_COMPARE(receiver.received.size(), fromDevice.size());
        QCOMPARE(receiver.received, fromDevice);
        QVERIFY(receiver.spy.count() > 1);
        QVERIFY(receiver.fAllReadsSucceeded);

        // Nothing more waits: a read now is empty, not padded.
        QByteArray bytes("left over");
        QVERIFY(pConnector->Read(bytes));
        QVERIFY(bytes.isEmpty());
    }

    void EmptyWritesAndClosedLinks()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        MessageCapture capture;
        QByteArray bytes;
        // Before Open, both calls fail and each logs s_sConnectorNotOpened, giving two warnings.
        QVERIFY(!pConnector->Write("x"));
        QVERIFY(!pConnector->Read(bytes));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {UsbConnector::s_sConnectorNotOpened, pConnector->GetId()}),
                 2);

        QVERIFY(pConnector->Open());
        QVERIFY(pConnector->Write(QByteArray()));
        pConnector->Close();
        // Closing twice is allowed; the warning count staying at 2 shows that neither Close logged
        // anything.
        pConnector->Close();
        QCOMPARE(capture.CountOfType(QtWarningMsg), 2);
        QVERIFY(!pConnector->IsConnected());
        QVERIFY(!pConnector->HasValidHandle());
    }

    void PeerThatStopsReadingStallsTheWrite()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        QVERIFY(pConnector->Open());
        QSignalSpy disconnected(pConnector.data(), &VRN::Connector::Disconnected);
        // The master stops draining the pty, so the 1 MiB write below fills the buffers and
        // stalls.
        device.Master()->SetReading(false);
        MessageCapture capture;

        QVERIFY(!pConnector->Write(QByteArray(1 << 20, 'w')));
        // Receivers never run inside Write.
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(
            capture.LoggedStartingWith(MessageCapture::Warning, {UsbConnector::s_sWriteStalled, pConnector->GetId()}),
            1);
        QCOMPARE(capture.CountOfType(QtWarningMsg), 1);
        // Disconnected arrives later from the event loop, exactly once, and the device sees one
        // cycle request.
        QTRY_COMPARE(disconnected.count(), 1);
        QTRY_COMPARE(device.CycleRequests(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(disconnected.count(), 1);
    }

    void UnplugMakesTheLinkDead()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        QVERIFY(pConnector->Open());
        QVERIFY(pConnector->IsConnected());
        device.Unplug();
        // IsConnected reflects the unplug at once, before any read or write fails.
        QVERIFY(!pConnector->IsConnected());
        MessageCapture capture;
        QByteArray bytes;
        QVERIFY(!pConnector->Read(bytes));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {UsbConnector::s_sFailedToRead, pConnector->GetId()}), 1);
        QVERIFY(!pConnector->Write("x"));
        // The write warning has more text after the id, hence the prefix match, unlike the read
        // warning.
        QCOMPARE(
            capture.LoggedStartingWith(MessageCapture::Warning, {UsbConnector::s_sFailedToWrite, pConnector->GetId()}),
            1);
    }

    void DroppedConnectorReleasesTheDevice()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        auto pConnector = MakeConnector("RC1", 115200);
        QVERIFY(pConnector->Open());
        // Dropping the last reference to an open connector must release the device, so the next
        // Open with the same serial gets it without warnings.
        pConnector.reset();

        const auto pNext = MakeConnector("RC1", 115200);
        MessageCapture capture;
        QVERIFY(pNext->Open());
        QCOMPARE(capture.CountOfType(QtWarningMsg), 0);
        QVERIFY(pNext->Write("again"));
        QCOMPARE(ReceivedByDevice(device, 5), QByteArray("again"));
    }

    void CopyOfAnOpenConnectorWarns()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pSource = MakeConnector("RC1", 57600);
        MessageCapture capture;
        // Copying a closed connector is silent.
        UsbConnector closedCopy(pSource);
        QCOMPARE(capture.CountOfType(QtWarningMsg), 0);

        QVERIFY(pSource->Open());
        // A copy of an open connector warns once and comes out closed, with the source's id, baud
        // rate and port.
        UsbConnector openCopy(pSource);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {UsbConnector::s_sCopyWarning, pSource->GetId()}), 1);
        QVERIFY(!openCopy.IsConnected());
        QCOMPARE(openCopy.GetId(), pSource->GetId());
        QCOMPARE(openCopy.GetValue(Item::sBaudRate).toUInt(), 57600u);
        QCOMPARE(openCopy.GetValue(Item::sPort), pSource->GetValue(Item::sPort));
        // The copy's values are its own: changing its rate leaves the source at 57600.
        openCopy.SetValues({{Item::sBaudRate, 9600u}});
        QCOMPARE(pSource->GetValue(Item::sBaudRate).toUInt(), 57600u);
    }

    void ReopenMovesTheLinkToTheCallingThread()
    {
        VirtualUsbDevice device(*m_pRoot, {"VRN Recorder", "RC1"});
        const auto pConnector = MakeConnector("RC1", 115200);
        QVERIFY(pConnector->Open());
        QThread worker;
        worker.start();
        pConnector->moveToThread(&worker);
        bool fReopened = false;
        QMetaObject::invokeMethod(
            pConnector.data(), [&] { fReopened = pConnector->ReopenOnCurrentThread(); }, Qt::BlockingQueuedConnection);
        QVERIFY(fReopened);

        // Atomics and a mutex are used because the handler runs on the worker while the main
        // thread polls the results.
        QAtomicPointer<QThread> pSignalThread;
        QAtomicInt nSignals;
        QByteArray received;
        QMutex receivedMutex;
        connect(pConnector.data(), &VRN::Connector::IncomingData, pConnector.data(), [&] {
            pSignalThread.storeRelease(QThread::currentThread());
            QByteArray bytes;
            pConnector->Read(bytes);
            QMutexLocker lock(&receivedMutex);
            received += bytes;
            nSignals.fetchAndAddRelease(1);
        });
        // 13 is the length of "on the worker".
        QCOMPARE(device.Master()->write("on the worker"), qint64(13));
        QTRY_COMPARE([&] {
            QMutexLocker lock(&receivedMutex);
            return received;
        }(), QByteArray("on the worker"));
        // The signal thread must be the worker, showing that the reopened link delivers there.
        QCOMPARE(pSignalThread.loadAcquire(), &worker);

        // Close also runs on the worker, before the thread stops.
        QMetaObject::invokeMethod(
            pConnector.data(), [&] { pConnector->Close(); }, Qt::BlockingQueuedConnection);
        worker.quit();
        QVERIFY(worker.wait());
    }

    void SerialPortServesADeviceTheDriverDoesNot()
    {
        VirtualUsbDevice device(*m_pRoot, {"CP2102 USB to UART", "CP1", s_wOtherVendorId, s_wOtherProductId});
        const auto pConnector = MakeConnector("CP1", 57600);
        MessageCapture capture;
        Receiver receiver(*pConnector);
        QVERIFY(pConnector->Init());
        // FT_DEVICE_NOT_FOUND is no failure of its own.
        QCOMPARE(capture.CountOfType(QtWarningMsg), 0);
        QVERIFY(pConnector->IsConnected());
        QVERIFY(CheckLine(device, 57600));

        QVERIFY(pConnector->Write("over serial"));
        QCOMPARE(ReceivedByDevice(device, 11), QByteArray("over serial"));
        QCOMPARE(device.Master()->write("reply"), qint64(5));
        QTRY_COMPARE(receiver.received, QByteArray("reply"));
        QVERIFY(receiver.fAllReadsSucceeded);

        pConnector->SetBaudRate(19200);
        QVERIFY(CheckLine(device, 19200));
        QCOMPARE(pConnector->GetValue(Item::sBaudRate).toUInt(), 19200u);

        device.Unplug();
        // The fallback notices the unplug only when it writes, so this Write still returns true
        // and the disconnect follows.
        QVERIFY(pConnector->Write("lost"));
        QTRY_VERIFY(!pConnector->IsConnected());
    }

    void SerialFallbackSkipsFtdiPortsAndPortsWithoutSerialNumber_data()
    {
        QTest::addColumn<bool>("ftdiHeldElsewhere");
        QTest::addColumn<QString>("serialNumber");
        QTest::addColumn<QString>("openWarning");
        // Each row gives whether another process holds the driver device, the serial to look for,
        // and the extra open warning expected, where empty means none.
        QTest::newRow("ftdi port of a device held elsewhere") << true << "RC1" << "FT_DEVICE_NOT_OPENED";
        QTest::newRow("port without serial number") << false << "" << "";
        QTest::newRow("unknown serial number") << false << "NONE" << "";
    }

    void SerialFallbackSkipsFtdiPortsAndPortsWithoutSerialNumber()
    {
        QFETCH(bool, ftdiHeldElsewhere);
        QFETCH(QString, serialNumber);
        QFETCH(QString, openWarning);
        VirtualUsbDevice ftdi(*m_pRoot, {"VRN Recorder", "RC1"});
        // A fallback device without a serial number, which an empty serial must not match.
        VirtualUsbDevice anonymous(*m_pRoot, {"USB serial", "", s_wOtherVendorId, s_wOtherProductId});
        QProcess holder;
        if (ftdiHeldElsewhere)
        {
            // A sleeping process whose standard input is the device node keeps the node open, so
            // the driver open fails with FT_DEVICE_NOT_OPENED.
            holder.setStandardInputFile(ftdi.NodePath());
            holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(holder.waitForStarted());
        }
        const auto pConnector = MakeConnector(serialNumber, 115200);
        MessageCapture capture;

        QVERIFY(!pConnector->Open());
        QVERIFY(!pConnector->IsConnected());
        QVERIFY(!pConnector->HasValidHandle());
        // Every row logs s_sFailedToFind with the serial; the held row adds the open failure, so 1
        // or 2 warnings in all.
        QCOMPARE(capture.Logged(MessageCapture::Warning, {UsbConnector::s_sFailedToFind, serialNumber}), 1);
        if (!openWarning.isEmpty())
        {
            QCOMPARE(capture.Logged(MessageCapture::Warning,
                                    {UsbConnector::s_sFailedToOpen, pConnector->GetId(), openWarning}),
                     1);
        }
        QCOMPARE(capture.CountOfType(QtWarningMsg), openWarning.isEmpty() ? 1 : 2);
        // Killing the holder releases the node; in rows that never started it there is nothing to
        // kill.
        holder.kill();
        holder.waitForFinished();
    }

    void StaleSerialPortIsReleasedBeforeTheDriverLinkIsUsed()
    {
        auto pSerialDevice = std::make_unique<VirtualUsbDevice>(
            *m_pRoot, VirtualUsbDevice::Config_t{"USB bridge", "S1", s_wOtherVendorId, s_wOtherProductId});
        const auto pConnector = MakeConnector("S1", 115200);
        QVERIFY(pConnector->Open());
        pSerialDevice->Unplug();
        // The serial port notices the hang-up when it next writes.
        QVERIFY(pConnector->Write("lost"));
        QTRY_VERIFY(!pConnector->IsConnected());
        // After the hang-up the serial port is still held, so the connector reports a valid handle
        // while disconnected.
        QVERIFY(pConnector->HasValidHandle());

        // The same device comes back on a port the driver serves.
        VirtualUsbDevice ftdiDevice(*m_pRoot, {"USB bridge", "S1"});
        Receiver receiver(*pConnector);
        MessageCapture capture;
        // Opening again with a driver device for the same serial must use the driver and drop the
        // stale QSerialPort child, which QTRY waits to see gone.
        QVERIFY(pConnector->Open());
        QVERIFY(pConnector->IsConnected());
        QTRY_COMPARE(pConnector->findChildren<QSerialPort*>().size(), 0);
        QVERIFY(pConnector->Write("one link"));
        // 8 is the length of "one link".
        QCOMPARE(ReceivedByDevice(ftdiDevice, 8), QByteArray("one link"));
        QCOMPARE(ftdiDevice.Master()->write("answer"), qint64(6));
        QTRY_COMPARE(receiver.received, QByteArray("answer"));
        QVERIFY(receiver.fAllReadsSucceeded);
        // No warning may come from the whole switch from serial port to driver.
        QCOMPARE(capture.CountOfType(QtWarningMsg), 0);
    }

private:
    // Owned here so that init and cleanup bracket each test; devices built in a test hold a
    // reference to it.
    std::unique_ptr<VirtualUsbRoot> m_pRoot;
};

QTEST_GUILESS_MAIN(UsbConnectorTest)
#include "tst_usb_connector.moc"
