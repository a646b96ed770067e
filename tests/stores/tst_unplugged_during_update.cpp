#include "devices/serial/Crc16Device.h"
#include "devices/zarn/ChargeDockController.h"
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/GatewayUpdateSession.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/CorvidChargeDockStore.h"
#include "stores/DeviceStoreItem.h"
#include "stores/Lm60TransmitterStore.h"
#include "stores/RecorderStore.h"
#include "stores/ZarnGatewayStore.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/ChargeDockEmulator.h"
#include "tests/support/serial/Lm60Emulator.h"
#include "tests/support/serial/RecorderEmulator.h"
#include "tests/support/stores/StoreTestKit.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"
#include "tests/zarn/GatewayTestKit.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using VRN::AppActionCreator;
using VRN::DeviceStoreItem;
using VRN::FamilyStore;
using VRN::FwUpdateSession;
using VRN::Test::SerialDeviceEmulator;
using VRN::Test::UsbGatewayEmulator;
using SessionState_e = FwUpdateSession::State_e;

namespace
{

const QString s_sLm60 = QStringLiteral("lm60");
const QString s_sRecorder = QStringLiteral("recorder");
const QString s_sDock = QStringLiteral("corvid dock");
// Enough rounds for a race between the last change of a device and its removal to show: every
// moment of an update comes three times or more.
constexpr int s_nRounds = 12;
constexpr int s_iWait = 15000;
// The gateway's reboot outlasts its pause and return wait's first probes; it never comes back.
constexpr int s_iGatewayRebootTime = 60000;
const VRN::Zarn::GatewayDevice::UpdateTimings_t s_gatewayTimings{1000, 300, 50, 5000};
// Three lines, so that the upload can be cut at each of them.
const QString s_sGatewayVersion = QStringLiteral("1.11.1");
const QByteArray s_gatewayImage = QByteArrayLiteral("LINE-0001\nLINE-0002\nLINE-0003\n");
const FwUpdateSession::Timeouts_t s_sessionTimeouts{1000, 1000, 500, 20, 50, 1000, 200};
// Longer than any test runs: an update that ends within the test was not ended by its time-outs.
constexpr uint32_t s_dwUnreachedTimeout = 600000;
const FwUpdateSession::Timeouts_t s_unreachedTimeouts{s_dwUnreachedTimeout, s_dwUnreachedTimeout, 500, 20, 50,
                                                      1000, 200};
const VRN::Zarn::GatewayDevice::UpdateTimings_t s_unreachedGatewayTimings{s_dwUnreachedTimeout, 300, 50, 5000};

// Where the unplug comes: the session's states of a serial device, and the gateway upload's.
enum class Moment_e
{
    Connecting,
    Transferring,
    Completing,
    WaitingForReturn,
    SwitchingToBootloader,
    AtLine,
    Pausing,
    WaitingForGateway,
};

// One update of one device that is unplugged on the way: the store, the device's id, and what
// views bound to "updating" saw meanwhile.
struct Round_t
{
    Round_t(FamilyStore& rStore, const QString& sId)
        : store(rStore),
          sDeviceId(sId)
    {
        QObject::connect(&store, &FamilyStore::updatingChanged, &context,
                         [this] { updating.append(store.property("updating").toBool()); });
    }

    FamilyStore& store;
    const QString sDeviceId;
    QList<bool> updating;
    QObject context;
};

bool HasRow(const FamilyStore& store, const QString& sDeviceId)
{
    return store.GetDevicesModel()->indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId) >= 0;
}

QString RowName(const FamilyStore& store, const QString& sDeviceId)
{
    const QSListModel& model = *store.GetDevicesModel();
    const QVariantMap row = model.get(model.indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId));
    return VRN::Test::RowValue(row, DeviceStoreItem::s_szName).toString();
}

// The store told once, as the device left, that its update ended because it was unplugged.
void VerifyToldAsUnplugged(const QSignalSpy& told, const QString& sDeviceId, const QString& sName)
{
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.at(0).at(0).toString(), sDeviceId);
    QCOMPARE(told.at(0).at(1).toString(), sName);
    QCOMPARE(told.at(0).at(2).toString(), VRN::UpdateSession::s_sUnplugged);
}

