/*
 * Drives a charge-dock controller against an emulated dock on a virtual USB root and checks
 * discovery, bay attributes, configuration and command frames, heartbeat handling, removal and
 * firmware updates. Each test gets a fresh root in init. Start then creates the emulator, the
 * controller and a spy on DeviceAdded, shortens the device time-outs and starts scanning. cleanup
 * tears these down in reverse order. One firmware package is written and loaded once in
 * initTestCase and shared by the update tests. Tests read what the host sent through the
 * emulator's received frames, and what the host made of the dock through the device's attribute
 * tree and captured log lines.
 */
#include "core/ChargeDockAttributes.h"
#include "core/MapAttributeItem.h"
#include "devices/GenericDevice.h"
#include "devices/serial/FwUpdateSession.h"
#include "devices/zarn/ChargeDockDevice.h"
#include "devices/zarn/CorvidChargeDockController.h"
#include "devices/zarn/CorvidChargeDockDevice.h"
#include "devices/zarn/KvelChargeDockController.h"
#include "devices/zarn/KvelChargeDockDevice.h"
#include "devices/zarn/ZarnUsbConnector.h"
#include "firmware/CorvidChargeDockFwPacketController.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/ChargeDockEmulator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::DeviceAttributes;
using VRN::FwUpdateSession;
using VRN::MapAttributeItem;
using VRN::Test::ChargeDockEmulator;
using VRN::Test::FpkFixture;
using VRN::Test::MessageCapture;
using VRN::Zarn::ChargeDockDevice;
using VRN::Zarn::CorvidChargeDockController;
using VRN::Zarn::CorvidChargeDockDevice;
using VRN::Zarn::KvelChargeDockDevice;
using DockItem = VRN::ChargeDockAttributes::Attributes::Item;
using BayItem = VRN::ChargeDockAttributes::Attributes::Item::BayItem;
using SubItem = MapAttributeItem::Item::SubItem;
using CommandId_e = ChargeDockEmulator::CommandId_e;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;

namespace
{

// Scan period in ms given to the controller, short so that a newly created emulator is picked up
// within a few ticks.
constexpr unsigned int s_dwScanPeriod = 50;
// The dock's waits, shortened: heartbeats come every 100 ms here.
constexpr uint32_t s_dwWatchdog = 1000;
// ResemblingDeviceBecomesAPlaceholder waits twice this long to show that no second bay-count
// attempt follows the first.
constexpr uint32_t s_dwBayCountWait = 1500;
// Per-request time-out; IgnoredConfigurationFailsByTimeOut waits for it to mark an unanswered
// request as failed.
constexpr uint32_t s_dwRequestTimeout = 1000;

// Path to one bay's map under the sBays item, keyed by the bay number as a string: bay 2 gives
// {sBays, "2"}.
NestedItems_t BayPath(int nBay)
{
    return {{DockItem::sBays, QString::number(nBay)}};
}

// What LoadPackage reads back from the packet controller: the package id, its version, and its
// images keyed by target name.
struct Package_t
{
    QString sId;
    QString sVersion;
    QMap<QString, QByteArray> images;
};

} // namespace

// Only m_PackageFolder, m_pPackages and m_Package outlive cleanup; the root, emulator, controller
// and spy are rebuilt for every test.
class ChargeDockUsbTest : public QObject
{
    Q_OBJECT

private:
    // Holds dock.fpk for the whole run; QTemporaryDir removes the folder when the fixture is
    // destroyed.
    QTemporaryDir m_PackageFolder;
    VRN::PacketController::Ptr_t m_pPackages;
    Package_t m_Package;
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pRoot;
    // Built on *m_pRoot, so it must be reset before the root.
    std::unique_ptr<ChargeDockEmulator> m_pEmulator;
    std::unique_ptr<CorvidChargeDockController> m_pController;
    // Created before the scanner starts, so a DeviceAdded emitted on the first scans is still
    // counted.
    std::unique_ptr<QSignalSpy> m_pAdded;

