/*
 * Tests the serial USB device controllers of two families, lm60 transmitters and recorders,
 * against emulators attached to a virtual USB bus. initTestCase loads one firmware package per
 * family through its packet controller. init builds a fresh bus for every test, and cleanup tears
 * down controller, emulator and bus in that order. Each test starts an emulator plus the matching
 * controller, whose scanner polls every s_dwScanPeriod, and waits for DeviceAdded. It then drives
 * a firmware update or injects a fault such as silence, a corrupt reply, an unplug or a stall.
 * Results are read back through device attributes, DeviceAdded/DeviceRemoved spies and the
 * FwUpdateSession state, which the namespace helpers reach by casting the device to Crc16Device.
 */
#include "core/DeviceAttributes.h"
#include "core/TransmitterDeviceAttributes.h"
#include "devices/UsbScanner.h"
#include "devices/serial/Crc16Device.h"
#include "devices/serial/FwUpdateSession.h"
#include "devices/serial/Lm60TransmitterController.h"
#include "devices/serial/Lm60TransmitterDevice.h"
#include "devices/serial/RecorderController.h"
#include "devices/serial/RecorderDevice.h"
#include "firmware/Lm60TransmitterFwPacket.h"
#include "firmware/RecorderFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/Lm60Emulator.h"
#include "tests/support/serial/RecorderEmulator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::DeviceAttributes;
using VRN::DeviceController;
using VRN::FwUpdateSession;
using VRN::Test::FpkFixture;
using VRN::Test::Lm60Emulator;
using VRN::Test::RecorderEmulator;
using VRN::Test::SerialDeviceEmulator;
using Reboot_e = VRN::Test::SerialDeviceEmulator::Reboot_e;
using VRN::Test::MessageCapture;

namespace
{

// Family keys used as data-row values; every helper compares against s_sLm60 only, so any other
// string selects the recorder branch.
const QString s_sLm60 = QStringLiteral("lm60");
const QString s_sRecorder = QStringLiteral("recorder");
// Short scanner period so that several ValidateConnectors ticks pass within the default QTRY wait.
constexpr unsigned int s_dwScanPeriod = 50;

// What LoadPackage collected for one family: the id carried by PacketAdded, the version the packet
// controller reports for it, and the images from GetApplicationBinaries.
struct Package_t
{
    QString sId;
    QString sVersion;
    QMap<QString, QByteArray> images;
};

// The waits after an update, shortened for one device: a short pause for its reboot and quick
// version reads, within two seconds.
void ShortenWaitsAfterUpdate(const VRN::Device::Ptr_t& pDevice, uint32_t dwReturn = 2000)
{
    // The timeouts are copied out, changed and written back whole, so fields not touched here keep
    // the session's values.
    FwUpdateSession& session = pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession();
    FwUpdateSession::Timeouts_t timeouts = session.GetTimeouts();
    // With 20 for both the reboot pause and the version poll, the version is asked for repeatedly
    // within dwReturn; e.g. 2000 allows dozens of polls before the session gives up.
    timeouts.dwRebootPause = 20;
    timeouts.dwVersionPoll = 20;
    timeouts.dwReturn = dwReturn;
    session.SetTimeouts(timeouts);
}

// Only the transfer's inactivity limit changes: a small value makes a stalled transfer end
// quickly, while a huge one (600000) leaves the unplug as the only way out.
void SetInactivityTimeout(const VRN::Device::Ptr_t& pDevice, uint32_t dwInactivity)
{
    FwUpdateSession& session = pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession();
    FwUpdateSession::Timeouts_t timeouts = session.GetTimeouts();
    timeouts.dwInactivity = dwInactivity;
    session.SetTimeouts(timeouts);
}

// Session state seen through the same Crc16Device cast as the helpers above.
FwUpdateSession::State_e SessionState(const VRN::Device::Ptr_t& pDevice)
{
    return pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession().GetState();
}

} // namespace

class SerialUsbDevicesTest : public QObject
{
    Q_OBJECT

private:
    // One temporary folder per family, so each packet controller scans a directory that holds only
    // its own update.fpk and LoadPackage can wait for exactly one PacketAdded.
    QTemporaryDir m_Lm60Folder;
    QTemporaryDir m_RecorderFolder;
    // Created once in initTestCase and shared by every controller and device the tests build, so
    // the loaded packages stay available across tests.
    VRN::PacketController::Ptr_t m_pLm60Packages;
    VRN::PacketController::Ptr_t m_pRecorderPackages;
    Package_t m_Lm60Package;
    Package_t m_RecorderPackage;
    // Per-test objects: init creates the bus, Start fills the emulator and controller, cleanup
    // resets all three.
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pRoot;
    std::unique_ptr<SerialDeviceEmulator> m_pEmulator;
    std::unique_ptr<DeviceController> m_pController;