bool SawBootloaderSwitch(const UsbGatewayEmulator& emulator)
{
    using CommandId_e = VRN::Zarn::GatewayDevicePayload::ApplicationMode::CommandId_e;
    const auto wSwitch = static_cast<quint16>(CommandId_e::SetBootloaderMode);
    const auto packets = emulator.HostPackets(UsbGatewayEmulator::Kind_e::Application);
    return std::any_of(packets.cbegin(), packets.cend(),
                       [wSwitch](const UsbGatewayEmulator::HostPacket_t& packet) { return packet.wCommand == wSwitch; });
}

} // namespace

// Regression: a device unplugged while it updated ended its update, but the change was still on its
// way through the queued relays when the device left its controller, and was dropped: the row went
// with "isUpdating" true and the store's "updating" stayed true, so the window asked whether to
// stop an update that no longer ran. Every family, unplugged at every state of its update, many
// times over.
class UnpluggedDuringUpdateTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pRoot;
    std::unique_ptr<QTemporaryDir> m_pFolder;

    static QString FamilyText(const QString& sFamily)
    {
        if (sFamily == s_sLm60)
        {
            return QStringLiteral("LM60 Transmitter");
        }
        return sFamily == s_sRecorder ? QStringLiteral("Recorder") : VRN::Test::ChargeDockEmulator::s_sDescription;
    }

    static std::unique_ptr<FamilyStore> MakeStore(const QString& sFamily)
    {
        if (sFamily == s_sLm60)
        {
            return std::make_unique<VRN::Lm60TransmitterStore>();
        }
        if (sFamily == s_sRecorder)
        {
            return std::make_unique<VRN::RecorderStore>();
        }
        auto pStore = std::make_unique<VRN::CorvidChargeDockStore>();
        VRN::Zarn::ChargeDockDevice::Timeouts_t timeouts;
        timeouts.dwBayCountPoll = 50;
        qSharedPointerCast<VRN::Zarn::ChargeDockController>(pStore->GetDeviceController())->SetDeviceTimeouts(timeouts);
        return pStore;
    }

    // The device of round n, with its own serial number; its id in the store.
    std::unique_ptr<SerialDeviceEmulator> Plug(const QString& sFamily, int nRound, QString& sDeviceId)
    {
        const QString sNumber = QString::number(nRound + 10);
        if (sFamily == s_sLm60)
        {
            sDeviceId = QStringLiteral("47") + sNumber;
            return std::make_unique<VRN::Test::Lm60Emulator>(
                *m_pRoot, VRN::Test::Lm60Emulator::Identity_t{"LM60A0" + sNumber, sDeviceId, "Stage", "1.2.3.4"});
        }
        if (sFamily == s_sRecorder)
        {
            sDeviceId = QStringLiteral("1700") + sNumber;
            return std::make_unique<VRN::Test::RecorderEmulator>(
                *m_pRoot, VRN::Test::RecorderEmulator::Identity_t{"VRN_17_REC0" + sNumber, sDeviceId, "2.0.1.9"});
        }
        VRN::Test::ChargeDockEmulator::Identity_t identity;
        identity.sUsbSerial = QStringLiteral("3100") + sNumber;
        identity.nHeartbeatPeriod = 100;
        sDeviceId = identity.sUsbSerial;
        return std::make_unique<VRN::Test::ChargeDockEmulator>(*m_pRoot, identity);
    }

    // The package the updates ask for, in the store's folder.
    QString LoadPackage(FamilyStore& store, const QString& sFamilyText)
    {
        if (VRN::Test::WritePackage(m_pFolder->path(), QStringLiteral("update.fpk"), sFamilyText, 7).isEmpty())
        {
            return QString();
        }
        store.GetPacketController()->Refresh();
        if (!QTest::qWaitFor([&] { return store.GetFirmwarePacketModel()->count() == 1; }))
        {
            return QString();
        }
        return store.GetFirmwarePacketModel()->get(0).value(VRN::Store::s_szModelUuid).toString();
    }

    // The family's store, prepared, with one package in its folder, and the package's id (empty
    // when it could not be read).
    std::unique_ptr<FamilyStore> PreparedStore(const QString& sFamily, QString& sPackage)
    {
        std::unique_ptr<FamilyStore> pStore = MakeStore(sFamily);
        VRN::Test::PrepareFamilyStore(*pStore, m_pFolder->path());
        sPackage = LoadPackage(*pStore, FamilyText(sFamily));
        return pStore;
    }

    // The plugged device once its store lists it; null when it does not come.
    static QSharedPointer<VRN::Crc16Device> ListedDevice(const FamilyStore& store, const QString& sDeviceId)
    {
        if (!QTest::qWaitFor([&] { return HasRow(store, sDeviceId); }, s_iWait))
        {
            return {};
        }
        return store.GetDeviceController()->GetDevice(sDeviceId).dynamicCast<VRN::Crc16Device>();
    }

    static void ExpectPackage(const FamilyStore& store, const QString& sFamily, const QString& sPackage,
                              SerialDeviceEmulator& emulator)
    {
        const auto images = store.GetPacketController()->GetApplicationBinaries(sPackage);
        if (sFamily == s_sDock)
        {
            static_cast<VRN::Test::ChargeDockEmulator&>(emulator).ExpectDockImages(images);
            return;
        }
        emulator.ExpectImages(images);
    }

    // Starts the update, unplugs the device where the round says, and checks that the store ends
    // "updating" and drops the row.
    static void RunRound(Round_t& round, const QString& sPackageId, const std::function<bool()>& reachedMoment,
                         const std::function<void()>& unplug)
    {
        AppActionCreator::GetInstance().StartUpload(round.store.GetId(), sPackageId, {round.sDeviceId});
        QTRY_VERIFY_WITH_TIMEOUT(reachedMoment(), s_iWait);
        unplug();
        QTRY_VERIFY_WITH_TIMEOUT(!HasRow(round.store, round.sDeviceId), s_iWait);
        QVERIFY(!round.updating.isEmpty());
        QTRY_COMPARE(round.updating.last(), false);
        QVERIFY(!round.store.IsUpdating());
    }

    static QList<Moment_e> SerialMoments(const QString& sFamily)
    {
        QList<Moment_e> moments{Moment_e::Connecting, Moment_e::Transferring, Moment_e::Completing};
        // A dock's update ends when the dock reports it complete.
        if (sFamily != s_sDock)
        {
            moments.append(Moment_e::WaitingForReturn);
        }
        return moments;
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        QStandardPaths::setTestModeEnabled(true);
        m_pEngine = VRN::Test::ActionEngine();
        QVERIFY(m_pEngine);
    }

    void cleanupTestCase() { m_pEngine.reset(); }

    void init()
    {
        m_pRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
        m_pFolder = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        m_pRoot.reset();
    }

    void SerialDeviceUnpluggedDuringItsUpdateLeavesNoUpdateBehind_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("lm60") << s_sLm60;
        QTest::newRow("recorder") << s_sRecorder;
        QTest::newRow("corvid dock on usb") << s_sDock;
    }

    void SerialDeviceUnpluggedDuringItsUpdateLeavesNoUpdateBehind()
    {
        QFETCH(QString, family);
        QString sPackage;
        const std::unique_ptr<FamilyStore> pStore = PreparedStore(family, sPackage);
        QVERIFY(!sPackage.isEmpty());
        const QList<Moment_e> moments = SerialMoments(family);

        for (int nRound = 0; nRound < s_nRounds; ++nRound)
        {
            const Moment_e moment = moments.at(nRound % moments.size());
            QString sDeviceId;
            const std::unique_ptr<SerialDeviceEmulator> pEmulator = Plug(family, nRound, sDeviceId);
            const auto pDevice = ListedDevice(*pStore, sDeviceId);
            QVERIFY(pDevice);
            // A USB link that goes while nobody writes to it is noticed only by the session's
            // time-outs: short ones keep the rounds short.
            pDevice->GetUpdateSession().SetTimeouts(s_sessionTimeouts);
            ExpectPackage(*pStore, family, sPackage, *pEmulator);
            // A reboot behind the bridge that outlasts the round: the device never comes back.
            pEmulator->SetReboot(SerialDeviceEmulator::Reboot_e::KeepLink, s_iWait * 2);
            pEmulator->Peer().SetWithholdCompletion(moment == Moment_e::Completing);
            pEmulator->SetSilent(moment == Moment_e::Connecting);
            if (moment == Moment_e::Transferring)
            {
                pEmulator->UnplugAfterDataRequests(1 + nRound % 3);
            }
            Round_t round(*pStore, sDeviceId);
            const std::function<bool()> reachedMoment = [&] {
                const SessionState_e state = pDevice->GetUpdateSession().GetState();
                switch (moment)
                {
                case Moment_e::Connecting:
                    // Once the store has heard of the update: a port found gone at the next scan
                    // ends it before its start has come through the relays otherwise.
                    return state == SessionState_e::Connecting && round.updating.contains(true);
                case Moment_e::Completing:
                    return state == SessionState_e::Completing;
                case Moment_e::WaitingForReturn:
                    return state == SessionState_e::WaitingForReturn;
                default:
                    // The emulator leaves on its own during the transfer.
                    return pEmulator->UsbDevice() == nullptr;
                }
            };
            RunRound(round, sPackage, reachedMoment, [&] { pEmulator->Unplug(); });
            QVERIFY(round.updating.contains(true));
            if (QTest::currentTestFailed())
            {
                qWarning() << "round" << nRound << "unplugged at" << static_cast<int>(moment);
                return;
            }
        }
    }

    void SerialDeviceUnpluggedMidTransferEndsItsUpdateAtTheNextCheck_data()
    {
        SerialDeviceUnpluggedDuringItsUpdateLeavesNoUpdateBehind_data();
    }

    // Regression: an LM60 unplugged in the middle of its transfer kept its bar and "isUpdating"
    // until the inactivity time-out, then left the list without a word. Its port is looked at
    // on every check of the controller: the update ends there as unplugged, and the store tells
    // why the device left. No time-out of the update can end it within the test.
    void SerialDeviceUnpluggedMidTransferEndsItsUpdateAtTheNextCheck()
    {
        QFETCH(QString, family);
        QString sPackage;
        const std::unique_ptr<FamilyStore> pStore = PreparedStore(family, sPackage);
        QVERIFY(!sPackage.isEmpty());
        QString sDeviceId;
        const std::unique_ptr<SerialDeviceEmulator> pEmulator = Plug(family, 0, sDeviceId);
        const auto pDevice = ListedDevice(*pStore, sDeviceId);
        QVERIFY(pDevice);
        pDevice->GetUpdateSession().SetTimeouts(s_unreachedTimeouts);
        ExpectPackage(*pStore, family, sPackage, *pEmulator);
        pEmulator->UnplugAfterDataRequests(2);
        const QString sName = RowName(*pStore, sDeviceId);
        QSignalSpy told(pStore.get(), &FamilyStore::deviceLeftWithFailedUpdate);
        Round_t round(*pStore, sDeviceId);
        // A dock leaves once its heartbeats are missed as well.
        RunRound(round, sPackage, [&] { return pEmulator->UsbDevice() == nullptr; }, [] {});
        QVERIFY(round.updating.contains(true));
        VerifyToldAsUnplugged(told, sDeviceId, sName);
    }

    void GatewayUnpluggedMidUploadEndsItsUpdateAtTheNextCheck()
    {
        VRN::ZarnGatewayStore store;
        store.GetDeviceController().dynamicCast<VRN::Zarn::GatewayController>()->SetUpdateTimings(
            s_unreachedGatewayTimings);
        VRN::Test::PrepareFamilyStore(store, m_pFolder->path());
        const QString sPackage = VRN::Test::LoadGatewayPackages(store.GetPacketController(), m_pFolder->path(),
                                                                {{s_sGatewayVersion, s_gatewayImage}})
                                     .value(s_sGatewayVersion);
        QVERIFY(!sPackage.isEmpty());
        UsbGatewayEmulator emulator(*m_pRoot, UsbGatewayEmulator::Identity_t());
        const QString sDeviceId = QString::number(emulator.Identity().wSerialNumber);
        QTRY_VERIFY_WITH_TIMEOUT(HasRow(store, sDeviceId), s_iWait);
        emulator.ExpectImage(s_gatewayImage);
        emulator.UnplugAtLine(2);
        const QString sName = RowName(store, sDeviceId);
        QVERIFY(!sName.isEmpty());
        QSignalSpy told(&store, &FamilyStore::deviceLeftWithFailedUpdate);
        Round_t round(store, sDeviceId);
        RunRound(round, sPackage, [&] { return emulator.UsbDevice() == nullptr; }, [] {});
        VerifyToldAsUnplugged(told, sDeviceId, sName);
    }

    void DeviceLeavingWithoutAFailureAtItsLeavingIsNotTold_data()
    {
        QTest::addColumn<bool>("failsFirst");
        QTest::newRow("restarting after a completed update") << false;
        QTest::newRow("after an update that failed while it stayed") << true;
    }

    // The wait after a completed update is the device's restart, whatever its port does
    // meanwhile: an LM60 that leaves the bus to restart comes back with the new version and
    // nothing is told. A failure the device stayed to show is in its row, not told again when
    // the device leaves later.
    void DeviceLeavingWithoutAFailureAtItsLeavingIsNotTold()
    {
        QFETCH(bool, failsFirst);
        QString sPackage;
        const std::unique_ptr<FamilyStore> pStore = PreparedStore(s_sLm60, sPackage);
        QVERIFY(!sPackage.isEmpty());
        QString sDeviceId;
        const std::unique_ptr<SerialDeviceEmulator> pEmulator = Plug(s_sLm60, 0, sDeviceId);
        const auto pDevice = ListedDevice(*pStore, sDeviceId);
        QVERIFY(pDevice);
        pDevice->GetUpdateSession().SetTimeouts(s_sessionTimeouts);
        ExpectPackage(*pStore, s_sLm60, sPackage, *pEmulator);
        pEmulator->SetReboot(SerialDeviceEmulator::Reboot_e::Replug, 200);
        if (failsFirst)
        {
            pEmulator->StopAfterDataRequests(2);
        }
        QSignalSpy told(pStore.get(), &FamilyStore::deviceLeftWithFailedUpdate);
        QSignalSpy removed(pStore->GetDeviceController().data(), &VRN::DeviceController::DeviceRemoved);
        AppActionCreator::GetInstance().StartUpload(pStore->GetId(), sPackage, {sDeviceId});
        if (failsFirst)
        {
            QTRY_VERIFY_WITH_TIMEOUT(pDevice->GetValue(VRN::DeviceAttributes::Item::sUpdateMessages)
                                         .toStringList()
                                         .contains(FwUpdateSession::s_sStalled),
                                     s_iWait);
            pEmulator->Unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!HasRow(*pStore, sDeviceId), s_iWait);
        }
        else
        {
            QTRY_COMPARE_WITH_TIMEOUT(pEmulator->Reboots(), 1, s_iWait);
            QTRY_VERIFY_WITH_TIMEOUT(removed.count() >= 1 && HasRow(*pStore, sDeviceId), s_iWait);
        }
        QTRY_VERIFY(!pStore->IsUpdating());
        QCOMPARE(told.count(), 0);
    }

    void GatewayUnpluggedDuringItsUploadLeavesNoUpdateBehind()
    {
        VRN::ZarnGatewayStore store;
        store.GetDeviceController().dynamicCast<VRN::Zarn::GatewayController>()->SetUpdateTimings(s_gatewayTimings);
        VRN::Test::PrepareFamilyStore(store, m_pFolder->path());
        const QString sPackage = VRN::Test::LoadGatewayPackages(store.GetPacketController(), m_pFolder->path(),
                                                                {{s_sGatewayVersion, s_gatewayImage}})
                                     .value(s_sGatewayVersion);
        QVERIFY(!sPackage.isEmpty());
        const QList<Moment_e> moments{Moment_e::SwitchingToBootloader, Moment_e::AtLine, Moment_e::Pausing,
                                      Moment_e::WaitingForGateway};

        for (int nRound = 0; nRound < s_nRounds; ++nRound)
        {
            const Moment_e moment = moments.at(nRound % moments.size());
            UsbGatewayEmulator::Identity_t identity;
            identity.sUsbSerial = QStringLiteral("ZGW%1").arg(nRound + 10);
            identity.wSerialNumber = static_cast<quint16>(2000 + nRound);
            UsbGatewayEmulator emulator(*m_pRoot, identity);
            const QString sDeviceId = QString::number(identity.wSerialNumber);
            QTRY_VERIFY_WITH_TIMEOUT(HasRow(store, sDeviceId), s_iWait);
            emulator.ExpectImage(s_gatewayImage);
            emulator.SetRebootTime(s_iGatewayRebootTime);
            emulator.IgnoreBootloaderSwitch(moment == Moment_e::SwitchingToBootloader);
            if (moment == Moment_e::AtLine)
            {
                emulator.UnplugAtLine(1 + nRound % 3);
            }
            qsizetype nBytesAtReboot = -1;
            const std::function<bool()> reachedMoment = [&] {
                switch (moment)
                {
                case Moment_e::SwitchingToBootloader:
                    return SawBootloaderSwitch(emulator);
                case Moment_e::AtLine:
                    return emulator.UsbDevice() == nullptr;
                case Moment_e::Pausing:
                    return emulator.Mode() == UsbGatewayEmulator::Mode_e::Rebooting;
                default:
                    // The return wait has begun once the host probes the rebooting gateway.
                    if (nBytesAtReboot < 0 && emulator.Mode() == UsbGatewayEmulator::Mode_e::Rebooting)
                    {
                        nBytesAtReboot = emulator.RawFromHost().size();
                    }
                    return nBytesAtReboot >= 0 && emulator.RawFromHost().size() > nBytesAtReboot;
                }
            };
            Round_t round(store, sDeviceId);
            RunRound(round, sPackage, reachedMoment, [&] { emulator.Unplug(); });
            if (QTest::currentTestFailed())
            {
                qWarning() << "round" << nRound << "unplugged at" << static_cast<int>(moment);
                return;
            }
        }
    }

    // Regression: a gateway closed by its controller while it updated (at quit, or when another
    // device took its id) kept its update running, and the store kept "updating" true.
    void GatewayClosedDuringItsUploadLeavesNoUpdateBehind()
    {
        using State_e = VRN::Zarn::GatewayUpdateSession::State_e;
        VRN::ZarnGatewayStore store;
        const auto pController = store.GetDeviceController().dynamicCast<VRN::Zarn::GatewayController>();
        pController->SetUpdateTimings(s_gatewayTimings);
        VRN::Test::PrepareFamilyStore(store, m_pFolder->path());
        const QString sPackage = VRN::Test::LoadGatewayPackages(store.GetPacketController(), m_pFolder->path(),
                                                                {{s_sGatewayVersion, s_gatewayImage}})
                                     .value(s_sGatewayVersion);
        QVERIFY(!sPackage.isEmpty());

        for (const State_e state : {State_e::SwitchingToBootloader, State_e::WaitingForReturn})
        {
            UsbGatewayEmulator::Identity_t identity;
            identity.sUsbSerial = QStringLiteral("ZGW%1").arg(static_cast<int>(state));
            identity.wSerialNumber = static_cast<quint16>(3000 + static_cast<int>(state));
            UsbGatewayEmulator emulator(*m_pRoot, identity);
            const QString sDeviceId = QString::number(identity.wSerialNumber);
            QTRY_VERIFY_WITH_TIMEOUT(HasRow(store, sDeviceId), s_iWait);
            const auto pDevice = pController->GetDevice(sDeviceId).dynamicCast<VRN::Zarn::GatewayDevice>();
            QVERIFY(pDevice);
            emulator.ExpectImage(s_gatewayImage);
            emulator.SetRebootTime(s_iGatewayRebootTime);
            emulator.IgnoreBootloaderSwitch(state == State_e::SwitchingToBootloader);
            Round_t round(store, sDeviceId);
            AppActionCreator::GetInstance().StartUpload(store.GetId(), sPackage, {sDeviceId});
            QTRY_COMPARE_WITH_TIMEOUT(pDevice->GetUpdateSession().GetState(), state, s_iWait);
            QTRY_VERIFY(round.updating.contains(true));
            pController->RemoveDevice(sDeviceId, true);
            QVERIFY(!pDevice->IsUpdating());
            QTRY_COMPARE(round.updating.last(), false);
            QVERIFY(!store.IsUpdating());
            emulator.Unplug();
            QTRY_VERIFY_WITH_TIMEOUT(!HasRow(store, sDeviceId), s_iWait);
        }
    }
};

QTEST_GUILESS_MAIN(UnpluggedDuringUpdateTest)
#include "tst_unplugged_during_update.moc"