    // Writes a valid fixture package for "WD-Corvid", points the packet controller at its folder,
    // refreshes, and waits for exactly one PacketAdded. The id comes from that signal's first
    // argument. Returns false if the file cannot be written, if the signal never arrives, or if
    // the package does not hold exactly three images.
    bool LoadPackage()
    {
        // The spy exists before Refresh, so the PacketAdded emitted by the refresh is recorded.
        QSignalSpy added(m_pPackages.data(), &VRN::PacketController::PacketAdded);
        if (!FpkFixture::WriteFile(m_PackageFolder.filePath("dock.fpk"), FpkFixture::ValidPackage("WD-Corvid", 5)))
        {
            return false;
        }
        m_pPackages->SetDirectory(QDir(m_PackageFolder.path()));
        m_pPackages->Refresh();
        if (!QTest::qWaitFor([&] { return added.count() == 1; }))
        {
            return false;
        }
        m_Package.sId = added.at(0).at(0).toString();
        m_Package.sVersion = m_pPackages->GetVersion(m_Package.sId);
        m_Package.images = m_pPackages->GetApplicationBinaries(m_Package.sId);
        // The three images are the ones CorvidDockIsUpdated reads: controller, controller-hub and
        // charge-slot-hub.
        return m_Package.images.size() == 3;
    }

    void Start(const ChargeDockEmulator::Identity_t& identity)
    {
        // The emulator is created before the controller starts scanning, so the port is already
        // there when the first scan runs.
        m_pEmulator = std::make_unique<ChargeDockEmulator>(*m_pRoot, identity);
        m_pController = std::make_unique<CorvidChargeDockController>(m_pPackages);
        m_pAdded = std::make_unique<QSignalSpy>(m_pController.get(), &VRN::DeviceController::DeviceAdded);
        // Time-outs and period are set before StartScanner, so they are in place for the first
        // dock found.
        m_pController->SetDeviceTimeouts(ShortTimeouts());
        m_pController->SetScannerPeriod(s_dwScanPeriod);
        m_pController->StartScanner();
    }

    // Polls the bay count every 50 ms within a 1500 ms wait, with a 1000 ms watchdog and a 1000 ms
    // time-out per request.
    static ChargeDockDevice::Timeouts_t ShortTimeouts()
    {
        ChargeDockDevice::Timeouts_t timeouts;
        timeouts.dwWatchdog = s_dwWatchdog;
        timeouts.dwBayCountPoll = 50;
        timeouts.dwBayCountWait = s_dwBayCountWait;
        timeouts.dwRequest = s_dwRequestTimeout;
        return timeouts;
    }

    // Identity of an emulated dock: the serial is its USB serial, it has eight bays unless told
    // otherwise, and it heartbeats every 100 ms.
    static ChargeDockEmulator::Identity_t Dock(const QString& sSerial, quint8 byBays = 8)
    {
        ChargeDockEmulator::Identity_t identity;
        identity.sUsbSerial = sSerial;
        identity.byBayCount = byBays;
        identity.nHeartbeatPeriod = 100;
        return identity;
    }

    // Starts a dock and waits until its controller reports it.
    VRN::Device::Ptr_t Found(const ChargeDockEmulator::Identity_t& identity)
    {
        Start(identity);
        // Waits up to 5 s for the single DeviceAdded; an empty pointer tells the caller the dock
        // was never reported.
        if (!QTest::qWaitFor([&] { return m_pAdded->count() == 1; }, 5000))
        {
            return {};
        }
        // The controller files the dock under its USB serial.
        return m_pController->GetDevice(identity.sUsbSerial);
    }