    // Writes a valid package of the family into the folder, points the packet controller at it and
    // refreshes. It returns false if the write fails, if exactly one PacketAdded does not arrive
    // within qWaitFor's default wait, or if the package yields no images.
    static bool LoadPackage(const QTemporaryDir& folder, const QString& sFamily,
                            const VRN::PacketController::Ptr_t& pController, Package_t& package)
    {
        // The spy is attached before Refresh so a PacketAdded emitted during the refresh is not
        // missed.
        QSignalSpy added(pController.data(), &VRN::PacketController::PacketAdded);
        if (!FpkFixture::WriteFile(folder.filePath("update.fpk"), FpkFixture::ValidPackage(sFamily, 3)))
        {
            return false;
        }
        pController->SetDirectory(QDir(folder.path()));
        pController->Refresh();
        // Waits for exactly one addition; a second package appearing in the folder would keep this
        // false.
        if (!QTest::qWaitFor([&] { return added.count() == 1; }))
        {
            return false;
        }
        package.sId = added.at(0).at(0).toString();
        package.sVersion = pController->GetVersion(package.sId);
        package.images = pController->GetApplicationBinaries(package.sId);
        return !package.images.isEmpty();
    }

    // Package for the family key; any key other than s_sLm60 gets the recorder package.
    const Package_t& PackageOf(const QString& sFamily) const
    {
        return sFamily == s_sLm60 ? m_Lm60Package : m_RecorderPackage;
    }

    // An emulator of the family on the virtual bus, and the family's controller scanning for it.
    void Start(const QString& sFamily, const QString& sUsbSerial, const QString& sDescription = QString())
    {
        // Each call replaces m_pEmulator and m_pController, destroying those of an earlier Start
        // in the same test.
        if (sFamily == s_sLm60)
        {
            Lm60Emulator::Identity_t identity{sUsbSerial, "4711", "Stage left", "1.2.3.4"};
            // An empty description keeps the emulator's default, which the foreign-device test
            // overrides to make the device look like another product.
            if (!sDescription.isEmpty())
            {
                identity.sDescription = sDescription;
            }
            // The emulator is placed on the bus before the controller exists; the controller only
            // finds it once its scanner runs.
            m_pEmulator = std::make_unique<Lm60Emulator>(*m_pRoot, identity);
            m_pController = std::make_unique<VRN::Lm60::TransmitterController>(m_pLm60Packages);
        }
        else
        {
            RecorderEmulator::Identity_t identity{sUsbSerial, "170042", "2.0.1.9"};
            if (!sDescription.isEmpty())
            {
                identity.sDescription = sDescription;
            }
            m_pEmulator = std::make_unique<RecorderEmulator>(*m_pRoot, identity);
            m_pController = std::make_unique<VRN::Recorder::RecorderController>(m_pRecorderPackages);
        }
        // The period is set before StartScanner so the first scan already uses it.
        m_pController->SetScannerPeriod(s_dwScanPeriod);
        m_pController->StartScanner();
    }

    // Device ids as the controllers report them after reading the emulators' identities in Start;
    // GetDevice is keyed by these, not by the USB serial.
    QString SerialNumber(const QString& sFamily) const { return sFamily == s_sLm60 ? "4711" : "170042"; }
    // USB serials the controllers accept as their own family; the foreign-device rows use others.
    QString UsbSerial(const QString& sFamily) const { return sFamily == s_sLm60 ? "LM60A0001" : "VRN_17_REC0001"; }

    // First UsbScanner among the controller's children, used to count scan ticks.
    VRN::UsbScanner* Scanner() const { return m_pController->findChild<VRN::UsbScanner*>(); }

