/*
 * Drives the USB scanner over virtual devices under a fresh root and checks what it reports
 * through its ConnectorFound signal. Each test builds devices, calls Scan through ScanOnce or
 * starts the timer, and compares connector ids, values and payloads. The cases cover report order,
 * with driver devices before serial ports, default values, the description filter's case rules,
 * skipping devices another process holds, and the alternation of finds and validation requests on
 * timed ticks. The scanner is created stopped in init and destroyed before the root in cleanup.
 */
#include "core/MapAttributeItem.h"
#include "devices/UsbConnector.h"
#include "devices/UsbScanner.h"
#include "platform/FtdiApi.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbDevice.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QProcess>
#include <QtTest>

#include <cstring>
#include <memory>

using VRN::UsbConnector;
using VRN::UsbScanner;
using VRN::Test::VirtualUsbDevice;
using VRN::Test::VirtualUsbRoot;
using Item = VRN::UsbConnector::Attributes::Item;

namespace
{

// A vendor and product pair that the scanner reports as a serial port rather than a driver device,
// as the expected order below shows.
constexpr uint16_t s_wOtherVendorId = 0x10C4;
constexpr uint16_t s_wOtherProductId = 0xEA60;

// One ConnectorFound emission: the connector and the payload sent with it.
struct Find_t
{
    VRN::Connector::Ptr_t pConnector;
    VRN::ExternalDevicePayload::Ptr_t pPayload;
};

// Everything one call of Scan reports, in order.
QList<Find_t> ScanOnce(UsbScanner& scanner)
{
    QList<Find_t> finds;
    // The lambda collects finds emitted while Scan runs in this thread; disconnecting afterwards
    // keeps later emissions away from the local list once it goes out of scope.
    const QMetaObject::Connection connection = QObject::connect(
        &scanner, &VRN::Scanner::ConnectorFound,
        [&](VRN::Connector::Ptr_t pConnector, VRN::ExternalDevicePayload::Ptr_t pPayload) {
            finds.append({pConnector, pPayload});
        });
    scanner.Scan();
    QObject::disconnect(connection);
    return finds;
}

// Connector ids in report order, so whole scans compare in one step.
QStringList Ids(const QList<Find_t>& finds)
{
    QStringList ids;
    for (const Find_t& find : finds)
    {
        ids.append(find.pConnector->GetId());
    }
    return ids;
}

} // namespace

class UsbScannerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    void init()
    {
        m_pRoot = std::make_unique<VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
        m_pScanner = std::make_unique<UsbScanner>(nullptr);
        // Stopped at once, so outside the timer test only the explicit Scan calls produce finds.
        m_pScanner->Stop();
    }

    void cleanup()
    {
        // The scanner goes first, before the virtual root its devices live under.
        m_pScanner.reset();
        m_pRoot.reset();
    }

    void ReportsDriverDevicesThenSerialPortsWithTheirValues()
    {
        VirtualUsbDevice serialPort(*m_pRoot, {"CP2102 USB to UART", "CP1", s_wOtherVendorId, s_wOtherProductId});
        VirtualUsbDevice recorder(*m_pRoot, {"VRN Recorder", "RC000101"});
        // A serial-port pair with an empty serial number; it must not appear among the finds.
        VirtualUsbDevice noSerialPort(*m_pRoot, {"USB serial", "", s_wOtherVendorId, s_wOtherProductId});
        VirtualUsbDevice gateway(*m_pRoot, {"ZARN Gateway", "GW42", VirtualUsbDevice::s_wFtdiVendorId, 0x6015});

        const QList<Find_t> finds = ScanOnce(*m_pScanner);
        // Driver devices come first in creation order, recorder then gateway, then the serial
        // port; the one without a serial number is missing.
        QCOMPARE(Ids(finds), QStringList({"VRN Recorder::RC000101", "ZARN Gateway::GW42", "CP2102 USB to UART::CP1"}));
        // No port is set, so the port item holds -1 converted to the unsigned integer type, not a
        // null QVariant.
        const QVariant noPort = VRN::MapAttributeItem::ConvertToValueType(VRN::AttributeItem::UnsignedInteger, -1);
        const QStringList descriptions = {"VRN Recorder", "ZARN Gateway", "CP2102 USB to UART"};
        const QStringList serialNumbers = {"RC000101", "GW42", "CP1"};
        for (int i = 0; i < finds.size(); ++i)
        {
            const VRN::Connector::Ptr_t& pConnector = finds[i].pConnector;
            QVERIFY(pConnector.dynamicCast<UsbConnector>());
            QCOMPARE(pConnector->GetProtocol(), QStringLiteral("usb"));
            QCOMPARE(pConnector->GetValue(Item::sDescription).toString(), descriptions[i]);
            QCOMPARE(pConnector->GetValue(Item::sSerialNumber).toString(), serialNumbers[i]);
            QCOMPARE(pConnector->GetValue(Item::sBaudRate), QVariant(115200u));
            QCOMPARE(pConnector->GetValue(Item::sPort), noPort);
            QVERIFY(!pConnector->IsConnected());
        }

        // A driver find carries its device-list record; a serial port find carries nothing.
        const QByteArray record = finds[0].pPayload->GetPayload();
        // The payload is the raw device-list record, so its size must equal the record struct, and
        // it is copied out with memcpy to read its C strings.
        QCOMPARE(record.size(), qsizetype(sizeof(FT_DEVICE_LIST_INFO_NODE)));
        FT_DEVICE_LIST_INFO_NODE node;
        std::memcpy(&node, record.constData(), sizeof(node));
        QCOMPARE(QByteArray(node.SerialNumber), QByteArray("RC000101"));
        QCOMPARE(QByteArray(node.Description), QByteArray("VRN Recorder"));
        QVERIFY(finds[0].pPayload->GetSettings().isEmpty());
        QVERIFY(finds[2].pPayload->GetPayload().isEmpty());

        // Every tick reports afresh, with new connectors.
        const QList<Find_t> again = ScanOnce(*m_pScanner);
        QCOMPARE(Ids(again), Ids(finds));
        // Same ids but a different connector object, so nothing is reused between scans.
        QVERIFY(again[0].pConnector != finds[0].pConnector);
    }

    void DescriptionFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("ids");
        const QString sRecorder = QStringLiteral("VRN Recorder::RC1");
        const QString sBridge = QStringLiteral("Recorder bridge::BR7");
        const QString sGateway = QStringLiteral("ZARN Gateway::GW1");
        QTest::newRow("empty accepts all") << QString() << QStringList({sRecorder, sGateway, sBridge});
        // Driver descriptions match the filter case-sensitively and serial port descriptions
        // case-insensitively, and a serial port's serial number also matches; for example "br7"
        // finds BR7, but "GW1" finds nothing because the gateway is a driver device.
        QTest::newRow("same case") << "Recorder" << QStringList({sRecorder, sBridge});
        QTest::newRow("other case: serial ports only") << "RECORDER" << QStringList({sBridge});
        QTest::newRow("serial port's serial number, any case") << "br7" << QStringList({sBridge});
        QTest::newRow("driver device's serial number does not count") << "GW1" << QStringList();
        QTest::newRow("no match") << "Charge dock" << QStringList();
    }

    void DescriptionFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, ids);
        VirtualUsbDevice recorder(*m_pRoot, {"VRN Recorder", "RC1"});
        VirtualUsbDevice gateway(*m_pRoot, {"ZARN Gateway", "GW1"});
        VirtualUsbDevice bridge(*m_pRoot, {"Recorder bridge", "BR7", s_wOtherVendorId, s_wOtherProductId});
        m_pScanner->SetDescriptionFilter(filter);
        QCOMPARE(Ids(ScanOnce(*m_pScanner)), ids);
    }

    void DevicesHeldByOthersAreSkippedOursAreReported()
    {
        VirtualUsbDevice ours(*m_pRoot, {"VRN Recorder", "RC1"});
        VirtualUsbDevice theirs(*m_pRoot, {"VRN Recorder", "RC2"});
        QProcess holder;
        // A separate process keeps the device node open as its standard input for as long as sleep
        // runs, so the device counts as held by someone else.
        holder.setStandardInputFile(theirs.NodePath());
        holder.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(holder.waitForStarted());
        UsbConnector connector(QStringLiteral("VRN Recorder::RC1"));
        connector.SetValues({{Item::sSerialNumber, "RC1"}, {Item::sBaudRate, 115200u}});
        // Our own open connector does not hide RC1: a device held by this process is still
        // reported.
        QVERIFY(connector.Open());

        // Two ticks show the skip holds on every scan, not just the first.
        for (int nTick = 0; nTick < 2; ++nTick)
        {
            QCOMPARE(Ids(ScanOnce(*m_pScanner)), QStringList({"VRN Recorder::RC1"}));
        }
        holder.kill();
        // Waiting for the process to end releases the node before the next scan, which then
        // reports both.
        QVERIFY(holder.waitForFinished());
        QCOMPARE(Ids(ScanOnce(*m_pScanner)), QStringList({"VRN Recorder::RC1", "VRN Recorder::RC2"}));
    }

    void TicksScanThenAskForValidation()
    {
        VirtualUsbDevice recorder(*m_pRoot, {"VRN Recorder", "RC1"});
        QStringList events;
        connect(m_pScanner.get(), &VRN::Scanner::ConnectorFound, this,
                [&](VRN::Connector::Ptr_t pConnector) { events.append(pConnector->GetId()); });
        connect(m_pScanner.get(), &VRN::Scanner::ValidateConnectors, this,
                [&] { events.append(QStringLiteral("validate")); });
        // A short period, so several ticks happen within the QTRY timeout.
        m_pScanner->SetPeriod(10);
        m_pScanner->Start();
        QTRY_VERIFY(events.size() >= 4);
        m_pScanner->Stop();
        // Each tick reports its finds and then asks for validation, so the first four events
        // alternate.
        QCOMPARE(events.mid(0, 4), QStringList({"VRN Recorder::RC1", "validate", "VRN Recorder::RC1", "validate"}));
    }

private:
    std::unique_ptr<VirtualUsbRoot> m_pRoot;
    std::unique_ptr<UsbScanner> m_pScanner;
};

QTEST_GUILESS_MAIN(UsbScannerTest)
#include "tst_usb_scanner.moc"