    static QVariant BayValue(const VRN::Device::Ptr_t& pDevice, int nBay, const QString& sItem)
    {
        return pDevice->GetAttributes()->GetValue(BayPath(nBay), sItem);
    }

private Q_SLOTS:
    // The package is loaded once here, not per test, so every update test uses the same id,
    // version and images.
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        VRN::DeviceController::RegisterMetaTypes();
        m_pPackages = QSharedPointer<VRN::CorvidChargeDockFwPacketController>::create();
        QVERIFY(LoadPackage());
    }

    void init()
    {
        // A fresh root per test, so nothing plugged in by one test remains for the next.
        m_pRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
    }

    void cleanup()
    {
        // Each object goes before what it depends on: the spy watches the controller, and the
        // emulator sits on the root.
        m_pAdded.reset();
        m_pController.reset();
        m_pEmulator.reset();
        m_pRoot.reset();
    }

    // The controller numbers its docks' frames from 1, whatever ran before in the process.
    void DockOnUsbIsFoundWithItsBays()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345"));
        QVERIFY(pDevice);
        QCOMPARE(m_pController->GetDeviceIds(), QStringList{"12345"});
        QCOMPARE(pDevice->GetFamily(), QStringLiteral("corvidChargeDock"));
        QCOMPARE(pDevice->GetValue(DockItem::sSerialNumber).toString(), QStringLiteral("12345"));
        QCOMPARE(pDevice->GetValue(DockItem::sConnectorProtocol).toString(), QStringLiteral("usb"));
        QCOMPARE(pDevice->GetConnectorValue("baudRate").toUInt(), 115200u);
        QCOMPARE(pDevice->GetValue(DockItem::sBayCount).toUInt(), 8u);
        QCOMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), QStringLiteral("1.2.3.4"));
        QCOMPARE(pDevice->GetValue(DockItem::sName).toString(), QStringLiteral("Dock"));
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sIsUpdateable).toBool());
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays),
                 QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
        // Bay values come with bay heartbeats, which can arrive after DeviceAdded, hence the
        // retried compare.
        QTRY_COMPARE(BayValue(pDevice, 7, BayItem::sBatterySoc).toUInt(), 57u);
        QCOMPARE(BayValue(pDevice, 7, BayItem::sDeviceId).toString(), QStringLiteral("12345"));
        QVERIFY(BayValue(pDevice, 7, BayItem::sLastHeartbeat).toDateTime().isValid());
        QVERIFY(pDevice->IsConnected());

        const QList<ChargeDockEmulator::Frame_t> frames = m_pEmulator->ReceivedFrames();
        QVERIFY(!frames.isEmpty());
        // The first frame is a heartbeat request with transaction id 1. Its dock id 12345 is read
        // from the serial string. Its link id is 0 because no session link id was set.
        QCOMPARE(frames.first().command, CommandId_e::RequestHeartbeat);
        QCOMPARE(frames.first().wTransactionId, quint16(1));
        QCOMPARE(frames.first().dwDockId, 12345u);
        QCOMPARE(frames.first().wLinkId, quint16(0));
    }

    // The request is recorded, the dock applies it and its next heartbeat settles it.
    void BayConfigurationIsSettledByTheNextHeartbeat()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345"));
        QVERIFY(pDevice);
        // Waiting until bay 2 reports mode 1 makes the later change to 2 visible as the dock's own
        // report.
        QTRY_COMPARE(BayValue(pDevice, 2, BayItem::sMode).toUInt(), 1u);
        m_pController->RequestSetConfig("12345", BayPath(2), BayItem::sMode, 2);
        QTRY_COMPARE(m_pEmulator->ReceivedFrames(CommandId_e::SetBayMode).size(), 1);
        const ChargeDockEmulator::Frame_t frame = m_pEmulator->ReceivedFrames(CommandId_e::SetBayMode).first();
        // Bay number 2 followed by mode 2, one byte each.
        QCOMPARE(frame.payload, QByteArray::fromHex("0202"));
        QCOMPARE(frame.dwDockId, 12345u);
        QTRY_COMPARE(BayValue(pDevice, 2, BayItem::sMode).toUInt(), 2u);
        // Once a heartbeat carries mode 2, the requested value is cleared and no failed value is
        // left.
        QTRY_VERIFY(pDevice->GetAttributes()->GetSubItemValue(BayPath(2), BayItem::sMode, SubItem::sRequestedValue)
                        .isNull());
        QVERIFY(pDevice->GetAttributes()
                    ->GetSubItemValue(BayPath(2), BayItem::sMode, SubItem::sFailedRequestValue)
                    .isNull());
    }

    // A dock that ignores the request: a second request meanwhile sends nothing, and the first
    // fails by time-out.
    void IgnoredConfigurationFailsByTimeOut()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345"));
        QVERIFY(pDevice);
        // From here the emulator does not apply configuration, so mode stays 1 and the request
        // stays pending.
        m_pEmulator->SetIgnoreConfiguration(true);
        m_pController->RequestSetConfig("12345", BayPath(2), BayItem::sMode, 2);
        QTRY_COMPARE(m_pEmulator->ReceivedFrames(CommandId_e::SetBayMode).size(), 1);
        QCOMPARE(pDevice->GetAttributes()->GetSubItemValue(BayPath(2), BayItem::sMode, SubItem::sRequestedValue),
                 QVariant(2u));
        // A second request, value 0, made while the first is pending; the later count of one
        // SetBayMode frame shows it sent nothing.
        m_pController->RequestSetConfig("12345", BayPath(2), BayItem::sMode, 0);
        // The failed value appears only after the 1000 ms request time-out.
        QTRY_VERIFY(!pDevice->GetAttributes()
                         ->GetSubItemValue(BayPath(2), BayItem::sMode, SubItem::sFailedRequestValue)
                         .isNull());
        QCOMPARE(m_pEmulator->ReceivedFrames(CommandId_e::SetBayMode).size(), 1);
        QCOMPARE(BayValue(pDevice, 2, BayItem::sMode).toUInt(), 1u);
    }

    void DockConfigurationFrames_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QVariant>("settled");
        // 30 characters. The row expects the first 24 to go out NUL-padded to 32 bytes, and the
        // same 24 to be the settled value.
        const QString sLong = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        // 4660 is 0x1234, sent low byte first as 34 12.
        QTest::newRow("link id") << DockItem::sLinkId << QVariant(4660) << int(CommandId_e::SetLinkId)
                                 << QByteArray::fromHex("3412") << QVariant(4660u);
        QTest::newRow("long name") << DockItem::sName << QVariant(sLong) << int(CommandId_e::SetDockName)
                                   << sLong.left(24).toLatin1().leftJustified(32, '\0') << QVariant(sLong.left(24));
        QTest::newRow("address") << DockItem::sEthIpAddress << QVariant("192.168.7.9")
                                 << int(CommandId_e::SetEthIpAddress) << QByteArray::fromHex("c0a80709")
                                 << QVariant("192.168.7.9");
    }

    // The frames carry the link ID of the list; a name goes out as the tree cut it, so the dock's
    // answer settles the request.
    void DockConfigurationFrames()
    {
        QFETCH(QString, item);
        QFETCH(QVariant, value);
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(QVariant, settled);
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345"));
        QVERIFY(pDevice);
        // Session link id 0xBEEF is given in the same request as the item, so the frame must carry
        // it as its link id.
        m_pController->RequestSetConfig("12345", {{ChargeDockDevice::Attributes::Item::sSessionLinkId, 0xBEEF},
                                                  {item, value}});
        const auto command_e = static_cast<CommandId_e>(command);
        QTRY_COMPARE(m_pEmulator->ReceivedFrames(command_e).size(), 1);
        const ChargeDockEmulator::Frame_t frame = m_pEmulator->ReceivedFrames(command_e).first();
        QCOMPARE(frame.payload, payload);
        QCOMPARE(frame.wLinkId, quint16(0xBEEF));
        // Settled once the dock's answer reports the value; for the long name that is the
        // 24-character cut.
        QTRY_COMPARE(pDevice->GetValue(item).toString(), settled.toString());
        QTRY_VERIFY(pDevice->GetAttributes()->GetSubItemValue(item, SubItem::sRequestedValue).isNull());
        QVERIFY(pDevice->GetAttributes()->GetSubItemValue(item, SubItem::sFailedRequestValue).isNull());
    }

    void CommandsBecomeFrames()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345"));
        QVERIFY(pDevice);
        // Three items in one request; only the auto-forget and identify frames are checked.
        m_pController->RequestSendCommand("12345", {{DockItem::sCmdIdentifyMe, true},
                                                    {BayPath(3), BayItem::sCmdSetTimeCodeAutoForget, 12},
                                                    {BayPath(3), BayItem::sChargeStatus, 1}});
        QTRY_COMPARE(m_pEmulator->ReceivedFrames(CommandId_e::SetTimeCodeAutoForget).size(), 1);
        // Bay 3, then 12 (0x0c).
        QCOMPARE(m_pEmulator->ReceivedFrames(CommandId_e::SetTimeCodeAutoForget).first().payload,
                 QByteArray::fromHex("030c"));
        QCOMPARE(m_pEmulator->ReceivedFrames(CommandId_e::IdentifyDock).size(), 1);
        // No session link id was given, so the identify frame carries link id 0.
        QCOMPARE(m_pEmulator->ReceivedFrames(CommandId_e::IdentifyDock).first().wLinkId, quint16(0));
    }

    void SerialNumberThatIsNoNumberGivesDockIdZero()
    {
        // A serial with no digits at all.
        const VRN::Device::Ptr_t pDevice = Found(Dock("ABC"));
        QVERIFY(pDevice);
        m_pController->RequestSendCommand("ABC", {{DockItem::sCmdIdentifyMe, true}});
        QTRY_COMPARE(m_pEmulator->ReceivedFrames(CommandId_e::IdentifyDock).size(), 1);
        // Every frame, the heartbeat requests included, carries dock id 0.
        for (const ChargeDockEmulator::Frame_t& frame : m_pEmulator->ReceivedFrames())
        {
            QCOMPARE(frame.dwDockId, 0u);
        }
    }

    // Bay heartbeats do not keep a dock connected; the next validation removes it.
    void DockWhoseDeviceHeartbeatsStopIsRemoved()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345"));
        QVERIFY(pDevice);
        QSignalSpy removed(m_pController.get(), &VRN::DeviceController::DeviceRemoved);
        // Bay 0's counter is sampled before device heartbeats stop.
        const QVariant counter = BayValue(pDevice, 0, BayItem::sHeartbeatCounter);
        m_pEmulator->SetDeviceHeartbeatsStopped(true);
        QTRY_VERIFY(!pDevice->IsConnected());
        // The counter rose while the dock went disconnected: bay heartbeats kept coming and did
        // not hold the connection.
        QVERIFY(BayValue(pDevice, 0, BayItem::sHeartbeatCounter).toUInt() > counter.toUInt());
        QTRY_COMPARE(removed.count(), 1);
        // The second argument of DeviceRemoved is the device id.
        QCOMPARE(removed.at(0).at(1).toString(), QStringLiteral("12345"));
    }

    void SilentDockFailsAndIsRetried()
    {
        // The capture exists before Start, so the first failure is logged into it.
        MessageCapture capture;
        Start(Dock("12345"));
        // Silenced right after starting, so the bay count is never answered.
        m_pEmulator->SetSilent(true);
        const QStringList failure{ChargeDockDevice::s_sFailedToLoadBayCount, "12345"};
        // Two failures show that a second attempt followed the first; up to 10 s is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(capture.Logged(MessageCapture::Debug, failure) >= 2, 10000);
        QCOMPARE(m_pAdded->count(), 0);
        m_pEmulator->SetSilent(false);
        // Once the dock answers again, a later attempt succeeds and the dock is reported.
        QTRY_COMPARE_WITH_TIMEOUT(m_pAdded->count(), 1, 5000);
    }

    // A device that only resembles a dock becomes a placeholder once: never reported, never retried.
    void ResemblingDeviceBecomesAPlaceholder()
    {
        MessageCapture capture;
        ChargeDockEmulator::Identity_t identity = Dock("777");
        // A description that resembles a dock's, on a device that never answers.
        identity.sDescription = QStringLiteral("WD-Corvid Hub");
        Start(identity);
        m_pEmulator->SetSilent(true);
        const QStringList failure{ChargeDockDevice::s_sFailedToLoadBayCount, "777"};
        // The generic placeholder is logged once within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(capture.Logged(MessageCapture::Debug, {"Generic USB device initialized", "777"}), 1,
                                  5000);
        // 3000 ms, twice the bay-count wait, leaves room for a second attempt if one were made.
        QTest::qWait(static_cast<int>(2 * s_dwBayCountWait));
        QCOMPARE(capture.Logged(MessageCapture::Debug, failure), 1);
        QCOMPARE(m_pAdded->count(), 0);
    }

    void ShortAndLongDeviceHeartbeats_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("bays");
        QTest::addColumn<QString>("version");
        QTest::newRow("50 bytes, padded") << 50 << QStringList() << QStringLiteral("0.0.0.0");
        QTest::newRow("100 bytes, cut") << 100 << QStringList({"0", "1"}) << QStringLiteral("1.2.3.4");
    }

    void ShortAndLongDeviceHeartbeats()
    {
        QFETCH(int, length);
        QFETCH(QStringList, bays);
        QFETCH(QString, version);
        Start(Dock("12345", 2));
        // Set before the device is added, which the next line waits for.
        m_pEmulator->SetDeviceHeartbeatLength(length);
        QTRY_COMPARE_WITH_TIMEOUT(m_pAdded->count(), 1, 5000);
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice("12345");
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays), bays);
        QCOMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), version);
    }

    void BayRecordOfAnotherVersionIsDiscarded()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345", 2));
        QVERIFY(pDevice);
        // Waits until bay 1 has a counter, so there is a baseline to compare against.
        QTRY_VERIFY(!BayValue(pDevice, 1, BayItem::sHeartbeatCounter).isNull());
        MessageCapture capture;
        // Log arguments: the dock id, the record version 3 set next, and 2.
        const QStringList discarded{ChargeDockDevice::s_sDiscardedBayHeartbeat, "12345", "3", "2"};
        m_pEmulator->SetBayRecordVersion(3);
        QTRY_VERIFY(capture.Logged(MessageCapture::Debug, discarded) >= 2);
        // Sampled after two discards and compared after at least six, which shows discarded
        // records leave the counter unchanged.
        const QVariant counter = BayValue(pDevice, 1, BayItem::sHeartbeatCounter);
        QTRY_VERIFY(capture.Logged(MessageCapture::Debug, discarded) >= 6);
        QCOMPARE(BayValue(pDevice, 1, BayItem::sHeartbeatCounter), counter);
    }

    // Bays reported after the dock was found get their maps when the dock's bay count rises.
    void BaysAreAddedWhenTheBayCountRises()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345", 3));
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays), QStringList({"0", "1", "2"}));
        // Bay 5 lies beyond the bay count of 3; after 300 ms it has still not been added.
        m_pEmulator->SendBayHeartbeat(5);
        QTest::qWait(300);
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays), QStringList({"0", "1", "2"}));
        // Raising the count to 6 makes bays 3 to 5 appear and lets bay 5's data land.
        m_pEmulator->SetBayCount(6);
        QTRY_COMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays),
                     QStringList({"0", "1", "2", "3", "4", "5"}));
        QTRY_COMPARE(BayValue(pDevice, 5, BayItem::sBatterySoc).toUInt(), 55u);
    }

    // Every image reaches the dock byte for byte; the version is cleared at completion and the
    // dock's next heartbeat brings the package's.
    void CorvidDockIsUpdated()
    {
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345", 2));
        QVERIFY(pDevice);
        // The emulator is told which images to expect, so it can count the bytes it verifies for
        // each target.
        m_pEmulator->ExpectDockImages(m_Package.images);
        // Messages the emulator emits before it reports completion.
        m_pEmulator->Peer().SetMessagesBeforeCompletion({"Images verified"}, {"Charge slot hub restarted"});
        QList<int> progress;
        QStringList seenMessages;
        bool fVersionCleared = false;
        QObject context;
        // Tied to context, so the connection ends with the test. The lambda records progress
        // values without consecutive repeats, gathers every update message, and notes whether the
        // version was ever null.
        connect(pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, &context, [&] {
            const QVariant value = pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress);
            if (value.isValid() && (progress.isEmpty() || progress.last() != value.toInt()))
            {
                progress.append(value.toInt());
            }
            seenMessages += pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).toStringList();
            fVersionCleared = fVersionCleared || pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).isNull();
        });
        QVERIFY(pDevice->RequestFirmwareUpdate(m_Package.sId));
        // The update counts as finished once the emulator has rebooted once.
        QTRY_COMPARE_WITH_TIMEOUT(m_pEmulator->Reboots(), 1, 10000);
        QVERIFY2(m_pEmulator->Peer().GetFailureReason().isEmpty(),
                 qPrintable(m_pEmulator->Peer().GetFailureReason()));
        const QByteArray controller = m_Package.images.value("controller");
        const QByteArray hub = m_Package.images.value("controller-hub");
        const QByteArray chargeSlotHub = m_Package.images.value("charge-slot-hub");
        // Image ids 2 to 5; ids 4 and 5 both take the charge-slot-hub image, so that image is
        // verified twice.
        QCOMPARE(m_pEmulator->Peer().GetVerifiedBytes(2), quint32(controller.size()));
        QCOMPARE(m_pEmulator->Peer().GetVerifiedBytes(3), quint32(hub.size()));
        QCOMPARE(m_pEmulator->Peer().GetVerifiedBytes(4), quint32(chargeSlotHub.size()));
        QCOMPARE(m_pEmulator->Peer().GetVerifiedBytes(5), quint32(chargeSlotHub.size()));
        QTRY_COMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), m_Package.sVersion);
        QVERIFY(fVersionCleared);
        QVERIFY(!pDevice->IsUpdating());
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).isNull());
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress).isNull());
        QVERIFY(seenMessages.contains("Charge slot hub restarted"));
        QVERIFY(seenMessages.contains("Images verified"));
        // The dock names its images one after the other, so the total grows as it goes.
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
        // The maximum equals the last value, so progress never went above 100.
        QCOMPARE(*std::max_element(progress.cbegin(), progress.cend()), 100);
    }

    void UpdateEndsWhenTheDockIsLost_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::addColumn<QString>("reason");
        // The port is found gone at the next scan, long before the inactivity time-out.
        QTest::newRow("unplugged") << true << VRN::UpdateSession::s_sUnplugged;
        QTest::newRow("stalled") << false << VRN::Crc16Device::s_sFirmwareUpdateStalled;
    }

    // The update ends with a reason; the dock, no longer heard, is then removed.
    void UpdateEndsWhenTheDockIsLost()
    {
        QFETCH(bool, unplug);
        QFETCH(QString, reason);
        const VRN::Device::Ptr_t pDevice = Found(Dock("12345", 2));
        QVERIFY(pDevice);
        QSignalSpy removed(m_pController.get(), &VRN::DeviceController::DeviceRemoved);
        FwUpdateSession& session = pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession();
        FwUpdateSession::Timeouts_t timeouts = session.GetTimeouts();
        // When unplugged, 600000 ms of inactivity leaves only the scan to notice the loss. When
        // stalled, 500 ms ends the update quickly.
        timeouts.dwInactivity = unplug ? 600000 : 500;
        session.SetTimeouts(timeouts);
        m_pEmulator->ExpectDockImages(m_Package.images);
        if (unplug)
        {
            // The emulator disappears after three data requests.
            m_pEmulator->UnplugAfterDataRequests(3);
        }
        else
        {
            m_pEmulator->StopAfterDataRequests(3);
        }
        QVERIFY(pDevice->RequestFirmwareUpdate(m_Package.sId));
        // Waiting first for the update to start makes the next wait see it end, rather than pass
        // before it begins.
        QTRY_VERIFY(pDevice->IsUpdating());
        QTRY_VERIFY_WITH_TIMEOUT(!pDevice->IsUpdating(), 5000);
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress).isNull());
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).toStringList().contains(reason));
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 5000);
    }

    void ImageTargetsOfTheModels()
    {
        MessageCapture capture;
        // The devices are built directly on a connector with id "1", with no controller or
        // emulator.
        const auto pConnector = QSharedPointer<VRN::Zarn::UsbConnector>::create(QStringLiteral("1"));
        CorvidChargeDockDevice corvid(pConnector, {});
        QCOMPARE(corvid.GetFwImageTargetString(2), QStringLiteral("controller"));
        QCOMPARE(corvid.GetFwImageTargetString(3), QStringLiteral("controller-hub"));
        QCOMPARE(corvid.GetFwImageTargetString(4), QStringLiteral("charge-slot-hub"));
        QCOMPARE(corvid.GetFwImageTargetString(5), QStringLiteral("charge-slot-hub"));
        // Image id 1 has no target: an empty string and exactly one warning naming the id.
        QCOMPARE(corvid.GetFwImageTargetString(1), QString());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Unrecognized Image ID", "1"}), 1);

        KvelChargeDockDevice kvel(pConnector);
        QCOMPARE(kvel.GetFamily(), QStringLiteral("kvelChargeDock"));
        QVERIFY(!kvel.IsUpdateable());
        // Kvel has no target for any id; each call logs one warning carrying that id.
        for (const quint16 wImage : {1, 2, 5})
        {
            QCOMPARE(kvel.GetFwImageTargetString(wImage), QString());
            QCOMPARE(capture.Logged(MessageCapture::Warning,
                                    {KvelChargeDockDevice::s_sUpdatesNotSupported, QString::number(wImage)}),
                     1);
        }
        // Refused even with a valid package id.
        QVERIFY(!kvel.RequestFirmwareUpdate(m_Package.sId));
    }

    void ControllersGiveTheDockSetWithoutFamily()
    {
        CorvidChargeDockController corvid(m_pPackages);
        VRN::Zarn::KvelChargeDockController kvel;
        // Both controllers' defaults contain bays but an empty family; each controller reports its
        // family itself.
        for (const VRN::DeviceController* pController : {static_cast<VRN::DeviceController*>(&corvid),
                                                         static_cast<VRN::DeviceController*>(&kvel)})
        {
            const auto pDefaults = pController->GetDefaultAttributesMap();
            QVERIFY(pDefaults->Contains(DockItem::sBays));
            QCOMPARE(pDefaults->GetValue(DeviceAttributes::Item::sFamily).toString(), QString());
        }
        QCOMPARE(corvid.GetFamily(), QStringLiteral("corvidChargeDock"));
        QCOMPARE(kvel.GetFamily(), QStringLiteral("kvelChargeDock"));
    }

    void TransactionIdsWrapAround()
    {
        // The counter starts at 1. After 65534 calls wLast is 65535, and quint16(65535 + 1) is 0,
        // so the next id must be 0; 70000 calls take it past that point.
        VRN::Zarn::TransactionCounter counter;
        quint16 wLast = counter.Next();
        QCOMPARE(wLast, quint16(1));
        for (int i = 0; i < 70000; ++i)
        {
            const quint16 wNext = counter.Next();
            QCOMPARE(wNext, quint16(wLast + 1));
            wLast = wNext;
        }
    }
};

QTEST_GUILESS_MAIN(ChargeDockUsbTest)
#include "tst_charge_dock_usb.moc"
