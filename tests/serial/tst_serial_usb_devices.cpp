#include "core/DeviceAttributes.h"
#include "core/TransmitterDeviceAttributes.h"
#include "devices/UsbScanner.h"
#include "devices/serial/Crc16Device.h"
#include "devices/serial/FwUpdateRecovery.h"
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
using VRN::Test::FpkFixture;
using VRN::Test::Lm60Emulator;
using VRN::Test::RecorderEmulator;
using VRN::Test::SerialDeviceEmulator;
using Reboot_e = VRN::Test::SerialDeviceEmulator::Reboot_e;

namespace
{

const QString s_sLm60 = QStringLiteral("lm60");
const QString s_sRecorder = QStringLiteral("recorder");
constexpr unsigned int s_dwScanPeriod = 50;

struct Package_t
{
    QString sId;
    QString sVersion;
    QMap<QString, QByteArray> images;
};

QString Warning(const QStringList& parts)
{
    return QStringLiteral("\"[WRN] %1\"").arg(parts.join(QStringLiteral(" - ")));
}

QString Debug(const QStringList& parts)
{
    return QStringLiteral("\"[DBG] %1\"").arg(parts.join(QStringLiteral(" - ")));
}

} // namespace

class SerialUsbDevicesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Lm60Folder;
    QTemporaryDir m_RecorderFolder;
    VRN::PacketController::Ptr_t m_pLm60Packages;
    VRN::PacketController::Ptr_t m_pRecorderPackages;
    Package_t m_Lm60Package;
    Package_t m_RecorderPackage;
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pRoot;
    std::unique_ptr<SerialDeviceEmulator> m_pEmulator;
    std::unique_ptr<DeviceController> m_pController;

    static bool LoadPackage(const QTemporaryDir& folder, const QString& sFamily,
                            const VRN::PacketController::Ptr_t& pController, Package_t& package)
    {
        QSignalSpy added(pController.data(), &VRN::PacketController::PacketAdded);
        if (!FpkFixture::WriteFile(folder.filePath("update.fpk"), FpkFixture::ValidPackage(sFamily, 3)))
        {
            return false;
        }
        pController->SetDirectory(QDir(folder.path()));
        pController->Refresh();
        if (!QTest::qWaitFor([&] { return added.count() == 1; }))
        {
            return false;
        }
        package.sId = added.at(0).at(0).toString();
        package.sVersion = pController->GetVersion(package.sId);
        package.images = pController->GetApplicationBinaries(package.sId);
        return !package.images.isEmpty();
    }

    const Package_t& PackageOf(const QString& sFamily) const
    {
        return sFamily == s_sLm60 ? m_Lm60Package : m_RecorderPackage;
    }

    // An emulator of the family on the virtual bus, and the family's controller scanning for it.
    void Start(const QString& sFamily, const QString& sUsbSerial, const QString& sDescription = QString())
    {
        if (sFamily == s_sLm60)
        {
            Lm60Emulator::Identity_t identity{sUsbSerial, "4711", "Stage left", "1.2.3.4"};
            if (!sDescription.isEmpty())
            {
                identity.sDescription = sDescription;
            }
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
        m_pController->SetScannerPeriod(s_dwScanPeriod);
        m_pController->StartScanner();
    }

    QString SerialNumber(const QString& sFamily) const { return sFamily == s_sLm60 ? "4711" : "170042"; }
    QString UsbSerial(const QString& sFamily) const { return sFamily == s_sLm60 ? "LM60A0001" : "VRN_17_REC0001"; }

    VRN::UsbScanner* Scanner() const { return m_pController->findChild<VRN::UsbScanner*>(); }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        QStandardPaths::setTestModeEnabled(true);
        VRN::FwUpdateRecovery::SetTimings({20, 20, 2000});
        m_pLm60Packages = VRN::Test::MakeFamilyController("LM60 Transmitter");
        m_pRecorderPackages = VRN::Test::MakeFamilyController("Recorder");
        QVERIFY(LoadPackage(m_Lm60Folder, "LM60 Transmitter", m_pLm60Packages, m_Lm60Package));
        QVERIFY(LoadPackage(m_RecorderFolder, "Recorder", m_pRecorderPackages, m_RecorderPackage));
        QCOMPARE(m_Lm60Package.images.size(), 3);
        QCOMPARE(m_RecorderPackage.images.size(), 1);
    }

    void cleanupTestCase() { VRN::FwUpdateRecovery::SetTimings({}); }

    void init()
    {
        m_pRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
    }

    void cleanup()
    {
        m_pController.reset();
        m_pEmulator.reset();
        m_pRoot.reset();
    }

    void DeviceIsFoundReadAndUpdated_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<Reboot_e>("reboot");
        QTest::newRow("lm60, back on a new port") << s_sLm60 << Reboot_e::Replug;
        QTest::newRow("lm60, reboot behind the bridge") << s_sLm60 << Reboot_e::KeepLink;
        QTest::newRow("recorder, back on a new port") << s_sRecorder << Reboot_e::Replug;
        QTest::newRow("recorder, reboot behind the bridge") << s_sRecorder << Reboot_e::KeepLink;
    }

    void DeviceIsFoundReadAndUpdated()
    {
        QFETCH(QString, family);
        QFETCH(Reboot_e, reboot);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QSignalSpy removed(m_pController.get(), &DeviceController::DeviceRemoved);
        QTRY_COMPARE(added.count(), 1);
        const QString sId = SerialNumber(family);
        QCOMPARE(added.at(0).at(1).toString(), sId);
        QCOMPARE(added.at(0).at(0).toString(), m_pController->GetFamily());
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice(sId);
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetConnectorId(), m_pEmulator->ConnectorId());
        QCOMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), m_pEmulator->Version());
        QCOMPARE(pDevice->GetAttributes()->GetSubItemValue(DeviceAttributes::Item::sFirmwareVersion, "build"),
                 QVariant(family == s_sLm60 ? 4u : 9u));
        QVERIFY(pDevice->GetValue(DeviceAttributes::Item::sIsUpdateable).toBool());
        if (family == s_sLm60)
        {
            QCOMPARE(pDevice->GetValue(VRN::TransmitterDeviceAttributes::Attributes::Item::sName).toString(),
                     QStringLiteral("Stage left"));
        }

        const Package_t& package = PackageOf(family);
        m_pEmulator->ExpectImages(package.images);
        m_pEmulator->SetReboot(reboot, 30);
        QList<int> progress;
        connect(pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, this, [&] {
            const QVariant value = pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress);
            if (value.isValid())
            {
                progress.append(value.toInt());
            }
        });
        QVERIFY(pDevice->RequestFirmwareUpdate(package.sId));
        QTRY_COMPARE(m_pEmulator->Reboots(), 1);
        QVERIFY2(m_pEmulator->Peer().GetFailureReason().isEmpty(), qPrintable(m_pEmulator->Peer().GetFailureReason()));
        const QMap<quint16, VRN::Test::Crc16SerialPeer::Descriptor_t> descriptors =
            m_pEmulator->Peer().GetDescriptors();
        QCOMPARE(descriptors.size(), package.images.size());
        qsizetype nTotal = 0;
        for (const QByteArray& image : package.images)
        {
            nTotal += image.size();
        }
        quint32 dwVerified = 0;
        for (auto it = descriptors.cbegin(); it != descriptors.cend(); ++it)
        {
            QCOMPARE(m_pEmulator->Peer().GetVerifiedBytes(it.key()), it.value().dwSize);
            dwVerified += m_pEmulator->Peer().GetVerifiedBytes(it.key());
        }
        QCOMPARE(qsizetype(dwVerified), nTotal);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(*std::max_element(progress.cbegin(), progress.cend()), 100);
        // The device comes back with the version the host announced for the package.
        QVERIFY(m_pEmulator->Version().startsWith(package.sVersion));
        QVERIFY(m_pEmulator->Version() != QStringLiteral("1.2.3.4"));

        if (reboot == Reboot_e::KeepLink)
        {
            QTRY_COMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(),
                         m_pEmulator->Version());
            QTRY_VERIFY(!pDevice->IsUpdating());
            QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress).isValid());
            QCOMPARE(removed.count(), 0);
            QCOMPARE(m_pController->GetDevice(sId), pDevice);
            return;
        }
        // A device that left the bus is dropped and found again as a new device.
        QTRY_COMPARE(added.count(), 2);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toString(), sId);
        const VRN::Device::Ptr_t pBack = m_pController->GetDevice(sId);
        QVERIFY(pBack);
        QVERIFY(pBack != pDevice);
        QCOMPARE(pBack->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), m_pEmulator->Version());
        QVERIFY(!pBack->IsUpdating());
    }

    void EachControllerTakesOnlyItsFamily()
    {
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
        QCOMPARE(lm60Added.at(0), (QVariantList{"lm60Transmitter", "4711"}));
        QCOMPARE(recorderAdded.at(0), (QVariantList{"RECORDER", "170042"}));
        QSignalSpy ticks(recorderController.findChild<VRN::UsbScanner*>(), &VRN::Scanner::ValidateConnectors);
        QTRY_VERIFY(ticks.count() >= 3);
        QCOMPARE(lm60Controller.GetDeviceIds(), QStringList{"4711"});
        QCOMPARE(recorderController.GetDeviceIds(), QStringList{"170042"});
        QCOMPARE(lm60Controller.GetDevice("4711")->GetConnectorId(), lm60.ConnectorId());
        QCOMPARE(recorderController.GetDevice("170042")->GetConnectorId(), recorder.ConnectorId());
    }

    void FailedInitialisationIsRetriedAtTheNextFind_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("fault");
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
        m_pEmulator->SetSilent(fault == "silent");
        m_pEmulator->SetReplyDelay(fault == "late" ? 700 : 0);
        m_pEmulator->CorruptNextReplies(fault == "corrupt" ? 1 : 0);
        QSignalSpy failed(m_pController.get(), &DeviceController::DeviceInitializationFailed);
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QTRY_VERIFY_WITH_TIMEOUT(failed.count() >= 1, 10000);
        QVERIFY(!m_pController->GetDeviceIds().contains(m_pEmulator->ConnectorId()));
        m_pEmulator->SetSilent(false);
        m_pEmulator->SetReplyDelay(0);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        QCOMPARE(m_pController->GetDeviceIds(), QStringList{SerialNumber(family)});
    }

    void ForeignDeviceBecomesAPlaceholderAndIsNotRetried_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("usbSerial");
        QTest::addColumn<QString>("description");
        QTest::newRow("lm60 filter, other description") << s_sLm60 << "LM60A0002" << "LM60 Transmitter Dock";
        QTest::newRow("recorder filter, serial number of another device")
            << s_sRecorder << "FT0042" << "VRN_17_REC";
    }

    void ForeignDeviceBecomesAPlaceholderAndIsNotRetried()
    {
        QFETCH(QString, family);
        QFETCH(QString, usbSerial);
        QFETCH(QString, description);
        VRN::Test::MessageCapture capture;
        Start(family, usbSerial, description);
        m_pEmulator->SetSilent(true);
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        const QString sConnectorId = m_pEmulator->ConnectorId();
        QTRY_VERIFY_WITH_TIMEOUT(m_pController->GetDeviceIds().contains(sConnectorId), 10000);
        const VRN::Device::Ptr_t pPlaceholder = m_pController->GetDevice(sConnectorId);
        QCOMPARE(pPlaceholder->GetFamily(), DeviceController::s_sGenericDeviceFamily);
        QCOMPARE(pPlaceholder->GetConnectorId(), sConnectorId);
        QCOMPARE(capture.Count(Debug({"Generic USB device initialized", sConnectorId})), 1);

        const int nCliTexts = m_pEmulator->ReceivedCliCount();
        QSignalSpy ticks(Scanner(), &VRN::Scanner::ValidateConnectors);
        QTRY_VERIFY(ticks.count() >= 5);
        QCOMPARE(m_pEmulator->ReceivedCliCount(), nCliTexts);
        QCOMPARE(added.count(), 0);
        QCOMPARE(m_pController->GetDeviceIds(), QStringList{sConnectorId});

        // At quit the placeholder goes too, reported under the controller's family.
        QSignalSpy removed(m_pController.get(), &DeviceController::DeviceRemoved);
        m_pController->RemoveDevice(sConnectorId, true);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), m_pController->GetFamily());
    }

    void TroubleDuringTheUpdate_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("unplug");
        QTest::newRow("lm60 unplugged") << s_sLm60 << true;
        QTest::newRow("recorder unplugged") << s_sRecorder << true;
        QTest::newRow("lm60 stops asking") << s_sLm60 << false;
    }

    void TroubleDuringTheUpdate()
    {
        QFETCH(QString, family);
        QFETCH(bool, unplug);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QSignalSpy removed(m_pController.get(), &DeviceController::DeviceRemoved);
        QTRY_COMPARE(added.count(), 1);
        const QString sId = SerialNumber(family);
        const auto pDevice = m_pController->GetDevice(sId).dynamicCast<VRN::Crc16Device>();
        QVERIFY(pDevice);
        pDevice->SetUpdateInactivityTimeout(300);
        m_pEmulator->ExpectImages(PackageOf(family).images);
        if (unplug)
        {
            m_pEmulator->UnplugAfterDataRequests(5);
        }
        else
        {
            m_pEmulator->StopAfterDataRequests(5);
        }
        QVERIFY(pDevice->RequestFirmwareUpdate(PackageOf(family).sId));
        QTRY_VERIFY(pDevice->IsUpdating());
        QTRY_VERIFY(pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages)
                        .toStringList()
                        .contains(VRN::Crc16Device::s_sFirmwareUpdateStalled));
        QVERIFY(!pDevice->IsUpdating());
        if (unplug)
        {
            QTRY_COMPARE(removed.count(), 1);
            QCOMPARE(removed.at(0).at(1).toString(), sId);
            QVERIFY(!m_pController->GetDevice(sId));
            return;
        }
        QSignalSpy ticks(Scanner(), &VRN::Scanner::ValidateConnectors);
        QTRY_VERIFY(ticks.count() >= 2);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(m_pController->GetDevice(sId), pDevice);
    }

    void VersionNeverReadAgainLeavesItEmpty_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("lm60") << s_sLm60;
        QTest::newRow("recorder") << s_sRecorder;
    }

    void VersionNeverReadAgainLeavesItEmpty()
    {
        QFETCH(QString, family);
        Start(family, UsbSerial(family));
        QSignalSpy added(m_pController.get(), &DeviceController::DeviceAdded);
        QTRY_COMPARE(added.count(), 1);
        const VRN::Device::Ptr_t pDevice = m_pController->GetDevice(SerialNumber(family));
        m_pEmulator->ExpectImages(PackageOf(family).images);
        m_pEmulator->SetReboot(Reboot_e::KeepLink, 10);
        m_pEmulator->SetSilentAfterReboot(true);
        VRN::Test::MessageCapture capture;
        QVERIFY(pDevice->RequestFirmwareUpdate(PackageOf(family).sId));
        QTRY_COMPARE(m_pEmulator->Reboots(), 1);
        QTRY_VERIFY(capture.Count(Warning({"Failed to load attribute", "firmwareVersion"})) >= 2);
        QTRY_VERIFY_WITH_TIMEOUT(!pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages).isValid() &&
                                     !pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).isValid() &&
                                     !pDevice->IsUpdating(),
                                 5000);
        QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sUpdateProgress).isValid());
    }

    void ImageIdsNameThePackageTargets_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<quint16>("image");
        QTest::addColumn<QString>("target");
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
        VRN::Test::MessageCapture capture;
        QCOMPARE(pDevice->GetFwImageTargetString(image), target);
        QCOMPARE(capture.Count(Warning({"Unrecognized Image ID", QString::number(image)})), target.isEmpty() ? 1 : 0);
        pDevice->SendCommand({});
        const QString sCommandMessage =
            family == s_sLm60 ? "Unknown ZARN Transmitter command" : "Unknown Recorder command";
        QCOMPARE(capture.Count(Debug({sCommandMessage, pDevice->GetId()})), 1);
        pDevice->SetAttributeValue("id", QStringLiteral("4711"));
        QCOMPARE(pDevice->GetId(), QStringLiteral("4711"));
        QCOMPARE(pDevice->GetConnectorId(), QStringLiteral("Somewhere::X1"));
    }
};

QTEST_GUILESS_MAIN(SerialUsbDevicesTest)
#include "tst_serial_usb_devices.moc"