    // Single-column data table that runs a test once per family.
    static void FamilyRows()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("lm60") << s_sLm60;
        QTest::newRow("recorder") << s_sRecorder;
    }

    // What the device read from its command line when it was found.
    void CheckReadValues(const QString& sFamily, const VRN::Device::Ptr_t& pDevice) const
    {
        // QVERIFY/QCOMPARE return from this helper only, so callers must check
        // QTest::currentTestFailed before going on.
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetConnectorId(), m_pEmulator->ConnectorId());
        QCOMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), m_pEmulator->Version());
        QCOMPARE(pDevice->GetAttributes()->GetSubItemValue(DeviceAttributes::Item::sFirmwareVersion, "build"),
                 QVariant(sFamily == s_sLm60 ? 4u : 9u));
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sIsUpdateable).toBool());
        // Only the transmitter has the name attribute.
        if (sFamily == s_sLm60)
        {
            QCOMPARE(pDevice->GetValue(VRN::TransmitterDeviceAttributes::Attributes::Item::sName).toString(),
                     QStringLiteral("Stage left"));
        }
    }

    // Updates the device and checks that every image arrived whole, with progress up to 100,
    // and that the device rebooted into the version the host announced for the package.
    void UpdateAndCheckTransfer(const QString& sFamily, const VRN::Device::Ptr_t& pDevice, Reboot_e reboot)
    {
        const Package_t& package = PackageOf(sFamily);
        // The emulator is told which images to expect so its peer can check every received block
        // against them.
        m_pEmulator->ExpectImages(package.images);
        // Reboot after the transfer with a delay of 30, either keeping the link or replugging, as
        // the caller chooses.
        m_pEmulator->SetReboot(reboot, 30);
        ShortenWaitsAfterUpdate(pDevice);
        QList<int> progress;
        // Local context object: the connection dies with it at return, so the lambda that captures
        // locals by reference never runs afterwards.
        QObject context;
        connect(pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, &context, [&] {
            const QVariant value = pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress);
            // Reads where the progress attribute is unset are skipped; it is cleared once the
            // update is over.
            if (value.isValid())
            {
                progress.append(value.toInt());
            }
        });
        QVERIFY(pDevice->RequestFirmwareUpdate(package.sId));
        // One reboot marks the end of the transfer; the checks below read the peer's state after
        // it.
        QTRY_COMPARE(m_pEmulator->Reboots(), 1);
        // Any failure the peer noted during the transfer is printed as the test message.
        QVERIFY2(m_pEmulator->Peer().GetFailureReason().isEmpty(), qPrintable(m_pEmulator->Peer().GetFailureReason()));
        const QMap<quint16, VRN::Test::Crc16SerialPeer::Descriptor_t> descriptors =
            m_pEmulator->Peer().GetDescriptors();
        // One descriptor per image in the package.
        QCOMPARE(descriptors.size(), package.images.size());
        qsizetype nTotal = 0;
        for (const QByteArray& image : package.images)
        {
            nTotal += image.size();
        }
        quint32 dwVerified = 0;
        // Each descriptor must be verified to its full dwSize, and the sum must equal the
        // package's byte count, e.g. three lm60 images of sizes a, b and c need a+b+c verified
        // bytes.
        for (auto it = descriptors.cbegin(); it != descriptors.cend(); ++it)
        {
            QCOMPARE(m_pEmulator->Peer().GetVerifiedBytes(it.key()), it.value().dwSize);
            dwVerified += m_pEmulator->Peer().GetVerifiedBytes(it.key());
        }
        QCOMPARE(qsizetype(dwVerified), nTotal);
        QVERIFY(!progress.isEmpty());
        // Progress may jump and repeat, but its highest reported value must be 100.
        QCOMPARE(*std::max_element(progress.cbegin(), progress.cend()), 100);
        // Prefix match: the emulator's version after reboot has to begin with the package version.
        QVERIFY(m_pEmulator->Version().startsWith(package.sVersion));
        QVERIFY(m_pEmulator->Version() != QStringLiteral("1.2.3.4"));
    }

    // Outcome of StartFindAndUpdate; the spies are heap-held so they keep counting adds and
    // removes after the helper returns.
    struct Updated_t
    {
        VRN::Device::Ptr_t pDevice;
        std::unique_ptr<QSignalSpy> pAdded;
        std::unique_ptr<QSignalSpy> pRemoved;
    };

    // Starts the family's device, checks what it read when it was found, and updates it.
    void StartFindAndUpdate(const QString& sFamily, Reboot_e reboot, Updated_t& updated)
    {
        Start(sFamily, UsbSerial(sFamily));
        // Spies are attached right after Start, before any event-loop turn, so the first
        // DeviceAdded is counted.
        updated.pAdded = std::make_unique<QSignalSpy>(m_pController.get(), &DeviceController::DeviceAdded);
        updated.pRemoved = std::make_unique<QSignalSpy>(m_pController.get(), &DeviceController::DeviceRemoved);
        QTRY_COMPARE(updated.pAdded->count(), 1);
        const QString sId = SerialNumber(sFamily);
        // DeviceAdded carries (family, device id).
        QCOMPARE(updated.pAdded->at(0).at(1).toString(), sId);
        QCOMPARE(updated.pAdded->at(0).at(0).toString(), m_pController->GetFamily());
        updated.pDevice = m_pController->GetDevice(sId);
        CheckReadValues(sFamily, updated.pDevice);
        // The update is skipped once a check has failed, e.g. when pDevice is null.
        if (!QTest::currentTestFailed())
        {
            UpdateAndCheckTransfer(sFamily, updated.pDevice, reboot);
        }
    }

    // Every value "updateMessages" takes from now on.
    void RecordUpdateMessages(const VRN::Device::Ptr_t& pDevice, QObject* pContext, QList<QStringList>& history)
    {
        // The lambda keeps its own copy of pDevice and appends to history, so history must outlive
        // pContext's connection.
        connect(pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, pContext,
                [pDevice, &history](const QString&, const VRN::AttributeItem::ItemViewList_t& views) {
                    // Only updates that include "updateMessages" are recorded, empty lists too,
                    // which lets a test assert that every recorded value was empty.
                    if (VRN::AttributeItem::ItemView_t::Contains(views, DeviceAttributes::Item::sUpdateMessages))
                    {
                        history.append(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).toStringList());
                    }
                });
    }

    // Starts the family's device and an update that the device breaks off after its fifth data
    // request; the update must end on its own with the reason in "updateMessages".
    VRN::Device::Ptr_t StartBrokenUpdate(const QString& sFamily, uint32_t dwInactivity = 300)
    {
        // Returns a null pointer if the device is not known yet or if RequestFirmwareUpdate
        // refuses the package.
        const QString sId = SerialNumber(sFamily);
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice(sId);
        if (!pDevice)
        {
            return {};
        }
        // The inactivity limit is set before the request so it already governs the transfer; the
        // default of 300 lets a stall end the update quickly.
        SetInactivityTimeout(pDevice, dwInactivity);
        m_pEmulator->ExpectImages(PackageOf(sFamily).images);
        return pDevice->RequestFirmwareUpdate(PackageOf(sFamily).sId) ? pDevice : VRN::Device::Ptr_t();
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        // Qt's test mode redirects QStandardPaths to test locations so the tests do not write to
        // the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        m_pLm60Packages = VRN::Test::MakeFamilyController("LM60 Transmitter");
        m_pRecorderPackages = VRN::Test::MakeFamilyController("Recorder");
        // Packages are loaded once for the whole run; every test reuses m_Lm60Package and
        // m_RecorderPackage.
        QVERIFY(LoadPackage(m_Lm60Folder, "LM60 Transmitter", m_pLm60Packages, m_Lm60Package));
        QVERIFY(LoadPackage(m_RecorderFolder, "Recorder", m_pRecorderPackages, m_RecorderPackage));
        // The transmitter package carries three images and the recorder package one, which the
        // transfer and image-id tests rely on.
        QCOMPARE(m_Lm60Package.images.size(), 3);
        QCOMPARE(m_RecorderPackage.images.size(), 1);
    }

    void init()
    {
        // Fresh bus per test so no emulator from an earlier test is still attached.
        m_pRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
    }

    void cleanup()
    {
        // Controller first, since its devices use ports the emulator provides, then the emulator,
        // then the bus they sit on.
        m_pController.reset();
        m_pEmulator.reset();
        m_pRoot.reset();
    }

    void DeviceRebootedBehindItsBridgeShowsItsNewVersion_data() { FamilyRows(); }

    void DeviceRebootedBehindItsBridgeShowsItsNewVersion()
    {
        QFETCH(QString, family);
        Updated_t updated;
        // KeepLink: the device reboots without leaving the bus, so the controller must keep the
        // same device object.
        StartFindAndUpdate(family, Reboot_e::KeepLink, updated);
        if (QTest::currentTestFailed())
        {
            return;
        }
        const VRN::Device::Ptr_t pDevice = updated.pDevice;
        // The version is re-read after the reboot and must match what the emulator now reports.
        QTRY_COMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), m_pEmulator->Version());
        QTRY_VERIFY(!pDevice->IsUpdating());
        // Progress is cleared once the update has ended.
        QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress).isValid());
        QCOMPARE(updated.pRemoved->count(), 0);
        QCOMPARE(m_pController->GetDevice(SerialNumber(family)), pDevice);
    }

    void DeviceBackOnANewPortIsFoundAgainWithItsNewVersion_data() { FamilyRows(); }

    void DeviceBackOnANewPortIsFoundAgainWithItsNewVersion()
    {
        QFETCH(QString, family);
        Updated_t updated;
        StartFindAndUpdate(family, Reboot_e::Replug, updated);
        if (QTest::currentTestFailed())
        {
            return;
        }
        // A device that left the bus is dropped and found again as a new device.
        const QString sId = SerialNumber(family);
        // The replug gives one removal and a second addition, under the same serial number.
        QTRY_COMPARE(updated.pAdded->count(), 2);
        QCOMPARE(updated.pRemoved->count(), 1);
        QCOMPARE(updated.pRemoved->at(0).at(1).toString(), sId);
        const VRN::Device::Ptr_t pBack = m_pController->GetDevice(sId);
        QVERIFY(pBack);
        // A new device object replaces the old one; the old pointer is stale.
        QVERIFY(pBack != updated.pDevice);
        QCOMPARE(pBack->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), m_pEmulator->Version());
        QVERIFY(!pBack->IsUpdating());
    }

    void EachControllerTakesOnlyItsFamily()
    {
        // Both emulators sit on one bus so each controller sees both ports and must pick its own.
        Lm60Emulator lm60(*m_pRoot, {"LM60A0007", "4711", "Stage left", "1.2.3.4"});
        RecorderEmulator recorder(*m_pRoot, {"VRN_17_REC0007", "170042", "2.0.1.9"});
        VRN::Lm60::TransmitterController lm60Controller(m_pLm60Packages);
        VRN::Recorder::RecorderController recorderController(m_pRecorderPackages);
        QSignalSpy lm60Added(&lm60Controller, &DeviceController::DeviceAdded);
        QSignalSpy recorderAdded(&recorderController, &DeviceController::DeviceAdded);
        for (DeviceController* pController : {static_cast<DeviceController*>(&lm60Controller),
                                              static_cast<DeviceController*>(&recorderController)})
        {
            pController->SetScannerPeriod(s_dwScanPeriod);
            pController->StartScanner();
        }
        QTRY_COMPARE(lm60Added.count(), 1);
        QTRY_COMPARE(recorderAdded.count(), 1);
        // DeviceAdded arguments: each controller's family string and the serial number read from
        // its device.
        QCOMPARE(lm60Added.at(0), (QVariantList{"lm60Transmitter", "4711"}));
        QCOMPARE(recorderAdded.at(0), (QVariantList{"RECORDER", "170042"}));
        // Three more scan ticks give a late wrong addition time to show up before the device lists
        // are compared.
        QSignalSpy ticks(recorderController.findChild<VRN::UsbScanner*>(), &VRN::Scanner::ValidateConnectors);
        QTRY_VERIFY(ticks.count() >= 3);
        // Waits until neither controller is still creating a device, so the lists below are final.
        QTRY_VERIFY(lm60Controller.IsCreationIdle() && recorderController.IsCreationIdle());
        QCOMPARE(lm60Controller.GetDeviceIds(), QStringList{"4711"});
        QCOMPARE(recorderController.GetDeviceIds(), QStringList{"170042"});
        QCOMPARE(lm60Controller.GetDevice("4711")->GetConnectorId(), lm60.ConnectorId());
        QCOMPARE(recorderController.GetDevice("170042")->GetConnectorId(), recorder.ConnectorId());
    }

    void FailedInitialisationIsRetriedAtTheNextFind_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("fault");
        // Faults: no answer at all, answers delayed by 700, or one corrupted reply.
        QTest::newRow("lm60 never answers") << s_sLm60 << "silent";
        QTest::newRow("lm60 answers late") << s_sLm60 << "late";
        QTest::newRow("lm60 corrupts a reply") << s_sLm60 << "corrupt";
        QTest::newRow("recorder never answers") << s_sRecorder << "silent";
        QTest::newRow("recorder corrupts a reply") << s_sRecorder << "corrupt";
    }

    void FailedInitialisationIsRetriedAtTheNextFind()
    {
        QFETCH(QString, family);
        QFETCH(QString, fault);
        Start(family, UsbSerial(family));
        // Faults are set after Start but before the event loop runs, so the first initialisation
        // already meets them.
        m_pEmulator->SetSilent(fault == "silent");
        m_pEmulator->SetReplyDelay(fault == "late" ? 700 : 0);
        m_pEmulator->CorruptNextReplies(fault == "corrupt" ? 1 : 0);
        QSignalSpy failed(m_pController.get(), &DeviceController::DeviceInitializationFailed);
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        // Up to ten seconds for the failed initialisation to be reported.
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 1, 10000);
        // A failed device leaves no entry behind, not even one keyed by its connector id.
        QVERIFY(!m_pController->GetDeviceIds().contains(m_pEmulator->ConnectorId()));
        // The corrupt count was one reply and is used up; clearing silence and delay lets the next
        // find succeed.
        m_pEmulator->SetSilent(false);
        m_pEmulator->SetReplyDelay(0);
        // The retry happens on a later scan without further action from the test.
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        QCOMPARE(m_pController->GetDeviceIds(), QStringList{SerialNumber(family)});
    }

    void ForeignDeviceBecomesAPlaceholderAndIsNotRetried_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("usbSerial");
        QTest::addColumn<QString>("description");
        // Rows where the USB description or serial does not match the filter, so the port is not
        // treated as a family device.
        QTest::newRow("lm60 filter, other description") << s_sLm60 << "LM60A0002" << "LM60 Transmitter Dock";
        QTest::newRow("recorder filter, serial number of another device")
            << s_sRecorder << "FT0042" << "VRN_17_REC";
    }

    void ForeignDeviceBecomesAPlaceholderAndIsNotRetried()
    {
        QFETCH(QString, family);
        QFETCH(QString, usbSerial);
        QFETCH(QString, description);
        // The capture starts before Start so the placeholder's initialisation log is caught.
        MessageCapture capture;
        Start(family, usbSerial, description);
        // The emulator never answers; the placeholder must appear without any command-line
        // exchange.
        m_pEmulator->SetSilent(true);
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        const QString sConnectorId = m_pEmulator->ConnectorId();
        // A placeholder is keyed by its connector id, since no serial number was read.
        QTRY_VERIFY_WITH_TIMEOUT(m_pController->GetDeviceIds().contains(sConnectorId), 10000);
        const VRN::Device::Ptr_t pPlaceholder = m_pController->GetDevice(sConnectorId);
        // Placeholders report the generic family, not the controller's.
        QCOMPARE(pPlaceholder->GetFamily(), DeviceController::s_sGenericDeviceFamily);
        QCOMPARE(pPlaceholder->GetConnectorId(), sConnectorId);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Generic USB device initialized", sConnectorId}), 1);

        // Command-line texts received so far; five more scan ticks must add none, showing the port
        // is not probed again.
        const int nCliTexts = m_pEmulator->ReceivedCliCount();
        QSignalSpy ticks(Scanner(), &VRN::Scanner::ValidateConnectors);
        QTRY_VERIFY(ticks.count() >= 5);
        QTRY_VERIFY(m_pController->IsCreationIdle());
        QCOMPARE(m_pEmulator->ReceivedCliCount(), nCliTexts);
        // A placeholder is not announced through DeviceAdded.
        QCOMPARE(added.count(), 0);
        QCOMPARE(m_pController->GetDeviceIds(), QStringList{sConnectorId});

        // At quit the placeholder goes too, reported under the controller's family.
        QSignalSpy removed(m_pController.get(), &DeviceController::DeviceRemoved);
        m_pController->RemoveDevice(sConnectorId, true);
        QCOMPARE(removed.count(), 1);
        // Although the placeholder's own family is generic, the removal signal carries the
        // controller's family.
        QCOMPARE(removed.at(0).at(0).toString(), m_pController->GetFamily());
    }

    void DeviceUnpluggedDuringTheUpdateEndsItAndIsRemoved_data() { FamilyRows(); }

    void DeviceUnpluggedDuringTheUpdateEndsItAndIsRemoved()
    {
        QFETCH(QString, family);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QSignalSpy removed(m_pController.get(), &DeviceController::DeviceRemoved);
        QTRY_COMPARE(added.count(), 1);
        // The emulator leaves the bus after its fifth data request, mid-transfer.
        m_pEmulator->UnplugAfterDataRequests(5);
        // Its port is found gone at the next scan: the inactivity time-out is never reached.
        const VRN::Device::Ptr_t pDevice = StartBrokenUpdate(family, 600000);
        QVERIFY(pDevice);
        QTRY_VERIFY(pDevice->IsUpdating());
        // s_sUnplugged in "updateMessages" marks the end; IsUpdating must already be false when it
        // appears.
        QTRY_VERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages)
                        .toStringList()
                        .contains(VRN::UpdateSession::s_sUnplugged));
        QVERIFY(!pDevice->IsUpdating());
        // The unplugged device is then removed under its serial number and is gone from the
        // controller.
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toString(), SerialNumber(family));
        QVERIFY(!m_pController->GetDevice(SerialNumber(family)));
    }

    void DeviceThatStopsAskingEndsTheUpdateAndStays()
    {
        Start(s_sLm60, UsbSerial(s_sLm60));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QSignalSpy removed(m_pController.get(), &DeviceController::DeviceRemoved);
        QTRY_COMPARE(added.count(), 1);
        // The emulator stops asking for data after five requests but stays on the bus; the 300
        // inactivity limit from StartBrokenUpdate ends the transfer.
        m_pEmulator->StopAfterDataRequests(5);
        const VRN::Device::Ptr_t pDevice = StartBrokenUpdate(s_sLm60);
        QVERIFY(pDevice);
        QTRY_VERIFY(pDevice->IsUpdating());
        // The stall is reported as s_sFirmwareUpdateStalled.
        QTRY_VERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages)
                        .toStringList()
                        .contains(VRN::Crc16Device::s_sFirmwareUpdateStalled));
        QVERIFY(!pDevice->IsUpdating());
        // Two scan ticks pass and the device is still there and is the same object: a stall does
        // not remove it.
        QSignalSpy ticks(Scanner(), &VRN::Scanner::ValidateConnectors);
        QTRY_VERIFY(ticks.count() >= 2);
        QTRY_VERIFY(m_pController->IsCreationIdle());
        QCOMPARE(removed.count(), 0);
        QCOMPARE(m_pController->GetDevice(SerialNumber(s_sLm60)), pDevice);
    }

    void VersionNotReadAfterTheUpdateIsExplainedInUpdateMessages_data() { FamilyRows(); }

    void VersionNotReadAfterTheUpdateIsExplainedInUpdateMessages()
    {
        QFETCH(QString, family);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QTRY_COMPARE(added.count(), 1);
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice(SerialNumber(family));
        ShortenWaitsAfterUpdate(pDevice);
        m_pEmulator->ExpectImages(PackageOf(family).images);
        // The device reboots after 10 and then stays silent, so every version read after the
        // update fails.
        m_pEmulator->SetReboot(Reboot_e::KeepLink, 10);
        m_pEmulator->SetSilentAfterReboot(true);
        MessageCapture capture;
        QVERIFY(pDevice->RequestFirmwareUpdate(PackageOf(family).sId));
        QTRY_COMPARE(m_pEmulator->Reboots(), 1);
        // At least two warnings show the version was polled more than once within the 2000 return
        // window.
        QTRY_VERIFY(capture.Logged(MessageCapture::Warning, {"Failed to load attribute", "firmwareVersion"}) >= 2);
        // Five seconds cover the 2000 return wait plus the transfer.
        QTRY_VERIFY_WITH_TIMEOUT(!pDevice->IsUpdating() && SessionState(pDevice) == FwUpdateSession::State_e::Ended,
                                 5000);
        // The only message left is s_sVersionNotRead, and version and progress are both unset.
        QCOMPARE(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).toStringList(),
                 QStringList{FwUpdateSession::s_sVersionNotRead});
        QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).isValid());
        QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress).isValid());
    }

    void CompletionReportedAfterTheDisconnectIsNoFailure_data() { FamilyRows(); }

    void CompletionReportedAfterTheDisconnectIsNoFailure()
    {
        QFETCH(QString, family);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QTRY_COMPARE(added.count(), 1);
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice(SerialNumber(family));
        // Return wait of 10000, longer than the 2500 reboot below, so the device is back before
        // the session gives up.
        ShortenWaitsAfterUpdate(pDevice, 10000);
        // The device disconnects first and reports completion after it, then reboots for longer
        // than the transfer's inactivity limit.
        SetInactivityTimeout(pDevice, 1000);
        // The peer reports completion only after disconnecting, an order the session must still
        // treat as success.
        m_pEmulator->Peer().SetCompleteBeforeDisconnect(false);
        m_pEmulator->ExpectImages(PackageOf(family).images);
        m_pEmulator->SetReboot(Reboot_e::KeepLink, 2500);
        QObject context;
        QList<QStringList> history;
        RecordUpdateMessages(pDevice, &context, history);
        // Ended carries the outcome as its first argument.
        QSignalSpy ended(&pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession(), &FwUpdateSession::Ended);
        QVERIFY(pDevice->RequestFirmwareUpdate(PackageOf(family).sId));
        // Up to 20 seconds: transfer, 2500 reboot and version reads.
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.at(0).at(0).value<FwUpdateSession::Outcome_e>(), FwUpdateSession::Outcome_e::Succeeded);
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion)
                    .toString()
                    .startsWith(PackageOf(family).sVersion));
        QVERIFY(!pDevice->IsUpdating());
        // Success leaves "updateMessages" unset, and the history shows it never held a message
        // during the update.
        QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).isValid());
        for (const QStringList& messages : std::as_const(history))
        {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(", ")));
        }
        // No timer is left running once the session has ended.
        QVERIFY(!pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession().IsTimerRunning());
    }

    void TwoDevicesUpdatedAtOnceFinishIndependently()
    {
        // The first device takes a while to reboot; the second never tells its version again
        // and is waited for much longer. The first must finish while the second still waits.
        Lm60Emulator quick(*m_pRoot, {"LM60A0011", "1001", "Quick", "1.2.3.4"});
        Lm60Emulator silent(*m_pRoot, {"LM60A0012", "1002", "Silent", "1.2.3.4"});
        // Built directly instead of through Start, since two emulators are needed; m_pEmulator
        // stays null, which cleanup's reset handles.
        m_pController = std::make_unique<VRN::Lm60::TransmitterController>(m_pLm60Packages);
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        m_pController->SetScannerPeriod(s_dwScanPeriod);
        m_pController->StartScanner();
        QTRY_COMPARE(added.count(), 2);
        const VRN::Device::Ptr_t pQuick = m_pController->GetDevice("1001");
        const VRN::Device::Ptr_t pSilent = m_pController->GetDevice("1002");
        QVERIFY(pQuick && pSilent);
        ShortenWaitsAfterUpdate(pQuick);
        // The silent device may wait a minute for its version; the quick one keeps the 2000
        // default.
        ShortenWaitsAfterUpdate(pSilent, 60000);
        quick.ExpectImages(m_Lm60Package.images);
        silent.ExpectImages(m_Lm60Package.images);
        // The quick device reboots after 700 and answers; the silent one reboots after 10 and
        // never answers.
        quick.SetReboot(Reboot_e::KeepLink, 700);
        silent.SetReboot(Reboot_e::KeepLink, 10);
        silent.SetSilentAfterReboot(true);

        QVERIFY(pQuick->RequestFirmwareUpdate(m_Lm60Package.sId));
        // The second update is requested only once the first waits for return, so both waits
        // overlap.
        QTRY_COMPARE(SessionState(pQuick), FwUpdateSession::State_e::WaitingForReturn);
        QVERIFY(pSilent->RequestFirmwareUpdate(m_Lm60Package.sId));
        QTRY_COMPARE(SessionState(pSilent), FwUpdateSession::State_e::WaitingForReturn);
        // The quick session ends while the silent one is still waiting, showing the two sessions
        // run on separate timers.
        QTRY_COMPARE(SessionState(pQuick), FwUpdateSession::State_e::Ended);
        QCOMPARE(pQuick->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), quick.Version());
        QVERIFY(!pQuick->IsUpdating());
        QCOMPARE(SessionState(pSilent), FwUpdateSession::State_e::WaitingForReturn);
        QVERIFY(pSilent->IsUpdating());
        // Closing the device ends its waiting session at once, without an event-loop turn.
        pSilent->Close();
        QCOMPARE(SessionState(pSilent), FwUpdateSession::State_e::Ended);
    }

    void DeviceLostWhileItsVersionIsAwaitedStopsWaiting_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("unplug");
        // Each family is lost either by unplugging or by removing it through the controller.
        QTest::newRow("lm60 unplugged") << s_sLm60 << true;
        QTest::newRow("recorder unplugged") << s_sRecorder << true;
        QTest::newRow("lm60 closed") << s_sLm60 << false;
        QTest::newRow("recorder closed") << s_sRecorder << false;
    }

    void DeviceLostWhileItsVersionIsAwaitedStopsWaiting()
    {
        QFETCH(QString, family);
        QFETCH(bool, unplug);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QTRY_COMPARE(added.count(), 1);
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice(SerialNumber(family));
        // The wait for the version would last a minute: only losing the device ends it early.
        ShortenWaitsAfterUpdate(pDevice, 60000);
        m_pEmulator->ExpectImages(PackageOf(family).images);
        m_pEmulator->SetReboot(Reboot_e::KeepLink, 10);
        m_pEmulator->SetSilentAfterReboot(true);
        QSignalSpy ended(&pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession(), &FwUpdateSession::Ended);
        QVERIFY(pDevice->RequestFirmwareUpdate(PackageOf(family).sId));
        QTRY_COMPARE(m_pEmulator->Reboots(), 1);
        // The check follows the reboot directly, while the version wait has just begun.
        QCOMPARE(SessionState(pDevice), FwUpdateSession::State_e::WaitingForReturn);
        QCOMPARE(ended.count(), 0);
        if (unplug)
        {
            m_pEmulator->Unplug();
        }
        else
        {
            m_pController->RemoveDevice(pDevice->GetId(), true);
        }
        QTRY_COMPARE(ended.count(), 1);
        // Losing the device during the wait is Abandoned, not a failure or success.
        QCOMPARE(ended.at(0).at(0).value<FwUpdateSession::Outcome_e>(), FwUpdateSession::Outcome_e::Abandoned);
        QCOMPARE(SessionState(pDevice), FwUpdateSession::State_e::Ended);
        QVERIFY(!pDevice.dynamicCast<VRN::Crc16Device>()->GetUpdateSession().IsTimerRunning());
        QVERIFY(!pDevice->IsUpdating());
    }

    void ImageIdsNameThePackageTargets_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<quint16>("image");
        QTest::addColumn<QString>("target");
        // Known image ids map to target names per family; any other id yields an empty string plus
        // a warning.
        QTest::newRow("lm60 main") << s_sLm60 << quint16(2) << "main";
        QTest::newRow("lm60 radio") << s_sLm60 << quint16(4) << "radio";
        QTest::newRow("lm60 codec") << s_sLm60 << quint16(6) << "codec";
        QTest::newRow("lm60 other") << s_sLm60 << quint16(3) << "";
        QTest::newRow("recorder") << s_sRecorder << quint16(2) << "recorder";
        QTest::newRow("recorder other") << s_sRecorder << quint16(4) << "";
    }

    void ImageIdsNameThePackageTargets()
    {
        QFETCH(QString, family);
        QFETCH(quint16, image);
        QFETCH(QString, target);
        // A device built without a controller; until its id is read, GetId equals the connector
        // id.
        const auto pUsb = QSharedPointer<VRN::UsbConnector>::create(QStringLiteral("Somewhere::X1"));
        QSharedPointer<VRN::Crc16Device> pDevice;
        if (family == s_sLm60)
        {
            pDevice = QSharedPointer<VRN::Lm60::TransmitterDevice>::create(
                QSharedPointer<VRN::Lm60::UsbConnector>::create(pUsb), m_pLm60Packages);
        }
        else
        {
            pDevice = QSharedPointer<VRN::Recorder::RecorderDevice>::create(
                QSharedPointer<VRN::Recorder::UsbConnector>::create(pUsb), m_pRecorderPackages);
        }
        QCOMPARE(pDevice->GetId(), QStringLiteral("Somewhere::X1"));
        MessageCapture capture;
        // The warning naming the image id is logged only for unknown ids.
        QCOMPARE(pDevice->GetFwImageTargetString(image), target);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Unrecognized Image ID", QString::number(image)}),
                 target.isEmpty() ? 1 : 0);
        // An empty command is unknown to both families and is logged at debug level with the
        // device id.
        pDevice->SendCommand({});
        const QString sCommandMessage =
            family == s_sLm60 ? "Unknown ZARN Transmitter command" : "Unknown Recorder command";
        QCOMPARE(capture.Logged(MessageCapture::Debug, {sCommandMessage, pDevice->GetId()}), 1);
        // Setting the "id" attribute changes GetId, while the connector id stays as given.
        pDevice->SetAttributeValue("id", QStringLiteral("4711"));
        QCOMPARE(pDevice->GetId(), QStringLiteral("4711"));
        QCOMPARE(pDevice->GetConnectorId(), QStringLiteral("Somewhere::X1"));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(SerialUsbDevicesTest)
#include "tst_serial_usb_devices.moc"
