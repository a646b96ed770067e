/*
 * Drives a Crc16Device through firmware updates and command-line attribute reads against a
 * Crc16SerialPeer on the far end of a fake link. initTestCase writes one package into a temporary
 * folder and waits until the packet controller adds it. init then builds a new cable, device and
 * peer for each test and wires the peer to the link in both directions; cleanup tears them down.
 * Tests that need a silent or slow device replace the peer's route to the host with a lambda that
 * holds or drops bytes. SetTimeouts shortens the update session's limits so those cases end
 * quickly.
 */
#include "core/DeviceAttributes.h"
#include "core/Utils.h"
#include "devices/serial/CliCommandTables.h"
#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16CliPacketBuilder.h"
#include "devices/serial/Crc16Device.h"
#include "devices/serial/SerialCliSettings.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/devices/FakeConnector.h"
#include "tests/support/serial/Crc16SerialPeer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using VRN::DeviceAttributes;
using VRN::FwUpdateSession;
using VRN::Test::Crc16SerialPeer;
using VRN::Test::FakeConnector;
using VRN::Test::FpkFixture;
using VRN::Test::MessageCapture;

namespace
{

// Used for the fixture images, the package file and the controller alike.
const QString s_sFamily = QStringLiteral("LM60 Transmitter");

// A serial device of the LM60 kind over a fake link: image ids 1, 2, 3... name the package's
// images in their order, and command-line values land in the tree.
class TestSerialDevice : public VRN::Crc16Device
{
public:
    TestSerialDevice(const VRN::Connector::Ptr_t& pConnector, const QSharedPointer<VRN::PacketController>& pController,
                     const QStringList& targets)
        : Crc16Device(QSharedPointer<DeviceAttributes>::create("lm60Transmitter"), "tx-1", pController),
          m_pConnector(QSharedPointer<FakeConnector>::create(pConnector)),
          m_Targets(targets),
          m_Commands(VRN::CliCommandTables::GetLm60TransmitterCommands())
    {
        m_pConnector->Open();
        // Queued, so bytes the link sends are parsed on a later event-loop pass rather than inside
        // Send: the tests' QTRY and wait calls drive the device, and a handler that spins the loop
        // can receive newer bytes meanwhile.
        connect(m_pConnector.data(), &VRN::Connector::IncomingData, this, &Crc16Device::OnIncomingData,
                Qt::QueuedConnection);
        // Gives the name command a place to store its value; the read tests check it through
        // GetValue.
        GetAttributes()->AddProperty("name", VRN::AttributeItem::String);
    }

    bool Init() override { return true; }
    void Close() override { m_pConnector->Close(); }
    void SetConfig(const VRN::AttributeItem::ItemViewList_t&) override {}
    void SendCommand(const VRN::AttributeItem::ItemViewList_t&) override {}
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t) override {}
    VRN::Connector::Ptr_t GetConnector() const override { return m_pConnector; }
    const QMap<QString, VRN::CliCommand_t>& GetAttributeCliCommands() const override { return m_Commands; }
    // Image ids are 1-based: id 2 names Targets()[1], and id 0 or an id past the list gives an
    // empty string from QStringList::value.
    QString GetFwImageTargetString(quint16 wImage) override { return m_Targets.value(wImage - 1); }

    void SetAttributeValue(const QString& sKey, const QVariant& value) override
    {
        // The firmware version goes through ParseFwVersion, which also fills sub-items; the read
        // test expects build 17 from 1.4.2.17.
        if (sKey == DeviceAttributes::Item::sFirmwareVersion)
        {
            ParseFwVersion(value.toString());
            return;
        }
        GetAttributes()->SetValue(sKey, value);
    }

private:
    QSharedPointer<FakeConnector> m_pConnector;
    QStringList m_Targets;
    QMap<QString, VRN::CliCommand_t> m_Commands;
};

// A device whose handler of the command-line text "wait" waits, with the event loop running,
// until the text "late" has been handled: newer bytes are received and parsed meanwhile.
class WaitingHandlerDevice : public TestSerialDevice
{
public:
    using TestSerialDevice::TestSerialDevice;

