#include "devices/zarn/GatewayModeSwitcher.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayUpdateSession.h"
#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/ZarnGatewayFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/support/MessageCapture.h"
#include "tests/zarn/GatewayTestKit.h"
#include "tests/zarn/UsbGatewayRig.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::Test::UsbGatewayEmulator;
using VRN::Zarn::GatewayDevice;
using VRN::Zarn::GatewayModeSwitcher;
using VRN::Zarn::GatewayUpdateSession;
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
               const QByteArray& image = s_image, const GatewayDevice::UpdateTimings_t& timings = s_testTimings)
    {
        m_pRig = std::make_unique<VRN::Test::UsbGatewayRig>(m_pPackages, UsbGatewayEmulator::Identity_t{}, timings);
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

    // The emulated gateway misbehaves as named, in the update that follows.
    void InjectFault(const QString& sFault)
    {
        if (sFault == "no ack")
        {
            Emulator().NoAckFromLine(2);
        }
        else if (sFault == "corrupt ack")
        {
            Emulator().CorruptAckAtLine(2);
        }
        else if (sFault == "bad ack")
        {
            Emulator().BadAckAtLine(2, 'E');
        }
        else if (sFault == "unplug")
        {
            Emulator().UnplugAtLine(2);
        }
        else if (sFault == "late")
        {
            // Back well after the return wait and the bootloader check that ends it.
            Emulator().SetRebootTime(int(Device()->GetUpdateTimings().dwRecoveryTimeout) * 2);
        }
        else if (sFault == "switch ignored")
        {
            Emulator().IgnoreBootloaderSwitch(true);
        }
        else if (sFault == "stays in bootloader")
        {
            Emulator().StayInBootloader(true);
        }
    }

    // The gateway is healthy again: a late one is back in its application first.
    void HealFault(const QString& sFault)
    {
        Emulator().NoAckFromLine(0);
        Emulator().IgnoreBootloaderSwitch(false);
        Emulator().StayInBootloader(false);
        if (sFault == "late")
        {
            QTRY_COMPARE_WITH_TIMEOUT(Emulator().Reboots(), 1, int(Device()->GetUpdateTimings().dwRecoveryTimeout) * 4);
            Emulator().SetRebootTime(50);
        }
    }

    // An update that fails as named, leaving a probe of the bootloader unanswered; then the
    // gateway is healthy again. Its return wait is short, so a gateway back late fails it soon.
    void FailAnUpdate(const QString& sFault)
    {
        GatewayDevice::UpdateTimings_t timings = s_testTimings;
        timings.dwRecoveryTimeout = 1000;
        Device()->SetUpdateTimings(timings);
        InjectFault(sFault);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        QVERIFY(!Device()->GetValue(DeviceItem::sUpdateMessages).isNull());
        // The emulated bootloader answers every probe it takes: some went out that it never took.
        const qsizetype nProbes = Emulator().RawFromHost().count(VRN::Zarn::GatewayPacketBuilder::BuildDummyPacket());
        QVERIFY(nProbes > Emulator().HostPackets(Kind_e::Dummy).size());
        HealFault(sFault);
        Device()->SetUpdateTimings(s_testTimings);
        m_Progress.clear();
    }

    static void AddFailureRows()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no ack") << "no ack" << 2 << GatewayDevice::s_sNoBootloaderAck;
        QTest::newRow("corrupt ack") << "corrupt ack" << 2 << GatewayDevice::s_sNoBootloaderAck;
        QTest::newRow("bad ack") << "bad ack" << 2 << GatewayDevice::s_sBadBootloaderAck;
        QTest::newRow("not back in time") << "late" << 3 << GatewayDevice::s_sFailedToLoadAttributes;
        QTest::newRow("stays in its bootloader") << "stays in bootloader" << 3
                                                 << GatewayDevice::s_sFailedToLoadAttributes;
        QTest::newRow("switch ignored") << "switch ignored" << 0 << GatewayModeSwitcher::s_sFailedToSetBootloaderMode;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_pPackages = VRN::Test::MakeFamilyController(VRN::ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway);
        m_PackageIds = VRN::Test::LoadGatewayPackages(
            m_pPackages, m_Folder.path(),
            {{s_sVersion, s_image},
             {s_sLongLineVersion, QByteArray(VRN::Zarn::GatewayFwImage::s_nMaxLineLength, 'A') + "\n"},
             {s_sOpenEndVersion, s_openEndImage}});
        QCOMPARE(m_PackageIds.size(), 3);
    }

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
        QSignalSpy states(&Device()->GetUpdateSession(), &GatewayUpdateSession::StateChanged);
        QVariant transferRate;
        connect(&Device()->GetUpdateSession(), &GatewayUpdateSession::StateChanged, this,
                [&](GatewayUpdateSession::State_e state) {
                    if (state == GatewayUpdateSession::State_e::Transferring)
                    {
                        transferRate = Device()->GetConnectorValue(VRN::UsbConnector::Attributes::Item::sBaudRate);
                    }
                });
        QVERIFY(Device()->RequestFirmwareUpdate(sPackageId));
        QVERIFY(Device()->IsUpdating());
        QVERIFY(!Device()->RequestFirmwareUpdate(sPackageId));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        QCOMPARE(transferRate, QVariant(38400u));
        QList<GatewayUpdateSession::State_e> passed;
        for (const QList<QVariant>& arguments : states)
        {
            passed.append(arguments.at(0).value<GatewayUpdateSession::State_e>());
        }
        using State_e = GatewayUpdateSession::State_e;
        QCOMPARE(passed, (QList<State_e>{State_e::SwitchingToBootloader, State_e::Transferring, State_e::Pausing,
                                         State_e::WaitingForReturn, State_e::Ended}));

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
        AddFailureRows();
        QTest::newRow("unplugged") << "unplug" << 2 << GatewayDevice::s_sDisconnectedDuringUpdate;
        QTest::newRow("link reported lost") << "link lost" << 1 << GatewayDevice::s_sDisconnectedDuringUpdate;
    }

    // Each failure ends the session once, with its reason shown and logged once.
    void FailedUploadEndsWithItsReason()
    {
        QFETCH(QString, fault);
        QFETCH(int, lines);
        QFETCH(QString, reason);
        Start();
        InjectFault(fault);
        MessageCapture capture;
        QSignalSpy disconnected(Device().data(), &VRN::Device::Disconnected);
        GatewayUpdateSession& session = Device()->GetUpdateSession();
        QSignalSpy ended(&session, &GatewayUpdateSession::Ended);
        if (fault == "link lost")
        {
            // As the USB layer reports a write that no longer makes progress, once the first line
            // is out.
            connect(&session, &GatewayUpdateSession::StateChanged, this,
                    [this](GatewayUpdateSession::State_e state) {
                        if (state == GatewayUpdateSession::State_e::Transferring)
                        {
                            Q_EMIT Device()->GetConnector()->Disconnected();
                        }
                    },
                    Qt::QueuedConnection);
        }
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        QCOMPARE(disconnected.count(), fault == "link lost" ? 1 : 0);
        QTRY_COMPARE(Lines().size(), lines);
        VerifyEndedWith(QStringList{reason});
        // Nothing is left to end it again.
        QTRY_VERIFY(!session.IsTimerRunning());
        QCOMPARE(session.GetState(), GatewayUpdateSession::State_e::Ended);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<GatewayUpdateSession::Outcome_e>(), GatewayUpdateSession::Outcome_e::Failed);
        // The wait for the gateway's return names no device.
        QStringList warning{reason};
        if (reason != GatewayDevice::s_sFailedToLoadAttributes)
        {
            warning << QStringLiteral("12345");
        }
        QCOMPARE(capture.Logged(MessageCapture::Warning, warning), 1);
    }

    void RetryAfterAFailedUpdateGoesOutAtTheRateOfEachMode_data() { AddFailureRows(); }

    // A gateway given up after its return wait once stayed believed in its bootloader while the
    // link ran at the application's rate, and every later line was lost.
    void RetryAfterAFailedUpdateGoesOutAtTheRateOfEachMode()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Start();
        InjectFault(fault);
        Device()->RequestFirmwareUpdate(PackageId());
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        VerifyEndedWith(QStringList{reason});
        HealFault(fault);
        // The return wait probes for the application at its rate; a gateway left in its bootloader
        // may read a probe that meets the switch back to the bootloader's rate as a line. Only
        // what the retry sends is checked here.
        Emulator().ClearFailure();

        const quint64 qwDropped = Emulator().DroppedBytes();
        const qsizetype nBefore = Emulator().HostPackets().size();
        const int nReboots = Emulator().Reboots();
        QSignalSpy ended(&Device()->GetUpdateSession(), &GatewayUpdateSession::Ended);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        VerifyEndedWith(QVariant());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<GatewayUpdateSession::Outcome_e>(),
                 GatewayUpdateSession::Outcome_e::Succeeded);
        QCOMPARE(Emulator().DroppedBytes(), qwDropped);
        QCOMPARE(Emulator().Failure(), QString());
        QCOMPARE(Emulator().Reboots(), nReboots + 1);
        QList<QByteArray> lines;
        for (const UsbGatewayEmulator::HostPacket_t& packet : Emulator().HostPackets().mid(nBefore))
        {
            if (packet.kind == Kind_e::BootloaderLine)
            {
                lines.append(packet.bytes);
            }
        }
        QCOMPARE(lines, (QList<QByteArray>{"\x02LINE-0001\n", "\x02LINE-0002\n", "\x02LINE-0003\n"}));
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
    }

    // Regression: the bootloader answers the probe's dummy line as it answers a line. Answered
    // late, after the probe was repeated, two answers came, one was taken for the first line's,
    // and the host ran a line ahead of the gateway for the rest of the upload.
    void LateAnswerToTheProbeIsNotTakenForTheFirstLine()
    {
        Start();
        // Slow to start, longer than a probe waits; then each line takes a while.
        Emulator().AnswerProbeLate(800, 200);
        QSignalSpy ended(&Device()->GetUpdateSession(), &GatewayUpdateSession::Ended);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 20000);
        QVERIFY(Emulator().HostPackets(Kind_e::Dummy).size() >= 2);
        QCOMPARE(Emulator().Failure(), QString());
        QList<QByteArray> lines;
        for (const UsbGatewayEmulator::HostPacket_t& packet : Lines())
        {
            lines.append(packet.bytes);
        }
        QCOMPARE(lines, (QList<QByteArray>{"\x02LINE-0001\n", "\x02LINE-0002\n", "\x02LINE-0003\n"}));
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<GatewayUpdateSession::Outcome_e>(),
                 GatewayUpdateSession::Outcome_e::Succeeded);
        VerifyEndedWith(QVariant());
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
    }

    void FirstLineWaitsOnlyForProbeAnswersStillDue_data()
    {
        QTest::addColumn<QString>("gateway");
        // The fault of an update that failed before, leaving a probe of the bootloader unanswered.
        QTest::addColumn<QString>("failedBefore");
        QTest::addColumn<bool>("waits");
        QTest::newRow("answers the first probe at once") << "prompt" << QString() << false;
        // Later than a probe waits: the probe is repeated, and two answers come.
        QTest::newRow("answers every probe 800 ms late") << "late" << QString() << true;
        // Believed in its bootloader, it restarted into its application: the first probe, at the
        // bootloader's rate, is lost, and the one after the switch is answered at once.
        QTest::newRow("loses a probe") << "lost probe" << QString() << true;
        QTest::newRow("answers at once after an unanswered bootloader check") << "prompt" << "late" << false;
        QTest::newRow("answers at once after a switch that did not take") << "prompt" << "switch ignored" << false;
    }

    // Regression: the first line waited a fixed 500 ms after the bootloader was confirmed, even
    // when every probe had been answered; and a bootloader that answered each probe later than
    // that had its answer to the repeated probe taken for the first line's acknowledgement.
    void FirstLineWaitsOnlyForProbeAnswersStillDue()
    {
        QFETCH(QString, gateway);
        QFETCH(QString, failedBefore);
        QFETCH(bool, waits);
        Start(gateway == "lost probe" ? UsbGatewayEmulator::Mode_e::Bootloader
                                      : UsbGatewayEmulator::Mode_e::Application);
        if (!failedBefore.isEmpty())
        {
            FailAnUpdate(failedBefore);
        }
        if (gateway == "late")
        {
            Emulator().AnswerEveryProbeAfter(800);
        }
        if (gateway == "lost probe")
        {
            Emulator().SetMode(UsbGatewayEmulator::Mode_e::Application);
        }
        const qsizetype nLinesBefore = Lines().size();
        GatewayUpdateSession& session = Device()->GetUpdateSession();
        QSignalSpy states(&session, &GatewayUpdateSession::StateChanged);
        QSignalSpy ended(&session, &GatewayUpdateSession::Ended);
        // Each time the event loop goes idle: is the bootloader confirmed and the first line not
        // sent? The loop runs in the spy's wait, so it does go idle whenever the host waits.
        int nIdleBeforeFirstLine = 0;
        // Declared after what it reads, so it goes first: the observation ends with the test.
        QObject idleObserver;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &idleObserver,
                [this, &session, &nIdleBeforeFirstLine] {
                    const GatewayUpdateSession::State_e state = session.GetState();
                    const bool fBeforeTransfer = state == GatewayUpdateSession::State_e::SwitchingToBootloader ||
                                                 state == GatewayUpdateSession::State_e::AwaitingProbeAnswers;
                    if (fBeforeTransfer && Device()->GetOperationMode() == Mode_e::Bootloader)
                    {
                        ++nIdleBeforeFirstLine;
                    }
                });
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QVERIFY(ended.wait(20000));
        QCOMPARE(ended.at(0).at(0).value<GatewayUpdateSession::Outcome_e>(),
                 GatewayUpdateSession::Outcome_e::Succeeded);
        // Each line went once the one ahead was answered, and each acknowledgement moved the
        // progress by its own line.
        QCOMPARE(Emulator().Failure(), QString());
        QList<QByteArray> lines;
        for (const UsbGatewayEmulator::HostPacket_t& packet : Lines().mid(nLinesBefore))
        {
            lines.append(packet.bytes);
        }
        QCOMPARE(lines, (QList<QByteArray>{"\x02LINE-0001\n", "\x02LINE-0002\n", "\x02LINE-0003\n"}));
        QCOMPARE(m_Progress, (QList<QVariant>{0, 33, 66, 100, QVariant()}));
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
        QCOMPARE(nIdleBeforeFirstLine > 0, waits);
        QList<GatewayUpdateSession::State_e> passed;
        for (const QList<QVariant>& arguments : states)
        {
            passed.append(arguments.at(0).value<GatewayUpdateSession::State_e>());
        }
        QCOMPARE(passed.contains(GatewayUpdateSession::State_e::AwaitingProbeAnswers), waits);
    }

    // Regression: a switch back to the application that failed after a good flash ended the
    // update without finding the gateway: the host believed it in its application while it stayed
    // in terminal mode, and its relays stayed off until it was plugged again.
    void FailedSwitchBackLeavesTheGatewayInTheModeFound()
    {
        // The return wait outlasts the switch's attempts and the search for the mode.
        GatewayDevice::UpdateTimings_t timings = s_testTimings;
        timings.dwRecoveryTimeout = GatewayDevice::s_dwDefaultRecoveryTimeout;
        Start(UsbGatewayEmulator::Mode_e::Application, s_image, timings);
        Emulator().IgnoreApplicationSwitch(true);
        QSignalSpy ended(&Device()->GetUpdateSession(), &GatewayUpdateSession::Ended);
        MessageCapture capture;
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 20000);
        QCOMPARE(Lines().size(), 3);
        QCOMPARE(Emulator().Mode(), UsbGatewayEmulator::Mode_e::Terminal);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Terminal);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<GatewayUpdateSession::Outcome_e>(), GatewayUpdateSession::Outcome_e::Failed);
        VerifyEndedWith(QStringList{GatewayModeSwitcher::s_sFailedToSetApplicationMode});
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayModeSwitcher::s_sFailedToSetApplicationMode, "12345"}),
                 1);
        // What was read stays: the new version.
        QCOMPARE(m_pRig->Value(DeviceItem::sFirmwareVersion), s_sNewVersion);
    }

    void ClosedGatewayEndsItsUpload_data()
    {
        QTest::addColumn<GatewayUpdateSession::State_e>("state");
        QTest::newRow("switching to the bootloader") << GatewayUpdateSession::State_e::SwitchingToBootloader;
        QTest::newRow("transferring") << GatewayUpdateSession::State_e::Transferring;
        QTest::newRow("waiting for its return") << GatewayUpdateSession::State_e::WaitingForReturn;
    }

    // Regression: closing a gateway (at quit, or when another device took its id) left its update
    // running, and its last state went to the store with "isUpdating" true.
    void ClosedGatewayEndsItsUpload()
    {
        QFETCH(GatewayUpdateSession::State_e, state);
        Start();
        // Each state lasts until the close: the switch is ignored, the second line unanswered,
        // the reboot longer than the return wait.
        Emulator().IgnoreBootloaderSwitch(state == GatewayUpdateSession::State_e::SwitchingToBootloader);
        Emulator().NoAckFromLine(2);
        Emulator().SetRebootTime(int(s_testTimings.dwRecoveryTimeout) * 4);
        if (state == GatewayUpdateSession::State_e::WaitingForReturn)
        {
            Emulator().NoAckFromLine(0);
        }
        GatewayUpdateSession& session = Device()->GetUpdateSession();
        QList<bool> updatingAfterClose;
        connect(
            &session, &GatewayUpdateSession::StateChanged, this,
            [this, state, &updatingAfterClose](GatewayUpdateSession::State_e entered) {
                if (entered == state)
                {
                    Device()->Close();
                    updatingAfterClose.append(Device()->IsUpdating());
                }
            },
            Qt::QueuedConnection);
        QSignalSpy ended(&session, &GatewayUpdateSession::Ended);
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_COMPARE(updatingAfterClose, QList<bool>{false});
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<GatewayUpdateSession::Outcome_e>(), GatewayUpdateSession::Outcome_e::Failed);
        VerifyEndedWith(QStringList{GatewayDevice::s_sDisconnectedDuringUpdate});
        QCOMPARE(session.GetState(), GatewayUpdateSession::State_e::Ended);
        QVERIFY(!session.IsTimerRunning());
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
        // The switch runs on the session's timers: the request only starts it.
        QVERIFY(Device()->RequestFirmwareUpdate(PackageId()));
        QTRY_VERIFY_WITH_TIMEOUT(!Device()->IsUpdating(), 10000);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayModeSwitcher::s_sFailedToSetBootloaderMode, "12345"}),
                 1);
        VerifyEndedWith(QStringList{GatewayModeSwitcher::s_sFailedToSetBootloaderMode});
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
        QVERIFY(Lines().isEmpty());
    }

    void GatewayWithoutPackagesIsNotUpdated()
    {
        UsbGatewayEmulator::Identity_t identity;
        m_pRig = std::make_unique<VRN::Test::UsbGatewayRig>(VRN::PacketController::Ptr_t(), identity, s_testTimings);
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
