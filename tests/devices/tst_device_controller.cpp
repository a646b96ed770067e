/*
 * Runs a DeviceController through a TestController, whose scanner plugs, removes and scans fake
 * connectors and whose book scripts how each ScriptedDevice is created. The tests then check the
 * controller's signals, device list and connector bookkeeping. Each test builds its own
 * controller, plugs connector ids and calls Scan, then waits with QTRY_ macros for the
 * asynchronous creation to end in DeviceAdded or DeviceInitializationFailed. Devices leave either
 * through a link's Unplugged signal or when ValidateConnectors, the scanner's tick, is emitted.
 * After every test the cleanup slot requires all FakeConnector transports to be closed, so no test
 * may leave one open.
 */
#include "devices/DeviceController.h"
#include "core/MapAttributeItem.h"
#include "devices/GenericDevice.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/devices/FakeConnector.h"
#include "tests/support/devices/ScriptedDevice.h"
#include "tests/support/devices/TestController.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::Test::DeviceScript_t;
using VRN::Test::FakeConnector;
using VRN::Test::FakeLink;
using VRN::Test::MessageCapture;
using VRN::Test::ScriptedDevice;
using VRN::Test::TestController;

namespace
{

// Returns the FakeLink behind a connector. The cast is only meaningful for connectors returned by
// the test scanner's Plug, which the tests pass in.
FakeLink::Ptr_t LinkOf(const VRN::Connector::Ptr_t& pConnector)
{
    return qSharedPointerCast<FakeConnector>(pConnector)->GetLink();
}

// Returns a gate that starts false. A script holding it keeps its device's creation waiting until
// the test stores true, so the creation can be caught in progress.
std::shared_ptr<std::atomic<bool>> ClosedGate()
{
    return std::make_shared<std::atomic<bool>>(false);
}

} // namespace

class DeviceControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Polls until the open-connector count is back to zero, so any test that leaves a
    // FakeConnector open fails here even when its own checks passed.
    void cleanup() { QTRY_COMPARE(FakeConnector::OpenCount(), 0); }

    // Repeated scans while a creation is still held must not start a second creation for the same
    // id. Once the gate opens, exactly one DeviceAdded arrives, and a later scan of the now-known
    // id starts none either.
    void FindWhileBuildingStartsOneCreation()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        const auto pGate = ClosedGate();
        // Hands the closed gate to usb-1's script, so its creation starts but cannot finish.
        controller.GetBook().SetScript("usb-1", {QString(), 0, false, false, pGate});
        controller.GetScanner()->Plug("usb-1");

        controller.GetScanner()->Scan();
        // Waits until the creation has begun, so the next two scans run while it is still held.
        QTRY_COMPARE(controller.GetBook().CreationCount("usb-1"), 1);
        controller.GetScanner()->Scan();
        controller.GetScanner()->Scan();
        // Lets any creation queued by the extra scans start before the gate opens, so a duplicate
        // would raise CreationCount above one.
        QCoreApplication::processEvents();
        pGate->store(true);

        QTRY_COMPARE(added.count(), 1);
        // DeviceAdded carries the family first and the id second.
        QCOMPARE(added.at(0), (QVariantList{ScriptedDevice::s_sFamily, "usb-1"}));
        controller.GetScanner()->Scan();
        QCoreApplication::processEvents();
        // Waits out any creation the last scan could have begun before the count is checked.
        QTRY_VERIFY(controller.IsCreationIdle());
        QCOMPARE(controller.GetBook().CreationCount("usb-1"), 1);
        QCOMPARE(controller.GetDeviceIds(), QStringList{"usb-1"});
        QVERIFY(controller.GetDevice("usb-1")->IsConnected());
    }

    // A failed initialisation must make the id unknown again, so the next scan retries it. Two
    // failures and then a success give three creations in all.
    void FailedInitFreesTheIdForTheNextFind()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy failed(&controller, &VRN::DeviceController::DeviceInitializationFailed);
        // With this script, the first two creations of usb-1 fail and the third succeeds, as the
        // counts checked below show.
        controller.GetBook().SetScript("usb-1", {QString(), 2, false, false, nullptr});
        controller.GetScanner()->Plug("usb-1");
        // Created before the scans so both failure warnings are captured.
        MessageCapture capture;

        for (int nAttempt = 1; nAttempt <= 2; ++nAttempt)
        {
            controller.GetScanner()->Scan();
            QTRY_COMPARE(failed.count(), nAttempt);
            // The id must be forgotten before the next scan, or that scan would not start the next
            // attempt.
            QTRY_VERIFY(!controller.IsConnectorKnown(QSharedPointer<FakeConnector>::create("usb-1")));
        }
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 1);
        QCOMPARE(controller.GetBook().CreationCount("usb-1"), 3);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Failed to initialize device", "testFamily"}), 2);
        // Only the device that succeeded keeps a connector open; both failed attempts must have
        // closed theirs.
        QCOMPARE(FakeConnector::OpenCount(), 1);
    }

    // With the third script field set, creation fails. The failure must close the connector once,
    // on the test's own thread where the controller was built, and must forget the id.
    void RebindFailureClosesOnTheOwningThreadAndRetries()
    {
        TestController controller;
        QSignalSpy failed(&controller, &VRN::DeviceController::DeviceInitializationFailed);
        controller.GetBook().SetScript("usb-1", {QString(), 0, true, false, nullptr});
        controller.GetScanner()->Plug("usb-1");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(failed.count(), 1);
        // The book's list of closing threads must be exactly the test's thread: a single close,
        // made from that thread.
        QCOMPARE(controller.GetBook().CloseThreads(), QList<QThread*>{QThread::currentThread()});
        QTRY_VERIFY(!controller.IsConnectorKnown(QSharedPointer<FakeConnector>::create("usb-1")));
        QVERIFY(controller.GetDeviceIds().isEmpty());
    }

    // A lost connector found at a tick removes its device at once, unless that device is updating.
    // The updating one stays until a tick after it stops updating.
    void LostDevicesGoAtTheNextTickUnlessUpdating()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy removed(&controller, &VRN::DeviceController::DeviceRemoved);
        const auto pIdle = controller.GetScanner()->Plug("idle");
        const auto pBusy = controller.GetScanner()->Plug("busy");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 2);
        // One updating device is enough for the controller as a whole to report IsUpdating.
        controller.GetDevice("busy")->GetAttributes()->SetValue(VRN::DeviceAttributes::Item::sIsUpdating, true);
        QVERIFY(controller.IsUpdating());

        // The cable goes without a disconnection signal: only the tick notices.
        controller.GetScanner()->Remove("idle");
        controller.GetScanner()->Remove("busy");
        // Cutting the Unplugged connections leaves ValidateConnectors as the only path that
        // removes the devices.
        QObject::disconnect(LinkOf(pIdle).data(), &FakeLink::Unplugged, nullptr, nullptr);
        QObject::disconnect(LinkOf(pBusy).data(), &FakeLink::Unplugged, nullptr, nullptr);
        LinkOf(pIdle)->Unplug();
        LinkOf(pBusy)->Unplug();
        QCOMPARE(removed.count(), 0);

        // Emitting the scanner's signal by hand acts as one tick. The removal happens within the
        // emit, as the count checked right after shows.
        Q_EMIT controller.GetScanner()->ValidateConnectors();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0), (QVariantList{ScriptedDevice::s_sFamily, "idle"}));
        QCOMPARE(controller.GetDeviceIds(), QStringList{"busy"});

        // Once busy stops updating, the next tick removes it and closes its connector, bringing
        // the open count to zero.
        controller.GetDevice("busy")->GetAttributes()->SetValue(VRN::DeviceAttributes::Item::sIsUpdating, false);
        Q_EMIT controller.GetScanner()->ValidateConnectors();
        QCOMPARE(removed.count(), 2);
        QVERIFY(controller.GetDeviceIds().isEmpty());
        QCOMPARE(FakeConnector::OpenCount(), 0);
    }

    // An Unplugged signal from the link removes the device without waiting for a tick.
    void DisconnectedDeviceIsRemoved()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy removed(&controller, &VRN::DeviceController::DeviceRemoved);
        const auto pConnector = controller.GetScanner()->Plug("usb-1");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 1);
        LinkOf(pConnector)->Unplug();
        QTRY_COMPARE(removed.count(), 1);
        QVERIFY(controller.GetDevice("usb-1").isNull());
    }

    // Attribute changes are relayed as AttributesUpdated with family, id and the changed views.
    // They are not relayed within SetValue: the count stays at zero until events run, so the
    // signal is queued.
    void AttributeChangesArriveQueuedWithFamilyAndId()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        controller.GetScanner()->Plug("usb-1");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 1);

        QSignalSpy updated(&controller, &VRN::DeviceController::AttributesUpdated);
        controller.GetDevice("usb-1")->GetAttributes()->SetValue(VRN::DeviceAttributes::Item::sFirmwareVersion,
                                                                  "1.2.3.4");
        QCOMPARE(updated.count(), 0);
        QTRY_COMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).toString(), ScriptedDevice::s_sFamily);
        QCOMPARE(updated.at(0).at(1).toString(), QStringLiteral("usb-1"));
        // Only the changed item is in the view list. Its value is a map whose value sub-item holds
        // the new text.
        const auto views = updated.at(0).at(2).value<VRN::AttributeItem::ItemViewList_t>();
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.at(0).sItem, VRN::DeviceAttributes::Item::sFirmwareVersion);
        QCOMPARE(views.at(0).value.toMap().value(VRN::MapAttributeItem::Item::SubItem::sValue).toString(), QStringLiteral("1.2.3.4"));
    }

    // Regression: an update that ended as the device left was relayed after the removal, and
    // dropped: nobody heard the device stop updating.
    void TheUpdateStateADeviceLeavesWithGoesOutBeforeItsRemoval()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        const auto pConnector = controller.GetScanner()->Plug("usb-1");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 1);
        // Kept past the device's end, as a holder of the tree may: it must leave the device safely.
        const auto pTree = controller.GetDevice("usb-1")->GetAttributes();
        pTree->SetValue(VRN::DeviceAttributes::Item::sIsUpdating, true);
        QTRY_VERIFY(controller.IsUpdating());

        QStringList events;
        // Both handlers append to one list, so the order of the idle update and the removal can be
        // compared.
        connect(&controller, &VRN::DeviceController::AttributesUpdated, this,
                [&](const QString&, const QString& sId, const VRN::AttributeItem::ItemViewList_t& views) {
                    const QVariant updating = VRN::AttributeItem::ItemView_t::GetValue(
                        views, VRN::DeviceAttributes::Item::sIsUpdating);
                    if (updating.isValid())
                    {
                        events.append(sId + (updating.toMap().value("value").toBool() ? " updating" : " idle"));
                    }
                });
        connect(&controller, &VRN::DeviceController::DeviceRemoved, this,
                [&](const QString&, const QString& sId) { events.append(sId + " removed"); });
        // Ending the update and unplugging back to back: the queued idle update must still be
        // relayed, and it must come before DeviceRemoved.
        pTree->SetValue(VRN::DeviceAttributes::Item::sIsUpdating, false);
        LinkOf(pConnector)->Unplug();

        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events, (QStringList{"usb-1 idle", "usb-1 removed"}));
        // The controller's updating state follows the relayed idle value instead of staying set
        // after the removal.
        QVERIFY(!controller.IsUpdating());
    }

    // Two connectors whose scripts give the same device id SER1. The second device replaces the
    // first, and the first device's connector must be closed so only one transport stays open.
    void SameIdFoundTwiceLeavesNoOpenTransportBehind()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy removed(&controller, &VRN::DeviceController::DeviceRemoved);
        // The first script field sets the device id here, as GetDevice("SER1") below shows.
        controller.GetBook().SetScript("usb-a", {"SER1", 0, false, false, nullptr});
        controller.GetBook().SetScript("tcp-b", {"SER1", 0, false, false, nullptr});
        const auto pFirst = controller.GetScanner()->Plug("usb-a");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 1);
        const VRN::Device::Ptr_t pOld = controller.GetDevice("SER1");

        // usb-a leaves the scanner's list without an unplug, so SER1 still belongs to the old
        // device when tcp-b's creation yields the same id.
        controller.GetScanner()->Remove("usb-a");
        controller.GetScanner()->Plug("tcp-b");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 2);
        QCOMPARE(controller.GetDeviceIds(), QStringList{"SER1"});
        QVERIFY(controller.GetDevice("SER1") != pOld);
        QVERIFY(!pOld->GetConnector()->IsConnected());
        QCOMPARE(FakeConnector::OpenCount(), 1);

        // The replaced device's cable goes: its successor must stay.
        LinkOf(pFirst)->Unplug();
        // Calls the old device's disconnect handler directly. The removal it triggers must see
        // that SER1 now belongs to another device and leave the successor alone.
        pOld->OnDisconnected();
        // Flushes posted and pending events, so any queued removal has run before the counts are
        // checked.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(removed.count(), 0);
        QCOMPARE(controller.GetDeviceIds(), QStringList{"SER1"});
    }

    // A payload with no targets goes to every device. One with targets goes only to the listed ids
    // that exist, and one naming no existing id reaches nobody. Each count is checked right after
    // the call, so delivery happens within it.
    void PayloadsReachTheirTargets()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        controller.GetScanner()->Plug("a");
        controller.GetScanner()->Plug("b");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 2);
        const auto received = [&](const QString& sId) {
            return qSharedPointerCast<ScriptedDevice>(controller.GetDevice(sId))->ReceivedPayloads().size();
        };

        controller.RequestSendDevicePayload(QSharedPointer<VRN::DevicePayload>::create());
        QCOMPARE(received("a"), 1);
        QCOMPARE(received("b"), 1);

        auto pTargeted = QSharedPointer<VRN::DevicePayload>::create();
        // "unknown" matches no device and is skipped, while "b" still receives the payload.
        pTargeted->targetDeviceIds = {"b", "unknown"};
        controller.RequestSendDevicePayload(pTargeted);
        QCOMPARE(received("a"), 1);
        QCOMPARE(received("b"), 2);

        auto pNobody = QSharedPointer<VRN::DevicePayload>::create();
        pNobody->targetDeviceIds = {"x", "y"};
        controller.RequestSendDevicePayload(pNobody);
        // The total stays at three, the sum left by the two earlier sends.
        QCOMPARE(received("a") + received("b"), 3);
    }

    // Config requests are queued: the value is unchanged right after the call and arrives later. A
    // request for an unknown id is accepted without affecting device a.
    void ConfigRequestsAreQueuedToTheDevice()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        controller.GetScanner()->Plug("a");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(added.count(), 1);
        controller.RequestSetConfig("a", {}, VRN::DeviceAttributes::Item::sFirmwareVersion, "9.9.9.9");
        controller.RequestSetConfig("unknown", {}, VRN::DeviceAttributes::Item::sFirmwareVersion, "1");
        QVERIFY(controller.GetDevice("a")->GetValue(VRN::DeviceAttributes::Item::sFirmwareVersion) != "9.9.9.9");
        QTRY_COMPARE(controller.GetDevice("a")->GetValue(VRN::DeviceAttributes::Item::sFirmwareVersion).toString(),
                     QStringLiteral("9.9.9.9"));
    }

    // An unknown id yields the map of a fresh ScriptedDevice schema and one debug message naming
    // the id, without creating a device or marking anything as updating.
    void UnknownIdGivesTheDefaultDictionaryAndLogs()
    {
        TestController controller;
        MessageCapture capture;
        const QVariantMap map = controller.GetAttributesMap("nobody");
        QCOMPARE(map, ScriptedDevice::CreateSchema()->GetMap());
        QCOMPARE(
            capture.Logged(MessageCapture::Debug, {"Returning default attributes map for unknown device id", "nobody"}),
            1);
        QVERIFY(controller.GetDevice("nobody").isNull());
        QVERIFY(!controller.IsUpdating());
    }

    // A connector scripted as foreign is kept under its own id by a GenericDevice placeholder,
    // with no DeviceAdded. Later scans and ticks neither create it again nor remove it.
    void ForeignTransportKeepsASilentPlaceholder()
    {
        TestController controller;
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy failed(&controller, &VRN::DeviceController::DeviceInitializationFailed);
        // With the fourth field set, the connector is kept by a GenericDevice placeholder, as the
        // family checked below shows.
        controller.GetBook().SetScript("foreign", {QString(), 1000, false, true, nullptr});
        controller.GetScanner()->Plug("foreign");
        controller.GetScanner()->Scan();
        QTRY_COMPARE(controller.GetDeviceIds(), QStringList{"foreign"});
        QCOMPARE(controller.GetDevice("foreign")->GetFamily(), VRN::GenericDevice::Attributes::Item::Family::sGenericDevice);
        controller.GetScanner()->Scan();
        Q_EMIT controller.GetScanner()->ValidateConnectors();
        // Flushes posted events and then pending events, so any recreation or removal triggered by
        // the scan or the tick has a chance to start before idleness is awaited.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QTRY_VERIFY(controller.IsCreationIdle());
        QCOMPARE(controller.GetBook().CreationCount("foreign"), 1);
        QCOMPARE(added.count(), 0);
        QCOMPARE(controller.GetDeviceIds(), QStringList{"foreign"});
    }
};

// Runs the tests under a QCoreApplication, which supplies the event loop that the queued signals
// and the QTRY_ waits depend on.
QTEST_GUILESS_MAIN(DeviceControllerTest)
#include "tst_device_controller.moc"
