#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/ZarnGatewayFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/support/MessageCapture.h"
#include "tests/zarn/GatewayTestKit.h"
#include "tests/zarn/UsbGatewayRig.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::Test::UsbGatewayEmulator;
using VRN::Zarn::GatewayDevice;
using Item = VRN::Zarn::GatewayDevice::Attributes::Item;
using DeviceItem = VRN::DeviceAttributes::Item;
using Mode_e = VRN::Zarn::GatewayDevice::OperationMode_e;
using Kind_e = UsbGatewayEmulator::Kind_e;
using VRN::Test::MessageCapture;

namespace
{

const QString s_sVersion = QStringLiteral("1.11.1");
const QString s_sLongLineVersion = QStringLiteral("1.11.2");
const QString s_sOpenEndVersion = QStringLiteral("1.11.3");
const QByteArray s_image = QByteArrayLiteral("LINE-0001\nLINE-0002\nLINE-0003\n");
// The same lines, the last one without its line feed, and a carriage return before one.
const QByteArray s_openEndImage = QByteArrayLiteral("LINE-0001\nLINE-0002\r\nLINE-0003");
// What the gateway reports after the update: 1.11, revision 1.
constexpr quint16 s_wNewFirmware = 0x010B;
constexpr quint8 s_byNewRevision = 1;
const QString s_sNewVersion = QStringLiteral("1.11.1.0");

// Long enough for a round trip through the pty under the sanitizers, short enough for a test.
const GatewayDevice::UpdateTimings_t s_testTimings{1000, 20, 20, 3000};

} // namespace

class UsbGatewayUpdateTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Folder;
    VRN::PacketController::Ptr_t m_pPackages;
    QMap<QString, QString> m_PackageIds;
    std::unique_ptr<VRN::Test::UsbGatewayRig> m_pRig;
    QList<QVariant> m_Progress;

    UsbGatewayEmulator& Emulator() const { return m_pRig->Emulator(); }
    const QSharedPointer<VRN::Zarn::UsbGatewayDevice>& Device() const { return m_pRig->Device(); }
    QString PackageId() const { return m_PackageIds.value(s_sVersion); }

    // A gateway that expects the image, initialised; the progress values it reports are recorded.
    void Start(UsbGatewayEmulator::Mode_e mode = UsbGatewayEmulator::Mode_e::Application,
               const QByteArray& image = s_image)
    {
        m_pRig = std::make_unique<VRN::Test::UsbGatewayRig>(m_pPackages);
        QVERIFY(m_pRig->IsValid());
        Emulator().SetMode(mode);
        Emulator().ExpectImage(image);
        Emulator().SetVersionAfterUpdate(s_wNewFirmware, s_byNewRevision);
        QVERIFY(Device()->Init());
        m_Progress.clear();
        const QSharedPointer<VRN::DeviceAttributes> pAttributes = Device()->GetAttributes();
        connect(pAttributes.data(), &VRN::Attributes::AttributesUpdated, this,
                [this, pAttributes](const QString&, const VRN::AttributeItem::ItemViewList_t& views) {
                    if (VRN::AttributeItem::ItemView_t::Contains(views, DeviceItem::sUpdateProgress))
                    {
                        m_Progress.append(pAttributes->GetValue(DeviceItem::sUpdateProgress));
                    }
                });
    }

    QList<UsbGatewayEmulator::HostPacket_t> Lines() const { return Emulator().HostPackets(Kind_e::BootloaderLine); }

    bool WasSwitchRequested() const
    {
        const QList<UsbGatewayEmulator::HostPacket_t> packets = Emulator().HostPackets(Kind_e::Application);
        return std::any_of(packets.cbegin(), packets.cend(),
                           [](const UsbGatewayEmulator::HostPacket_t& packet) { return packet.wCommand == 77; });
    }

    void VerifyEndedWith(const QVariant& messages)
    {
        QVERIFY(!Device()->IsUpdating());
        QVERIFY(Device()->GetValue(DeviceItem::sUpdateProgress).isNull());
        QCOMPARE(Device()->GetValue(DeviceItem::sUpdateMessages), messages);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        GatewayDevice::SetUpdateTimings(s_testTimings);
        m_pPackages = VRN::Test::MakeFamilyController(VRN::ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway);
        m_PackageIds = VRN::Test::LoadGatewayPackages(
            m_pPackages, m_Folder.path(),
            {{s_sVersion, s_image},
             {s_sLongLineVersion, QByteArray(VRN::Zarn::GatewayFwImage::s_nMaxLineLength, 'A') + "\n"},
             {s_sOpenEndVersion, s_openEndImage}});
        QCOMPARE(m_PackageIds.size(), 3);
    }

    void cleanupTestCase() { GatewayDevice::SetUpdateTimings({}); }

    void cleanup() { m_pRig.reset(); }

    void UploadSendsTheImageLineByLine_data()
    {
        QTest::addColumn<QString>("package");
        QTest::addColumn<int>("rebootTime");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QList<QVariant>>("progress");
        const QList<QByteArray> lines{"\x02LINE-0001\n", "\x02LINE-0002\n", "\x02LINE-0003\n"};
        const QList<QVariant> progress{0, 33, 66, 100, QVariant()};
        QTest::newRow("back at once") << s_sVersion << 50 << lines << progress;
        QTest::newRow("comes back late") << s_sVersion << 1500 << lines << progress;
        QTest::newRow("last line without line feed")
            << s_sOpenEndVersion << 50 << QList<QByteArray>{"\x02LINE-0001\n", "\x02LINE-0002\r\n", "\x02LINE-0003"}
            << QList<QVariant>{0, 33, 70, 100, QVariant()};
    }

    void UploadSendsTheImageLineByLine()
    {
        QFETCH(QString, package);
        QFETCH(int, rebootTime);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QList<QVariant>, progress);
        Start(UsbGatewayEmulator::Mode_e::Application, package == s_sVersion ? s_image : s_openEndImage);
        Emulator().SetRebootTime(rebootTime);
        const qsizetype nBefore = Emulator().HostPackets().size();
        const QString sPackageId = m_PackageIds.value(package);
        QVERIFY(Device()->RequestFirmwareUpdate(sPackageId));
        QVERIFY(Device()->IsUpdating());
        QCOMPARE(Device()->GetConnectorValue(VRN::UsbConnector::Attributes::Item::sBaudRate), QVariant(38400u));
        QVERIFY(!Device()->RequestFirmwareUpdate(sPackageId));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);

        const QList<UsbGatewayEmulator::HostPacket_t> packets = Emulator().HostPackets().mid(nBefore);
        QVERIFY(packets.size() > 5);
        QCOMPARE(packets.at(0).kind, Kind_e::Application);
        QCOMPARE(packets.at(0).wCommand, quint16(77));
        QCOMPARE(packets.at(0).dwBaudRate, 115200u);
        QCOMPARE(packets.at(1).kind, Kind_e::Dummy);
        QCOMPARE(packets.at(1).dwBaudRate, 38400u);
        for (int i = 0; i < lines.size(); ++i)
        {
            QCOMPARE(packets.at(2 + i).kind, Kind_e::BootloaderLine);
            QCOMPARE(packets.at(2 + i).bytes, lines.at(i));
            QCOMPARE(packets.at(2 + i).dwBaudRate, 38400u);
        }
        QCOMPARE(packets.at(5).kind, Kind_e::Application);
        QCOMPARE(packets.at(5).wCommand, quint16(30));
        QCOMPARE(Emulator().Failure(), QString());
        QCOMPARE(Emulator().DroppedBytes(), quint64(0));

        QCOMPARE(m_Progress, progress);
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
        VerifyEndedWith(QVariant());
        QCOMPARE(Device()->GetId(), QStringLiteral("12345"));
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
        QCOMPARE(m_pRig->HostBaudRate(), 115200u);
    }

    void BadAckStopsTheUploadUntilARetry()
    {
        Start();
        Emulator().BadAckAtLine(2, 'E');
        MessageCapture capture;
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY(!Device()->IsUpdating());
        QCOMPARE(Lines().size(), 2);
        VerifyEndedWith(QStringList{GatewayDevice::s_sBadBootloaderAck});
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayDevice::s_sBadBootloaderAck, "12345"}), 1);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Bootloader);
        QCOMPARE(Device()->GetLastBootloaderAck(), GatewayDevice::AckCode_e('E'));

        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        VerifyEndedWith(QVariant());
        QCOMPARE(Lines().size(), 5);
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
    }

    void FailedUploadEndsWithItsReason_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no ack") << "no ack" << 2 << GatewayDevice::s_sNoBootloaderAck;
        QTest::newRow("corrupt ack") << "corrupt ack" << 2 << GatewayDevice::s_sNoBootloaderAck;
        QTest::newRow("unplugged") << "unplug" << 2 << GatewayDevice::s_sDisconnectedDuringUpdate;
        QTest::newRow("not back in time") << "late" << 3 << GatewayDevice::s_sFailedToLoadAttributes;
        QTest::newRow("link reported lost") << "link lost" << 1 << GatewayDevice::s_sDisconnectedDuringUpdate;
    }

    void FailedUploadEndsWithItsReason()
    {
        QFETCH(QString, fault);
        QFETCH(int, lines);
        QFETCH(QString, reason);
        Start();
        if (fault == "no ack")
        {
            Emulator().NoAckFromLine(2);
        }
        else if (fault == "corrupt ack")
        {
            Emulator().CorruptAckAtLine(2);
        }
        else if (fault == "unplug")
        {
            Emulator().UnplugAtLine(2);
        }
        else if (fault == "late")
        {
            Emulator().SetRebootTime(int(s_testTimings.dwRecoveryTimeout) * 3);
        }
        MessageCapture capture;
        QSignalSpy disconnected(Device().data(), &VRN::Device::Disconnected);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        if (fault == "link lost")
        {
            // As the USB layer reports a write that no longer makes progress.
            Q_EMIT Device()->GetConnector()->Disconnected();
            QCOMPARE(disconnected.count(), 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        QTRY_COMPARE(Lines().size(), lines);
        VerifyEndedWith(QStringList{reason});
        // The wait for the gateway's return names no device.
        QStringList warning{reason};
        if (fault != "late")
        {
            warning << QStringLiteral("12345");
        }
        QCOMPARE(capture.Logged(MessageCapture::Warning, warning), 1);
    }

    void ImageThatCannotBeSentLeavesTheGatewayAlone_data()
    {
        QTest::addColumn<QString>("package");
        QTest::newRow("unknown package") << QString();
        QTest::newRow("line beyond a packet") << s_sLongLineVersion;
    }

    void ImageThatCannotBeSentLeavesTheGatewayAlone()
    {
        QFETCH(QString, package);
        Start();
        const QString sId = package.isEmpty() ? QStringLiteral("no such package") : m_PackageIds.value(package);
        MessageCapture capture;
        QVERIFY(!Device()->RequestFirmwareUpdate(sId));
        VerifyEndedWith(QStringList{GatewayDevice::s_sFwImageNotSendable});
        // Package ids are digest bytes, which the log quotes escaped: the line is known by its start.
        QCOMPARE(capture.LoggedStartingWith(MessageCapture::Warning, {GatewayDevice::s_sFwImageNotSendable, "12345"}),
                 1);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
        // A sentinel packet shows that nothing went out before it.
        Device()->StopCurrentBroadcast();
        QTRY_COMPARE(Emulator().HostPackets(Kind_e::Application).last().wCommand, quint16(53));
        QVERIFY(!WasSwitchRequested());
    }

    void GatewayThatIgnoresTheSwitchIsFoundAgain()
    {
        Start();
        Emulator().IgnoreBootloaderSwitch(true);
        MessageCapture capture;
        QVERIFY(!Device()->RequestFirmwareUpdate(PackageId()));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayDevice::s_sFailedToSetBootloaderMode, "12345"}), 1);
        VerifyEndedWith(QStringList{GatewayDevice::s_sFailedToSetBootloaderMode});
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
        QVERIFY(Lines().isEmpty());
    }

    void GatewayWithoutPackagesIsNotUpdated()
    {
        UsbGatewayEmulator::Identity_t identity;
        m_pRig = std::make_unique<VRN::Test::UsbGatewayRig>(VRN::PacketController::Ptr_t(), identity);
        QVERIFY(Device()->Init());
        MessageCapture capture;
        QVERIFY(!Device()->RequestFirmwareUpdate(PackageId()));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayDevice::s_sFwPacketNotSet, "12345"}), 1);
        QVERIFY(!Device()->IsUpdating());
    }

    void GatewayFoundInItsBootloaderKeepsItsId()
    {
        Start(UsbGatewayEmulator::Mode_e::Bootloader);
        const QString sUsbSerial = Emulator().Identity().sUsbSerial;
        QCOMPARE(Device()->GetId(), sUsbSerial);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        VerifyEndedWith(QVariant());
        QCOMPARE(Lines().size(), 3);
        QVERIFY(!WasSwitchRequested());
        QCOMPARE(Device()->GetId(), sUsbSerial);
        QCOMPARE(m_pRig->Value(Item::sSerialNumber), QStringLiteral("12345"));
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
    }

    // Regression: an update to a firmware without terminal mode, whose revision cannot be read,
    // left the version as "1.4", which never matched the package's "1.4.0.0".
    void VersionAfterAnUpdateHasFourParts_data()
    {
        QTest::addColumn<quint16>("firmware");
        QTest::addColumn<quint8>("revision");
        QTest::addColumn<QString>("version");
        QTest::newRow("without terminal mode") << quint16(0x0104) << quint8(0) << QStringLiteral("1.4.0.0");
        QTest::newRow("last without terminal mode") << quint16(0x0109) << quint8(7) << QStringLiteral("1.9.0.0");
        QTest::newRow("with terminal mode") << quint16(0x010C) << quint8(2) << QStringLiteral("1.12.2.0");
    }

    void VersionAfterAnUpdateHasFourParts()
    {
        QFETCH(quint16, firmware);
        QFETCH(quint8, revision);
        QFETCH(QString, version);
        Start();
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), QStringLiteral("1.10.4.0"));
        Emulator().SetVersionAfterUpdate(firmware, revision);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        VerifyEndedWith(QVariant());
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), version);
    }
};

QTEST_GUILESS_MAIN(UsbGatewayUpdateTest)
#include "tst_usb_gateway_update.moc"
