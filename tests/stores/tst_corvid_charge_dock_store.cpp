/*
 * Checks the Corvid charge dock store's identity, its packet and device controller types, and how
 * its devices model handles controller updates. Each test prepares a store on the shared temporary
 * folder. The first test emits an update for an id with no row and matches the warning. The second
 * lets the controller's scanner find an emulated two-bay dock under a virtual USB root, then uses
 * a signal spy and a message capture to watch later updates from outside the store. The QML engine
 * made in initTestCase is held until cleanupTestCase.
 */
#include "core/ChargeDockAttributes.h"
#include "devices/zarn/ChargeDockDevice.h"
#include "devices/zarn/CorvidChargeDockController.h"
#include "firmware/CorvidChargeDockFwPacketController.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/CorvidChargeDockStore.h"
#include "stores/DeviceStoreItem.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/ChargeDockEmulator.h"
#include "tests/support/stores/StoreTestKit.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::AppActionCreator;
using VRN::CorvidChargeDockStore;
using VRN::DeviceAttributes;
using VRN::DeviceStoreItem;
using VRN::Test::ChargeDockEmulator;
using VRN::Test::MessageCapture;
using VRN::Test::RowValue;
using DockItem = VRN::ChargeDockAttributes::Attributes::Item;

class CorvidChargeDockStoreTest : public QObject
{
    Q_OBJECT

private:
    // Built by ActionEngine and kept for the whole run, then released in cleanupTestCase.
    std::unique_ptr<QQmlEngine> m_pEngine;
    // One temporary folder shared by both tests; each store is prepared on its path.
    QTemporaryDir m_Folder;

    // Finds the row whose device id key equals sDeviceId; when no row matches, indexOf's result
    // goes straight to get.
    static QVariantMap RowOf(const CorvidChargeDockStore& store, const QString& sDeviceId)
    {
        QSListModel* pModel = store.GetDevicesModel();
        return pModel->get(pModel->indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId));
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        // Test mode makes QStandardPaths return test locations, so the stores' files stay out of
        // the user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        m_pEngine = VRN::Test::ActionEngine();
        QVERIFY(m_pEngine);
    }

    void cleanupTestCase() { m_pEngine.reset(); }

    void StoreNamesItsFamily()
    {
        CorvidChargeDockStore store;
        VRN::Test::PrepareFamilyStore(store, m_Folder.path());
        QCOMPARE(store.GetId(), QStringLiteral("corvidChargeDockStore"));
        QCOMPARE(store.property("storeId").toString(), QStringLiteral("corvidChargeDockStore"));
        QCOMPARE(store.GetVersion(), 1);
        QVERIFY(qobject_cast<const VRN::CorvidChargeDockFwPacketController*>(store.GetPacketController().data()));
        QVERIFY(qobject_cast<const VRN::Zarn::CorvidChargeDockController*>(store.GetDeviceController().data()));

        MessageCapture capture;
        // The id "gone" has no row, so the store cannot place this change and must warn with the
        // family's text.
        Q_EMIT store.GetDeviceController()->AttributesUpdated(
            "corvidChargeDock", "gone",
            {VRN::AttributeItem::ItemView_t(DeviceAttributes::Item::sIsUpdating, QVariantMap{{"value", false}})});
        // The warning is matched in the form qDebug prints two strings: each one quoted, with " :
        // " between them.
        QTRY_COMPARE(VRN::Test::WarningsOf(capture),
                     QStringList{"\"Failed to update transmitter in model with device ID: \" :  \"gone\""});
    }

    // A dock's row holds the dock's items; its bays' changes stay out of the row, without a warning.
    void DockRowLeavesItsBaysOut()
    {
        VRN::Test::VirtualUsbRoot root;
        QVERIFY(root.IsValid());
        ChargeDockEmulator::Identity_t identity;
        identity.sUsbSerial = QStringLiteral("31337");
        identity.byBayCount = 2;
        // A 100 ms heartbeat keeps the dock sending updates, which the spy below counts.
        identity.nHeartbeatPeriod = 100;
        ChargeDockEmulator emulator(root, identity);
        CorvidChargeDockStore store;
        VRN::Test::PrepareFamilyStore(store, m_Folder.path());
        // Scanning every 50 ms finds the emulated dock quickly; the 10 s timeout on the next line
        // covers USB enumeration.
        store.GetDeviceController()->SetScannerPeriod(50);
        QTRY_COMPARE_WITH_TIMEOUT(store.GetDevicesModel()->count(), 1, 10000);
        QTRY_COMPARE(RowValue(RowOf(store, "31337"), DockItem::sName).toString(), QStringLiteral("Dock"));
        QCOMPARE(RowValue(RowOf(store, "31337"), DeviceAttributes::Item::sFirmwareVersion).toString(),
                 QStringLiteral("1.2.3.4"));

        // Capture and snapshot start only after the row has settled, so warnings and values from
        // discovery are not counted.
        MessageCapture capture;
        const QVariantMap before = RowOf(store, "31337");
        QSignalSpy bayUpdates(store.GetDeviceController().data(), &VRN::DeviceController::AttributesUpdated);
        // Once the controller has sent four or more updates, the row's bays value must still equal
        // the snapshot taken before them.
        QTRY_VERIFY(bayUpdates.count() >= 4);
        QCOMPARE(RowOf(store, "31337").value(DockItem::sBays), before.value(DockItem::sBays));
        QVERIFY(VRN::Test::WarningsOf(capture).isEmpty());
        QCOMPARE(RowValue(RowOf(store, "31337"), DockItem::sName), RowValue(before, DockItem::sName));
    }
};

QTEST_GUILESS_MAIN(CorvidChargeDockStoreTest)
#include "tst_corvid_charge_dock_store.moc"