    QStringList HandledTexts() const { return m_HandledTexts; }

    void HandleCrc16Packet(const VRN::ICrc16SerialProtocol::Command_e& command,
                           const VRN::ICrc16SerialProtocol::SubCommand_e& subCommand,
                           const QByteArray& payload) override
    {
        const QString sText = VRN::CliPacketParser::DecodePayloadText(payload);
        // Recorded before any waiting, so the order of HandledTexts is the order in which the
        // handler was entered.
        m_HandledTexts.append(sText);
        if (sText == QStringLiteral("wait"))
        {
            const auto pLink = qSharedPointerCast<FakeConnector>(GetConnector())->GetLink();
            // The link sends late from a zero-delay timer, so it arrives only once the wait below
            // runs the event loop; next, received together with wait, is handled in that nested
            // loop first.
            QTimer::singleShot(0, this, [pLink] { pLink->Send(VRN::Crc16CliPacketBuilder::BuildCliPacket("late")); });
            VRN::Utils::WaitForCondition(5, 5000, [this] { return m_HandledTexts.contains(QStringLiteral("late")); });
        }
        // Every packet, wait included, still goes through the base handler after the wait, which
        // the count of three IncomingCliMessage signals checks.
        TestSerialDevice::HandleCrc16Packet(command, subCommand, payload);
    }

private:
    QStringList m_HandledTexts;
};

void SetTimeouts(VRN::Crc16Device& device, uint32_t dwConnect, uint32_t dwInactivity, uint32_t dwCompletion)
{
    // Starts from the session's current timeouts so the fields not set here keep their values.
    FwUpdateSession::Timeouts_t timeouts = device.GetUpdateSession().GetTimeouts();
    timeouts.dwConnect = dwConnect;
    timeouts.dwInactivity = dwInactivity;
    timeouts.dwCompletion = dwCompletion;
    device.GetUpdateSession().SetTimeouts(timeouts);
}

} // namespace

class Crc16DeviceTest : public QObject
{
    Q_OBJECT

private:
    // Holds the package file; the folder is removed when the test object is destroyed.
    QTemporaryDir m_Folder;
    VRN::PacketController::Ptr_t m_pController;
    // Taken from PacketAdded in initTestCase; the removal test puts the package back under this
    // same id.
    QString m_sPackageId;
    QList<FpkFixture::Image_t> m_Images;
    VRN::Connector::Ptr_t m_pCable;
    QSharedPointer<TestSerialDevice> m_pDevice;
    // Parented to the test object but deleted in cleanup, so each test starts with a new peer and
    // none of the previous test's reroutes.
    Crc16SerialPeer* m_pPeer = nullptr;

    QString PackagePath() const { return m_Folder.filePath("lm60.fpk"); }

    // Targets in image order, so index i belongs to image id i + 1.
    QStringList Targets() const
    {
        QStringList targets;
        for (const FpkFixture::Image_t& image : m_Images)
        {
            targets << image.sTarget;
        }
        return targets;
    }

    void ConnectPeer()
    {
        const auto pLink = qSharedPointerCast<FakeConnector>(m_pCable)->GetLink();
        // Host writes go to the peer and the peer's replies go back through the link; tests that
        // disconnect BytesToHost replace only this second route.
        connect(pLink.data(), &VRN::Test::FakeLink::Written, m_pPeer, &Crc16SerialPeer::OnHostBytes);
        connect(m_pPeer, &Crc16SerialPeer::BytesToHost, pLink.data(), &VRN::Test::FakeLink::Send);
    }

    void GiveThePeerTheImages()
    {
        QList<Crc16SerialPeer::Image_t> images;
        for (int i = 0; i < m_Images.size(); ++i)
        {
            // Ids 1, 2, 3... in the order of m_Images, matching GetFwImageTargetString.
            images.append({quint16(i + 1), m_Images.at(i).data});
        }
        m_pPeer->SetUpdateImages(images);
    }

    QVariant Value(const QString& sItem) const { return m_pDevice->GetValue(sItem); }

