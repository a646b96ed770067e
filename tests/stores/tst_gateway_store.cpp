/*
 * Tests the firmware family store for gateways against two live devices: one emulated on a virtual
 * USB root and one added to a simulated network controller. Each test builds a fresh store with
 * StartStore, which points it at a per-test temporary folder made in init. StartStore also
 * shortens the update timings before any device exists. Import writes a package file and sends it
 * through the app-wide action creator, then waits until the store's packet model lists it. The
 * update test checks that each row mirrors its controller's attribute tree and starts one upload
 * that names both gateways. It expects only the USB gateway to be flashed, then checks the
 * warnings for nested attributes and that rows leave when their devices go.
 */
#include "core/DeviceAttributes.h"
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/TcpGatewayDevice.h"
#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/ZarnGatewayFwPacketController.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "stores/AppActionCreator.h"
#include "stores/DeviceStoreItem.h"
#include "stores/ZarnGatewayStore.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/net/ControllerRequests.h"
#include "tests/support/stores/StoreTestKit.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::AppActionCreator;
using VRN::DeviceAttributes;
using VRN::DeviceStoreItem;
using VRN::Test::RowValue;
using VRN::Test::UsbGatewayEmulator;
using VRN::ZarnGatewayStore;
using Item = VRN::Zarn::GatewayDevice::Attributes::Item;

namespace
{

// Family name written into the test package, so the store accepts it as one of its own.
const QString s_sFamilyText = QStringLiteral("ZARN Gateway");
// Device id of the simulated network gateway; rows are looked up by this text.
const QString s_sNetworkId = QStringLiteral("12345");
// Serial number of the emulated USB gateway as text; the USB row is found under this same text.
const QString s_sUsbId = QStringLiteral("777");
// Milliseconds the upload test waits for the new firmware version to appear in the USB row, far
// above QTRY's default wait.
constexpr int s_iUpdateTimeout = 30000;
// Long enough for a round trip through the pty under the sanitizers, short enough for a test.
const VRN::Zarn::GatewayDevice::UpdateTimings_t s_testTimings{1000, 20, 20, 5000};

// Returns the row whose device id column equals sDeviceId, as a map; callers call it again on each
// poll so a QTRY loop reads current values.
QVariantMap RowOf(const ZarnGatewayStore& store, const QString& sDeviceId)
{
    // The model belongs to the store; the pointer is only read here.
    const QSListModel* pModel = store.GetDevicesModel();
    // The row is found by value in the device id column, not by position, because device discovery
    // decides the row order.
    return pModel->get(pModel->indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId));
}

// The row without its key equals the device's attribute tree as its controller gives it.
bool RowMirrorsDevice(const ZarnGatewayStore& store, const QString& sDeviceId)
{
    // A copy, because take() removes the key and the comparison below needs the row without it.
    QVariantMap row = RowOf(store, sDeviceId);
    return row.take(DeviceStoreItem::s_szDeviceId) == QVariant(sDeviceId) &&
           row == store.GetDeviceController()->GetAttributesMap(sDeviceId);
}

// True when any captured message text contains sText as a substring, whatever the message type.
bool Mentions(const VRN::Test::MessageCapture& capture, const QString& sText)
{
    // Copied once so the begin and end iterators come from the same list.
    const auto messages = capture.Messages();
    return std::any_of(messages.cbegin(), messages.cend(),
                       [&](const VRN::Test::MessageCapture::Message_t& message) { return message.sText.contains(sText); });
}

} // namespace

