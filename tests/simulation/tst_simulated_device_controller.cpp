/*
 * Tests the shared simulated-device controller through RecordingController and RecordingDevice. It
 * checks the answers to add, remove, config and command requests, how nested paths are split,
 * which devices receive a payload, and how devices in another thread are closed. The helpers build
 * the expected answers and settings, and fetch the devices through the controller's weak created
 * list. Because that list holds weak references, a null entry proves the controller released the
 * device. The final test sends payloads from a std::thread while devices are added and removed, to
 * check that concurrent use works.
 */
#include "tests/simulation/RecordingSimulation.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/net/ControllerRequests.h"

#include <QtTest>

#include <atomic>
#include <thread>

using VRN::AttributeItem;
using VRN::DevicePayload;
using VRN::SimulatedDeviceController;
using VRN::Test::ControllerRequests;
using VRN::Test::MessageCapture;
using VRN::Test::RecordingController;
using VRN::Test::RecordingDevice;
using Response_t = SimulatedDeviceController::Response_t;

namespace
{

Response_t Expected(int nCode, const QString& sText)
{
    // The integer code is cast straight to ResponseCode_e; the tests use 0 for success.
    return {static_cast<SimulatedDeviceController::ResponseCode_e>(nCode), {sText}};
}

QVariantMap Settings(const QString& sId, const QVariantMap& extra = {})
{
    // deviceId is inserted last, so it replaces any deviceId already present in extra.
    QVariantMap settings = extra;
    settings.insert(QStringLiteral("deviceId"), sId);
    return settings;
}

QSharedPointer<RecordingDevice> Created(const RecordingController& controller, int nIndex)
{
    // value gives a null weak pointer for an index out of range, and toStrongRef gives null once
    // the device is gone. A test then fails on the pointer rather than on an index.
    return controller.created.value(nIndex).toStrongRef();
}

DevicePayload::Ptr_t Payload(const QStringList& targets)
{
    auto pPayload = DevicePayload::Ptr_t::create();
    // An empty target list is sent to every device, as PayloadsReachTheDevicesTheyName shows.
    pPayload->targetDeviceIds = targets;
    return pPayload;
}

} // namespace

class SimulatedDeviceControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void AddingAnswersWithTheFamilyAndId()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Settings("b")), Expected(0, "Device added successfully - testFamily - b"));
        QCOMPARE(requests.Add(Settings("a")), Expected(0, "Device added successfully - testFamily - a"));
        QVERIFY(controller.HasDevice("a"));
        // The ids come back as a, b although b was added first.
        QCOMPARE(controller.GetDeviceIds(), QStringList({"a", "b"}));
        QCOMPARE(Created(controller, 0)->nInitCount, 1);
    }

    void AnIdInUseIsRefusedBeforeItsDeviceStarts()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Settings("a")).first, SimulatedDeviceController::Success);
        QCOMPARE(requests.Add(Settings("a")), Expected(4, "Device id already in use - testFamily - a"));
        const auto pFirst = Created(controller, 0);
        QCOMPARE(pFirst->nInitCount, 1);
        QCOMPARE(pFirst->nCloseCount, 0);
        // The refused device was never initialised and is gone.
        QCOMPARE(controller.created.size(), 2);
        QVERIFY(controller.created.at(1).isNull());
        QCOMPARE(controller.GetDeviceIds(), QStringList({"a"}));
    }

    void RefusedSettingsAnswerFailedToAddWithoutAMessage()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        MessageCapture capture;
        // The settings have no deviceId, so the refusal comes from CreateDevice returning null,
        // and nothing is logged.
        QCOMPARE(requests.Add({{"refuse", true}}), Expected(4, "Failed to add device"));
        QVERIFY(capture.Messages().isEmpty());
        QVERIFY(controller.GetDeviceIds().isEmpty());
    }

    void AFailedInitClosesTheDeviceAndIsLogged()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        MessageCapture capture;
        QCOMPARE(requests.Add(Settings("b", {{"failInit", true}})), Expected(4, "Failed to add device"));
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Failed to initialize simulated device", "testFamily", "b"}),
                 1);
        QVERIFY(!controller.HasDevice("b"));
        // The device that failed Init is released as well, so its entry is null.
        QVERIFY(controller.created.at(0).isNull());
    }

    void Removal_data()
    {
        QTest::addColumn<QString>("sId");
        QTest::addColumn<Response_t>("expected");
        QTest::newRow("known") << "a" << Expected(0, "Device removed successfully");
        QTest::newRow("unknown") << "x" << Expected(3, "Device id does not exist");
    }

    void Removal()
    {
        QFETCH(QString, sId);
        QFETCH(Response_t, expected);
        RecordingController controller;
        ControllerRequests requests(controller);
        requests.Add(Settings("a"));
        // A weak pointer does not keep the device alive, so it becomes null only if the controller
        // released its own reference.
        QWeakPointer<RecordingDevice> pDevice = controller.created.at(0);
        QCOMPARE(requests.Remove(sId), expected);
        const bool bRemoved = expected.first == SimulatedDeviceController::Success;
        QCOMPARE(controller.HasDevice("a"), !bRemoved);
        // The controller held the only reference: a removed device is closed and gone.
        QCOMPARE(pDevice.isNull(), bRemoved);
    }

    void NestedPaths_data()
    {
        using Path_t = AttributeItem::NestedItems_t;
        QTest::addColumn<QString>("sNested");
        QTest::addColumn<bool>("bCommand");
        QTest::addColumn<Response_t>("expected");
        QTest::addColumn<Path_t>("path");
        const Response_t set = Expected(0, "Config item value set successfully");
        const Response_t invalid = Expected(3, "Invalid nested value");
        for (const bool bCommand : {false, true})
        {
            const QByteArray kind = bCommand ? "command, " : "config, ";
            // A null QString means no path and is accepted, while an empty string in the last row
            // is refused, so the two must not be treated as the same.
            QTest::newRow(kind + "null path") << QString() << bCommand << set << Path_t();
            QTest::newRow(kind + "one pair") << "bays;3" << bCommand << set << Path_t({{"bays", "3"}});
            QTest::newRow(kind + "two pairs")
                << "bays;3;slots;x" << bCommand << set << Path_t({{"bays", "3"}, {"slots", "x"}});
            // ";" splits into two empty parts, which form one pair and are kept.
            QTest::newRow(kind + "empty parts kept") << ";" << bCommand << set << Path_t({{"", ""}});
            // A single part can't form a name and index pair, so the path is refused.
            QTest::newRow(kind + "odd part") << "bays" << bCommand << invalid << Path_t();
            QTest::newRow(kind + "empty path") << "" << bCommand << invalid << Path_t();
        }
    }

    void NestedPaths()
    {
        QFETCH(QString, sNested);
        QFETCH(bool, bCommand);
        QFETCH(Response_t, expected);
        QFETCH(AttributeItem::NestedItems_t, path);
        RecordingController controller;
        ControllerRequests requests(controller);
        requests.Add(Settings("a"));
        const auto pDevice = Created(controller, 0);
        const Response_t response = bCommand ? requests.SendCommand("a", sNested, "mode", "2")
                                             : requests.SetConfig("a", sNested, "mode", "2");
        QCOMPARE(response, expected);
        if (expected.first != SimulatedDeviceController::Success)
        {
            // Runs any queued calls before checking, so a refused request that was still delivered
            // would show up here.
            QCoreApplication::processEvents();
            QVERIFY(pDevice->configs.isEmpty() && pDevice->commands.isEmpty());
            return;
        }
        const auto& received = bCommand ? pDevice->commands : pDevice->configs;
        // Delivery is queued, so QTRY_COMPARE keeps processing events until the item arrives or
        // the wait times out.
        QTRY_COMPARE(received.size(), 1);
        // The value travels as the text it was given; the device's tree converts it.
        QCOMPARE(received.at(0), AttributeItem::ItemViewList_t({{path, "mode", QVariant(QStringLiteral("2"))}}));
    }

    void ConfigAndCommandForAnUnknownDevice()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.SetConfig("x", {}, "mode", "1"), Expected(3, "Device id does not exist"));
        QCOMPARE(requests.SendCommand("x", {}, "mode", "1"), Expected(3, "Device id does not exist"));
    }

    void ACommandAnswersAtOnceAConfigLater()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        requests.Add(Settings("a"));
        QSignalSpy responses(&controller, &SimulatedDeviceController::OperationCompleted);
        controller.RequestSendCommand("a", {}, "cmdIdentifyMe", "1");
        // The command's answer is emitted during the call itself.
        QCOMPARE(responses.size(), 1);
        controller.RequestSetConfig("a", {}, "name", "x");
        // The config's answer has not been emitted yet; it comes only once the event loop runs,
        // and wait starts that loop.
        QCOMPARE(responses.size(), 1);
        QVERIFY(responses.wait());
        QCOMPARE(responses.size(), 2);
    }

    void PayloadsReachTheDevicesTheyName_data()
    {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QList<int>>("received");
        // Unknown ids are skipped without a message, so the payload reaches only b.
        QTest::newRow("unknown and known") << QStringList({"x", "b"}) << QList<int>({0, 1});
        QTest::newRow("every device") << QStringList() << QList<int>({1, 1});
        QTest::newRow("nobody known") << QStringList({"x"}) << QList<int>({0, 0});
    }

    void PayloadsReachTheDevicesTheyName()
    {
        QFETCH(QStringList, targets);
        QFETCH(QList<int>, received);
        RecordingController controller;
        ControllerRequests requests(controller);
        requests.Add(Settings("a"));
        requests.Add(Settings("b"));
        MessageCapture capture;
        auto pPayload = Payload(targets);
        // The source is not consulted: a device may hear its own payload.
        pPayload->sourceDeviceId = "a";
        controller.RequestSendDevicePayload(pPayload);
        // The counts are checked with no event processing, so delivery happens within
        // RequestSendDevicePayload.
        QCOMPARE(Created(controller, 0)->payloads.size(), received.at(0));
        QCOMPARE(Created(controller, 1)->payloads.size(), received.at(1));
        QVERIFY(capture.Messages().isEmpty());
    }

    void ConnectedControllersHandPayloadsOn()
    {
        auto pSource = QSharedPointer<RecordingController>::create();
        RecordingController target;
        ControllerRequests sourceRequests(*pSource);
        ControllerRequests targetRequests(target);
        sourceRequests.Add(Settings("tx"));
        targetRequests.Add(Settings("gw"));
        // Afterwards, a payload announced by the source controller is delivered to the target
        // controller's devices.
        target.ConnectDevicePayloadAvailable(pSource);
        QSignalSpy relayed(pSource.data(), &SimulatedDeviceController::DevicePayloadAvailable);
        const auto pPayload = Payload({});
        Created(*pSource, 0)->EmitPayload(pPayload);
        // The source controller re-emits its device's payload once.
        QCOMPARE(relayed.size(), 1);
        QCOMPARE(Created(target, 0)->payloads, QList<DevicePayload::Ptr_t>({pPayload}));
        // The payload goes only to the connected target and does not return to the device that
        // sent it.
        QVERIFY(Created(*pSource, 0)->payloads.isEmpty());
    }

    void ADeviceInAnotherThreadIsClosedThereAndComesBack()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        requests.Add(Settings("a", {{"ownThread", true}}));
        const auto pDevice = Created(controller, 0);
        // ownThread moves the device into the worker after its Init succeeds.
        QCOMPARE(pDevice->thread(), controller.GetWorkerThread());
        QCOMPARE(requests.Remove("a"), Expected(0, "Device removed successfully"));
        QCOMPARE(pDevice->nCloseCount, 1);
        QCOMPARE(pDevice->pCloseThread, controller.GetWorkerThread());
        // After Close, the device has been moved back into the controller's thread, so it does not
        // outlive the worker in a foreign thread.
        QCOMPARE(pDevice->thread(), controller.thread());
        // Closed devices emit nothing the controller would relay.
        QSignalSpy relayed(&controller, &SimulatedDeviceController::DevicePayloadAvailable);
        pDevice->EmitPayload(Payload({}));
        QCOMPARE(relayed.size(), 0);
    }

    void PrepareToQuitClosesEveryDeviceWithoutAnswering()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        QSignalSpy responses(&controller, &SimulatedDeviceController::OperationCompleted);
        // A first call with no devices leaves the controller still able to add devices below.
        controller.PrepareToQuit();
        requests.Add(Settings("a"));
        requests.Add(Settings("b", {{"ownThread", true}}));
        const auto pFirst = Created(controller, 0);
        const auto pSecond = Created(controller, 1);
        // The answers from the two adds are discarded, so only answers from PrepareToQuit would be
        // counted.
        responses.clear();
        controller.PrepareToQuit();
        QVERIFY(controller.GetDeviceIds().isEmpty());
        QCOMPARE(pFirst->nCloseCount, 1);
        // Each device is closed in its own thread, and the one moved to the worker is brought back
        // afterwards, as on removal.
        QCOMPARE(pSecond->pCloseThread, controller.GetWorkerThread());
        QCOMPARE(pSecond->thread(), controller.thread());
        // Processing events gives any queued answer the chance to arrive before the count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(responses.size(), 0);
    }

    void PayloadsFromAnotherThreadWhileDevicesComeAndGo()
    {
        RecordingController controller;
        ControllerRequests requests(controller);
        std::atomic<bool> bStop{false};
        std::atomic<int> nSent{0};
        // The sender never waits for the main thread, so payloads are sent while devices are
        // created and destroyed.
        std::thread sender([&] {
            while (!bStop)
            {
                controller.RequestSendDevicePayload(Payload({}));
                ++nSent;
            }
        });
        for (int i = 0; i < 200; ++i)
        {
            // Ids 0 to 6 are reused, so a device is added under an id that a just-removed device
            // held, while payloads keep arriving.
            const QString sId = QString::number(i % 7);
            QVERIFY(requests.Add(Settings(sId)).first == SimulatedDeviceController::Success);
            // Runs any queued calls while the device exists, so they are not all left until after
            // its removal.
            QCoreApplication::processEvents();
            QVERIFY(requests.Remove(sId).first == SimulatedDeviceController::Success);
        }
        bStop = true;
        sender.join();
        // Shows that the sender thread ran while devices were added and removed.
        QVERIFY(nSent > 0);
    }
};

QTEST_GUILESS_MAIN(SimulatedDeviceControllerTest)
#include "tst_simulated_device_controller.moc"