    // A device that sends the account packet with this argument before its serial-number command,
    // and a peer that expects it. The cable has one device at a time: it replaces the shared one.
    std::unique_ptr<TestSerialDevice> DeviceWithAccount(const QString& sArgument)
    {
        // Dropped first so only one device reads the shared cable.
        m_pDevice.reset();
        QSettings settings;
        settings.setValue(VRN::SerialCliSettings::s_sAccountArgumentKey, sArgument);
        auto pDevice = std::make_unique<TestSerialDevice>(m_pCable, m_pController, Targets());
        // The argument is in the settings only while the device is constructed, so devices built
        // later start without it.
        settings.remove(VRN::SerialCliSettings::s_sAccountArgumentKey);
        m_pPeer->SetAccountArgument(sArgument);
        return pDevice;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_Folder.isValid());
        m_Images = FpkFixture::FamilyImages(s_sFamily, 7);
        // At least two images are needed so an update crosses from one image to the next.
        QVERIFY(m_Images.size() >= 2);
        m_pController = VRN::Test::MakeFamilyController(s_sFamily);
        // The spy exists before Refresh, so an addition reported during Refresh is not missed.
        QSignalSpy added(m_pController.data(), &VRN::PacketController::PacketAdded);
        QVERIFY(FpkFixture::WriteFile(PackagePath(), FpkFixture::ValidPackage(s_sFamily, 7)));
        m_pController->SetDirectory(QDir(m_Folder.path()));
        m_pController->Refresh();
        QTRY_COMPARE(added.count(), 1);
        m_sPackageId = added.at(0).at(0).toString();
    }

    void init()
    {
        m_pCable = QSharedPointer<FakeConnector>::create("usb::tx-1");
        m_pDevice = QSharedPointer<TestSerialDevice>::create(m_pCable, m_pController, Targets());
        m_pPeer = new Crc16SerialPeer(this);
        ConnectPeer();
        GiveThePeerTheImages();
    }

    void cleanup()
    {
        delete m_pPeer;
        m_pDevice.reset();
    }

    void WholeUpdateIsServedAsTheDeviceAsks_data()
    {
        // The count sets what the peer asks for per data request, with 0 keeping its default; the
        // rows also vary the order of offsets and whether each request is sent twice.
        QTest::addColumn<quint8>("count");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("default chunks") << quint8(0) << false << false;
        QTest::newRow("largest chunks, backwards") << quint8(137) << true << false;
        QTest::newRow("small chunks asked twice") << quint8(50) << false << true;
    }

    void WholeUpdateIsServedAsTheDeviceAsks()
    {
        QFETCH(quint8, count);
        QFETCH(bool, descending);
        QFETCH(bool, repeat);
        m_pPeer->SetRequestedCount(count);
        m_pPeer->SetOffsetOrder(descending ? Crc16SerialPeer::OffsetOrder_e::Descending
                                           : Crc16SerialPeer::OffsetOrder_e::Ascending);
        m_pPeer->SetRepeatEachDataRequest(repeat);
        m_pPeer->SetMessagesBeforeCompletion({"erasing"}, {"slow flash"});
        QList<int> progress;
        // Records the progress value at every attribute update while it exists; it is removed once
        // the update ends.
        connect(m_pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, this, [&] {
            const QVariant value = Value(DeviceAttributes::Item::sUpdateProgress);
            if (value.isValid())
            {
                progress.append(value.toInt());
            }
        });
        QSignalSpy completed(m_pDevice.data(), &VRN::Device::FirmwareUpdateCompleted);

        QVERIFY(m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        QTRY_COMPARE(m_pPeer->GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        QVERIFY2(m_pPeer->GetFailureReason().isEmpty(), qPrintable(m_pPeer->GetFailureReason()));
        // The version sent in the connect request must be the package's.
        QCOMPARE(m_pPeer->GetConnectVersion(), m_pController->GetVersion(m_sPackageId));
        for (int i = 0; i < m_Images.size(); ++i)
        {
            // Each image id must have been verified over exactly the image's length.
            QCOMPARE(m_pPeer->GetVerifiedBytes(quint16(i + 1)), quint32(m_Images.at(i).data.size()));
            // The descriptor carries four numbers; the manifest may name fewer.
            QCOMPARE(m_pPeer->GetDescriptors().value(quint16(i + 1)).sVersion.section('.', 0, 2),
                     m_Images.at(i).sVersion);
        }
        // QTRY because the completion can be reported after the peer has reached Done.
        QTRY_COMPARE(completed.count(), 1);
        QTRY_VERIFY(!m_pDevice->IsUpdating());
        QVERIFY(!Value(DeviceAttributes::Item::sUpdateProgress).isValid());
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
        // Each image's size joins the total when the device first describes it, so the share can
        // fall back when a new image starts; it never leaves 0..100.
        QVERIFY(std::all_of(progress.cbegin(), progress.cend(), [](int n) { return n >= 0 && n <= 100; }));
        // The peer's messages sent before completion are kept in the update messages, in the order
        // sent.
        QCOMPARE(Value(DeviceAttributes::Item::sUpdateMessages).toStringList(),
                 (QStringList{"erasing", "slow flash"}));
    }

    void UpdatesThatNobodyCanServeAreRefused()
    {
        MessageCapture capture;
        TestSerialDevice withoutLibrary(m_pCable, nullptr, Targets());
        // Without a packet controller the request is refused and one warning naming the device id
        // is logged.
        QVERIFY(!withoutLibrary.RequestFirmwareUpdate(m_sPackageId));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Firmware packet not set", "tx-1"}), 1);

        QVERIFY(!m_pDevice->RequestFirmwareUpdate(QStringLiteral("no such package")));
        // An unknown package id leaves exactly this message and writes nothing to the link.
        QCOMPARE(Value(DeviceAttributes::Item::sUpdateMessages).toStringList(),
                 QStringList{VRN::Crc16Device::s_sFwPacketNotAvailable});
        QVERIFY(qSharedPointerCast<FakeConnector>(m_pCable)->GetLink()->TakeWritten().isEmpty());

        // With the updating flag already set, a request is refused before anything is written.
        m_pDevice->GetAttributes()->SetValue(DeviceAttributes::Item::sIsUpdating, true);
        QVERIFY(!m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        QVERIFY(qSharedPointerCast<FakeConnector>(m_pCable)->GetLink()->TakeWritten().isEmpty());
    }

    void PackageRemovedDuringTheTransferChangesNothing()
    {
        // The device's first request is held back until the package has left the library.
        const auto pLink = qSharedPointerCast<FakeConnector>(m_pCable)->GetLink();
        // Removes the direct route so the lambda below decides what reaches the host.
        QObject::disconnect(m_pPeer, &Crc16SerialPeer::BytesToHost, nullptr, nullptr);
        QByteArray held;
        bool fHolding = true;
        connect(m_pPeer, &Crc16SerialPeer::BytesToHost, pLink.data(), [&](const QByteArray& bytes) {
            if (fHolding)
            {
                held.append(bytes);
                return;
            }
            pLink->Send(bytes);
        });
        QVERIFY(m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        QSignalSpy removed(m_pController.data(), &VRN::PacketController::PacketRemoved);
        QVERIFY(QFile::remove(PackagePath()));
        m_pController->Refresh();
        QTRY_COMPARE(removed.count(), 1);
        // The library no longer has the package's binaries when the device's first request is
        // released.
        QVERIFY(m_pController->GetApplicationBinaries(m_sPackageId).isEmpty());
        QVERIFY(!held.isEmpty());
        fHolding = false;
        pLink->Send(held);

        // The update still completes, so once accepted it no longer needs the library's copy of
        // the package.
        QTRY_COMPARE(m_pPeer->GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        QVERIFY2(m_pPeer->GetFailureReason().isEmpty(), qPrintable(m_pPeer->GetFailureReason()));

        // Put the package back for the tests that follow.
        QSignalSpy added(m_pController.data(), &VRN::PacketController::PacketAdded);
        QVERIFY(FpkFixture::WriteFile(PackagePath(), FpkFixture::ValidPackage(s_sFamily, 7)));
        m_pController->Refresh();
        QTRY_COMPARE(added.count(), 1);
        // The package returns under the same id, so later tests can keep using m_sPackageId.
        QCOMPARE(added.at(0).at(0).toString(), m_sPackageId);
    }

    void SilentDeviceEndsTheUpdateWithAnError_data()
    {
        QTest::addColumn<int>("forwardedRequests");
        QTest::addColumn<QString>("reason");
        QTest::newRow("never starts") << -1 << FwUpdateSession::s_sNotStarted;
        QTest::newRow("stops after its third data request") << 3 << FwUpdateSession::s_sStalled;
    }

    void SilentDeviceEndsTheUpdateWithAnError()
    {
        // The device falls silent after the given number of data requests: nothing more it
        // sends reaches the host (-1: nothing at all).
        QFETCH(int, forwardedRequests);
        QFETCH(QString, reason);
        const auto pLink = qSharedPointerCast<FakeConnector>(m_pCable)->GetLink();
        QObject::disconnect(m_pPeer, &Crc16SerialPeer::BytesToHost, nullptr, nullptr);
        connect(m_pPeer, &Crc16SerialPeer::BytesToHost, pLink.data(),
                [this, pLink, forwardedRequests](const QByteArray& bytes) {
                    // The peer's count includes the request being sent. With 3, requests 1 to 3
                    // pass and the fourth is counted but dropped, so the count ends at 4. With -1
                    // nothing passes and no data request is ever made, leaving 0.
                    if (m_pPeer->GetDataRequestCount() <= forwardedRequests)
                    {
                        pLink->Send(bytes);
                    }
                });
        // 200 ms limits let the silence end the update well within the QTRY timeout.
        SetTimeouts(*m_pDevice, 200, 200, 200);
        m_pPeer->SetRequestedCount(16);
        QVERIFY(m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        QTRY_VERIFY(Value(DeviceAttributes::Item::sUpdateMessages).toStringList().contains(reason));
        QCOMPARE(m_pPeer->GetDataRequestCount(), forwardedRequests + 1);
        // However it ended, the update leaves no progress value, an Ended session and no running
        // timer.
        QVERIFY(!m_pDevice->IsUpdating());
        QVERIFY(!Value(DeviceAttributes::Item::sUpdateProgress).isValid());
        QCOMPARE(m_pDevice->GetUpdateSession().GetState(), FwUpdateSession::State_e::Ended);
        QVERIFY(!m_pDevice->GetUpdateSession().IsTimerRunning());
    }

    void DeviceThatRefusesTheImageEndsTheUpdateAsFailed()
    {
        // The device finds the first image corrupt: it reports the error and disconnects without
        // reporting the update complete.
        QList<Crc16SerialPeer::Image_t> images;
        for (int i = 0; i < m_Images.size(); ++i)
        {
            QByteArray expected = m_Images.at(i).data;
            // Flipping the lowest bit of the first byte makes the peer's expected data differ from
            // what the device sends for every image, so the first image already fails.
            expected[0] = static_cast<char>(expected.at(0) ^ 0x01);
            images.append({quint16(i + 1), expected});
        }
        m_pPeer->SetUpdateImages(images);
        // Only the completion limit is short, so the update ends by the completion wait after the
        // peer disconnects, not by the connect or inactivity limits.
        SetTimeouts(*m_pDevice, 30000, 30000, 100);
        QSignalSpy ended(&m_pDevice->GetUpdateSession(), &FwUpdateSession::Ended);
        QSignalSpy completed(m_pDevice.data(), &VRN::Device::FirmwareUpdateCompleted);
        QVERIFY(m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        QVERIFY(ended.wait());
        QCOMPARE(ended.at(0).at(0).value<FwUpdateSession::Outcome_e>(), FwUpdateSession::Outcome_e::Failed);
        QCOMPARE(m_pPeer->GetUpdateState(), Crc16SerialPeer::UpdateState_e::Failed);
        const QStringList messages = Value(DeviceAttributes::Item::sUpdateMessages).toStringList();
        // Two messages: the peer's own failure text, then the session's note that no completion
        // came.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.at(0), m_pPeer->GetFailureReason());
        QCOMPARE(messages.at(1), FwUpdateSession::s_sNotCompleted);
        QVERIFY(!m_pDevice->IsUpdating());
        QCOMPARE(completed.count(), 0);
    }

    void CompletionReportedAfterTheDisconnectEndsTheUpdateOnce()
    {
        // The peer disconnects first and reports completion afterwards.
        m_pPeer->SetCompleteBeforeDisconnect(false);
        // The 30 s completion limit lies far beyond the spy's wait, so Ended here can only come
        // from the late completion report.
        SetTimeouts(*m_pDevice, 5000, 5000, 30000);
        QSignalSpy ended(&m_pDevice->GetUpdateSession(), &FwUpdateSession::Ended);
        QVERIFY(m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        QVERIFY(ended.wait());
        QCOMPARE(ended.at(0).at(0).value<FwUpdateSession::Outcome_e>(), FwUpdateSession::Outcome_e::Succeeded);
        QTRY_COMPARE(m_pPeer->GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        // Nothing is left running that could report the finished update as failed later.
        QVERIFY(!m_pDevice->GetUpdateSession().IsTimerRunning());
        QVERIFY(Value(DeviceAttributes::Item::sUpdateMessages).toStringList().isEmpty());
        QVERIFY(!m_pDevice->IsUpdating());
        // Exactly one Ended and no messages, so the disconnect was not taken as a failure.
        QCOMPARE(ended.count(), 1);
    }

    void SecondUpdateRequestBeforeTheDeviceAsksIsRefused()
    {
        QVERIFY(m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        // The device has not asked for anything yet.
        QCOMPARE(m_pPeer->GetUpdateState(), Crc16SerialPeer::UpdateState_e::Describing);
        QVERIFY(m_pDevice->IsUpdating());
        // Progress is 0 as soon as the request is accepted, before any data is asked for.
        QCOMPARE(Value(DeviceAttributes::Item::sUpdateProgress).toUInt(), 0u);
        QVERIFY(!m_pDevice->RequestFirmwareUpdate(m_sPackageId));
        // The refused second request sent no second connect request.
        QCOMPARE(m_pPeer->GetConnectRequestCount(), 1);
        QTRY_COMPARE(m_pPeer->GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        QVERIFY2(m_pPeer->GetFailureReason().isEmpty(), qPrintable(m_pPeer->GetFailureReason()));
        QTRY_VERIFY(!m_pDevice->IsUpdating());
    }

    void HandlerThatWaitsSeesEveryPacketOnceInOrder()
    {
        // Only the waiting device may read the cable in this test.
        m_pDevice.reset();
        WaitingHandlerDevice device(m_pCable, m_pController, Targets());
        QSignalSpy texts(&device, &VRN::Crc16Device::IncomingCliMessage);
        // Both packets arrive in one send, so next is already buffered while wait is handled.
        qSharedPointerCast<FakeConnector>(m_pCable)->GetLink()->Send(
            VRN::Crc16CliPacketBuilder::BuildCliPacket("wait") + VRN::Crc16CliPacketBuilder::BuildCliPacket("next"));
        QTRY_COMPARE(texts.count(), 3);
        QCOMPARE(device.HandledTexts(), (QStringList{"wait", "next", "late"}));
    }

    void CommandLineValuesAreReadWithoutShowingTheAccount()
    {
        const auto pDevice = DeviceWithAccount("abc xyz");
        TestSerialDevice& device = *pDevice;
        m_pPeer->SetCliReplies("vrn_packageVersion", {"CLI>", "1.4.2.17"});
        // The serial-number reply carries spaces and a line break that the device drops; the id
        // checked below is the bare digits.
        m_pPeer->SetCliReplies("vrn_mfgbrdserialnum tx", {"  123456\r\n"}, true);
        m_pPeer->SetCliReplies("vrn_devname", {"Bodypack 3"});

        MessageCapture capture;
        const bool fLoaded = device.LoadCliAttributes();
        // The account packet goes out after the version read and right before the serial-number
        // command; the CLI> line in the version reply is not taken as the value.
        QCOMPARE(m_pPeer->GetReceivedCliTexts(),
                 (QStringList{"vrn_packageVersion", "su abc xyz", "vrn_mfgbrdserialnum tx", "vrn_devname"}));
        QVERIFY(fLoaded);
        QCOMPARE(device.GetValue("firmwareVersion").toString(), QStringLiteral("1.4.2.17"));
        QCOMPARE(device.GetAttributes()->GetSubItemValue("firmwareVersion", "build").toUInt(), 17u);
        QCOMPARE(device.GetId(), QStringLiteral("123456"));
        QCOMPARE(device.GetValue("name").toString(), QStringLiteral("Bodypack 3"));
        // The account argument appears in no captured log message.
        QCOMPARE(capture.CountContaining("abc xyz"), 0);
    }

    void SilentAccountPacketCostsNoWaitPerRead()
    {
        // The device takes the account packet without a word.
        const auto pDevice = DeviceWithAccount("abc xyz");
        TestSerialDevice& device = *pDevice;
        m_pPeer->SetCliReplies("vrn_mfgbrdserialnum tx", {"123456"}, true);
        // What the device had received when the event loop first ran after the account packet.
        QStringList receivedByThen;
        const auto pLink = qSharedPointerCast<FakeConnector>(m_pCable)->GetLink();
        connect(pLink.data(), &VRN::Test::FakeLink::Written, this, [&] {
            if (m_pPeer->GetReceivedCliTexts().constLast().startsWith("su "))
            {
                // A zero-delay timer started when the account packet is written records what the
                // peer has received once the event loop next runs.
                QTimer::singleShot(0, this, [&] { receivedByThen = m_pPeer->GetReceivedCliTexts(); });
            }
        });
        QVERIFY(device.LoadCliAttribute("id", 2000, 10));
        QCOMPARE(device.GetId(), QStringLiteral("123456"));
        // By then the serial-number command is already out: the device did not wait for an answer
        // to the account packet.
        QCOMPARE(receivedByThen, (QStringList{"su abc xyz", "vrn_mfgbrdserialnum tx"}));
    }

    void StaleReplyIsNotTakenForTheNextCommand()
    {
        m_pPeer->SetCliReplies("vrn_devname", {"Bodypack 3"});
        // A late answer to an earlier command is waiting, not yet handled, when the name is asked.
        qSharedPointerCast<FakeConnector>(m_pCable)->GetLink()->Send(
            VRN::Crc16CliPacketBuilder::BuildCliPacket(QStringLiteral("998877")));
        // The stale 998877 is still queued when the read starts; the name must come from the reply
        // to the name command.
        QVERIFY(m_pDevice->LoadCliAttribute("name"));
        QCOMPARE(Value("name").toString(), QStringLiteral("Bodypack 3"));
    }

    void UnansweredCommandFailsAndLeavesTheValue()
    {
        MessageCapture capture;
        // Short limits make the unanswered read fail quickly; the value stays unset and one
        // warning names the attribute.
        QVERIFY(!m_pDevice->LoadCliAttribute("name", 100, 10));
        QVERIFY(!Value("name").isValid());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Failed to load attribute", "name"}), 1);
        QVERIFY(!m_pDevice->LoadCliAttribute("unknownKey"));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Attribute not supported", "unknownKey"}), 1);
        m_pDevice->Close();
        // After Close a read fails as well.
        QVERIFY(!m_pDevice->LoadCliAttribute("name"));
    }

    void CliPacketTextLosesItsZeroBytes()
    {
        QSignalSpy spy(m_pDevice.data(), &VRN::Crc16Device::IncomingCliMessage);
        qSharedPointerCast<FakeConnector>(m_pCable)->GetLink()->Send(
            VRN::Crc16CliPacketBuilder::BuildCliPacket(QStringLiteral("1.2.3.4")));
        QTRY_COMPARE(spy.count(), 1);
        // The text emitted equals the sent string, with no zero bytes of the packet left in it.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("1.2.3.4"));
    }
};

QTEST_GUILESS_MAIN(Crc16DeviceTest)
#include "tst_crc16_device.moc"