// The gateway store with real gateways: one on virtual USB, one simulated on the network.
class GatewayStoreTest : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and kept for the whole run; the action-based calls below rely
    // on it.
    std::unique_ptr<QQmlEngine> m_pEngine;
    // Store folder, made anew for each test in init so no test sees another's persisted state.
    std::unique_ptr<QTemporaryDir> m_pFolder;
    // Where package source files are written, kept apart from the store's own folder.
    std::unique_ptr<QTemporaryDir> m_pSources;

    // Returns a store that is ready to use; the caller owns it, and its devices appear afterwards,
    // so tests wait for rows with QTRY.
    std::unique_ptr<ZarnGatewayStore> StartStore()
    {
        auto pStore = std::make_unique<ZarnGatewayStore>();
        // Before any device is made: each takes its timings at creation.
        pStore->GetDeviceController().dynamicCast<VRN::Zarn::GatewayController>()->SetUpdateTimings(s_testTimings);
        // The store is given the per-test folder; TheStoreNamesItsFamily checks that GetDirectory
        // reports this same path.
        VRN::Test::PrepareFamilyStore(*pStore, m_pFolder->path());
        return pStore;
    }

    // A package imported the way the page imports it; its id.
    QString Import(ZarnGatewayStore& store)
    {
        // The package file goes into the sources folder and is handed to the store as a file URL,
        // as a page would pass it.
        const QString sSource = VRN::Test::WritePackage(m_pSources->path(), "gateway.fpk", s_sFamilyText, 5);
        AppActionCreator::GetInstance().ImportFirwarePackets(store.GetId(), {VRN::Test::FileUrl(sSource)});
        // qWaitFor polls with its default timeout; on expiry an empty id is returned, and callers
        // treat that as failure.
        if (!QTest::qWaitFor([&] { return store.GetFirmwarePacketModel()->count() == 1; }))
        {
            return QString();
        }
        // With exactly one packet in the model, row 0 is the package just imported.
        return store.GetFirmwarePacketModel()->get(0).value(VRN::Store::s_szModelUuid).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        // Qt's test mode sends writable standard locations to test-specific folders, so the run
        // does not touch the user's real data.
        QStandardPaths::setTestModeEnabled(true);
        m_pEngine = VRN::Test::ActionEngine();
        QVERIFY(m_pEngine);
    }

    // The engine is released only after all tests have run.
    void cleanupTestCase() { m_pEngine.reset(); }

    void init()
    {
        // Replacing the pointers deletes the previous test's directories, and QTemporaryDir
        // removes their contents by default.
        m_pFolder = std::make_unique<QTemporaryDir>();
        m_pSources = std::make_unique<QTemporaryDir>();
    }

    void TheStoreNamesItsFamily()
    {
        const auto pStore = StartStore();
        // The store id is reported the same way through the C++ getter and the QML property.
        QCOMPARE(pStore->GetId(), QStringLiteral("zarngatewaystore"));
        QCOMPARE(pStore->property("storeId").toString(), QStringLiteral("zarngatewaystore"));
        QCOMPARE(pStore->GetVersion(), 1);
        QVERIFY(qobject_cast<VRN::ZarnGatewayFwPacketController*>(pStore->GetPacketController().data()));
        QVERIFY(qobject_cast<VRN::Zarn::GatewayController*>(pStore->GetDeviceController().data()));
        QCOMPARE(pStore->GetDirectory().path(), m_pFolder->path());
        // The attribute model holds exactly these keys, in QVariantMap's sorted order.
        QCOMPARE(pStore->GetAttributeModel()->keys(),
                 QStringList({"id", DeviceStoreItem::s_szSelectedFirmwareVersion, "storeId", "storeVersion"}));

        // A change of a device without a row: the text names a transmitter, as in the other stores.
        VRN::Test::MessageCapture capture;
        // Sent for the id "gone", which has no row, so the store can only warn.
        Q_EMIT pStore->GetDeviceController()->AttributesUpdated(
            "zarnGateway", "gone",
            {VRN::AttributeItem::ItemView_t(DeviceAttributes::Item::sIsUpdating, QVariantMap{{"value", false}})});
        QTRY_COMPARE(VRN::Test::WarningsOf(capture),
                     QStringList{"\"Failed to update transmitter in model with device ID: \" :  \"gone\""});
    }

    // One "StartUpload" names a gateway on USB and one on the network: the USB gateway updates,
    // the network gateway is passed over and its row says why.
    void OnlyTheGatewayOnUsbIsUpdated()
    {
        VRN::Zarn::SimulatedGatewayController simulation;
        VRN::Test::ControllerRequests requests(simulation);
        // Add returns a pair whose first member is the status; the network gateway exists before
        // the store starts.
        QCOMPARE(requests.Add({{"deviceId", s_sNetworkId}}).first, VRN::SimulatedDeviceController::Success);
        VRN::Test::VirtualUsbRoot root;
        QVERIFY(root.IsValid());
        UsbGatewayEmulator::Identity_t identity;
        // "777" converts to the serial number 777, which the store then uses as the USB row's id.
        identity.wSerialNumber = s_sUsbId.toUShort();
        UsbGatewayEmulator emulator(root, identity);

        const auto pStore = StartStore();
        const QSListModel* pDevices = pStore->GetDevicesModel();
        // One row per gateway, on USB and on the network, once both are discovered.
        QTRY_COMPARE(pDevices->count(), 2);
        // Each row is its device's raw attribute tree under the device id.
        QTRY_VERIFY(RowMirrorsDevice(*pStore, s_sUsbId));
        QTRY_VERIFY(RowMirrorsDevice(*pStore, s_sNetworkId));
        // The connector protocol tells the two rows apart: "tcp" for the network gateway and "usb"
        // for the emulated one.
        QCOMPARE(RowValue(RowOf(*pStore, s_sNetworkId), Item::sConnectorProtocol).toString(), QStringLiteral("tcp"));
        QCOMPARE(RowValue(RowOf(*pStore, s_sUsbId), Item::sConnectorProtocol).toString(), QStringLiteral("usb"));
        // Firmware version the emulator reports before any update.
        QTRY_COMPARE(RowValue(RowOf(*pStore, s_sUsbId), DeviceAttributes::Item::sFirmwareVersion).toString(),
                     QStringLiteral("1.10.4.0"));

        const QString sPackage = Import(*pStore);
        QVERIFY(!sPackage.isEmpty());
        // The emulator is given the exact bytes of the package's "main" binary and records a
        // failure if it receives anything else.
        emulator.ExpectImage(pStore->GetPacketController()->GetApplicationBinary(sPackage, "main"));
        emulator.SetVersionAfterUpdate(0x010B, 1);
        // Every updatingChanged signal appends the current IsUpdating value, so the test can check
        // both the rise and the final fall.
        QList<bool> updating;
        connect(pStore.get(), &VRN::FamilyStore::updatingChanged, this,
                [&] { updating.append(pStore->IsUpdating()); });
        QList<int> progress;
        // Any change in the model samples the USB row's progress; when the row has no progress
        // item, nothing is appended.
        connect(pDevices, &QAbstractItemModel::dataChanged, this, [&] {
            const QVariant value = RowValue(RowOf(*pStore, s_sUsbId), DeviceAttributes::Item::sUpdateProgress);
            if (value.isValid())
            {
                progress.append(value.toInt());
            }
        });

        VRN::Test::MessageCapture capture;
        // One upload request names both gateways, the network one first.
        AppActionCreator::GetInstance().StartUpload(pStore->GetId(), sPackage, {s_sNetworkId, s_sUsbId});
        // The new version showing in the USB row marks the end of the flash; this wait uses the
        // long timeout.
        QTRY_COMPARE_WITH_TIMEOUT(RowValue(RowOf(*pStore, s_sUsbId), DeviceAttributes::Item::sFirmwareVersion).toString(),
                                  QStringLiteral("1.11.1.0"), s_iUpdateTimeout);
        QTRY_VERIFY(!RowValue(RowOf(*pStore, s_sUsbId), DeviceAttributes::Item::sIsUpdating).toBool());
        QVERIFY2(emulator.Failure().isEmpty(), qPrintable(emulator.Failure()));
        // Exactly one reboot, which means the image was applied once.
        QCOMPARE(emulator.Reboots(), 1);
        // A null message list means the USB update finished without messages.
        QVERIFY(RowValue(RowOf(*pStore, s_sUsbId), DeviceAttributes::Item::sUpdateMessages).isNull());
        QVERIFY(!progress.isEmpty());
        // The last sampled progress value must be 100.
        QCOMPARE(progress.last(), 100);
        QVERIFY(updating.contains(true));
        // The store's updating flag must end false once the update is over.
        QCOMPARE(updating.last(), false);

        // The network gateway was never asked: no update began, and its row tells the user why.
        QTRY_COMPARE(RowValue(RowOf(*pStore, s_sNetworkId), DeviceAttributes::Item::sUpdateMessages),
                     QVariant(QStringList{ZarnGatewayStore::s_szNetworkGatewayNotUpdateableMsg}));
        QVERIFY(!RowValue(RowOf(*pStore, s_sNetworkId), DeviceAttributes::Item::sIsUpdating).toBool());
        // The network gateway was skipped before any packet check, so the missing-packet message
        // never appears.
        QVERIFY(!Mentions(capture, VRN::Zarn::GatewayDevice::s_sFwPacketNotSet));

        // Items inside map lists are left out of the row, with one warning each.
        VRN::Test::MessageCapture nested;
        // Two items in the "bays" map list, entries 1 and 2, sent for an existing row.
        Q_EMIT pStore->GetDeviceController()->AttributesUpdated(
            "zarnGateway", s_sNetworkId,
            {VRN::AttributeItem::ItemView_t({{"bays", "1"}}, "state", QVariantMap{{"value", 1}}),
             VRN::AttributeItem::ItemView_t({{"bays", "2"}}, "state", QVariantMap{{"value", 1}})});
        // One warning per nested item, so 2 for the two items sent.
        QTRY_COMPARE(VRN::Test::WarningsOf(nested).count("\"Ignoring nested attribute\" :  \"bays\""), 2);

        // Gone from the network and from USB, the gateways leave their rows.
        QCOMPARE(requests.Remove(s_sNetworkId).first, VRN::SimulatedDeviceController::Success);
        // Removing the simulated device drops its row and leaves only the USB row.
        QTRY_COMPARE(pDevices->count(), 1);
        // Unplugging the emulator removes the last row.
        emulator.Unplug();
        QTRY_COMPARE(pDevices->count(), 0);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(GatewayStoreTest)
#include "tst_gateway_store.moc"
