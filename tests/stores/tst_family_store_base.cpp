/*
 * Tests what every family store does with its devices, using ScriptedFamilyStore, whose test
 * controller has a fake scanner and a book of device scripts. init gives each test a new store on
 * a fresh temporary folder, and cleanup destroys it. Connect plugs connector ids into the scanner,
 * scans once, and waits for the matching rows. Each test then changes device attribute trees,
 * starts uploads, or removes and unplugs devices. It reads the devices model, the updating
 * property and captured warnings.
 */
#include "core/DeviceAttributes.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/DeviceStoreItem.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/devices/FakeConnector.h"
#include "tests/support/devices/FakeScanner.h"
#include "tests/support/stores/ScriptedFamilyStore.h"
#include "tests/support/stores/StoreTestKit.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using VRN::AppActionCreator;
using VRN::AttributeItem;
using VRN::DeviceAttributes;
using VRN::DeviceStoreItem;
using VRN::FamilyStore;
using VRN::Test::RowValue;
using VRN::Test::ScriptedFamilyStore;
using ItemView_t = VRN::AttributeItem::ItemView_t;

namespace
{

// Every action in these tests names the scripted family store by this id.
const QString s_sStoreId = ScriptedFamilyStore::s_szThisStoreId;

} // namespace

// What every family store does with its devices, shown on devices of the scripted test family:
// their attribute trees change as the test says, and every change takes the real road from the
// device through its controller to the store.
class FamilyStoreBaseTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    std::unique_ptr<QTemporaryDir> m_pFolder;
    // Recreated in init and destroyed in cleanup, so no devices or rows carry over between tests.
    std::unique_ptr<ScriptedFamilyStore> m_pStore;

    // Devices found by the store's controller, each with a row.
    void Connect(const QStringList& connectorIds)
    {
        const int nRows = m_pStore->GetDevicesModel()->count();
        for (const QString& sId : connectorIds)
        {
            m_pStore->GetTestController()->GetScanner()->Plug(sId);
        }
        // One scan picks up every connector plugged in the loop above.
        m_pStore->GetTestController()->GetScanner()->Scan();
        QTRY_COMPARE(m_pStore->GetDevicesModel()->count(), nRows + connectorIds.size());
    }

    // Gives a null pointer once the controller has dropped the device.
    VRN::Device::Ptr_t Device(const QString& sId) const { return m_pStore->GetDeviceController()->GetDevice(sId); }

    QVariantMap Row(const QString& sId) const
    {
        const QSListModel* pModel = m_pStore->GetDevicesModel();
        return pModel->get(pModel->indexOf(DeviceStoreItem::s_szDeviceId, sId));
    }

    // Device ids in model order, so tests can check which rows exist and where they sit.
    QStringList RowIds() const
    {
        QStringList ids;
        for (int i = 0; i < m_pStore->GetDevicesModel()->count(); ++i)
        {
            ids.append(m_pStore->GetDevicesModel()->get(i).value(DeviceStoreItem::s_szDeviceId).toString());
        }
        return ids;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_pEngine = VRN::Test::ActionEngine();
        QVERIFY(m_pEngine);
    }

    void cleanupTestCase() { m_pEngine.reset(); }

    void init()
    {
        m_pFolder = std::make_unique<QTemporaryDir>();
        m_pStore = std::make_unique<ScriptedFamilyStore>();
        VRN::Test::PrepareFamilyStore(*m_pStore, m_pFolder->path());
    }

    void cleanup() { m_pStore.reset(); }

    void PassedOverDevicesShowWhy()
    {
        Connect({"d1", "d2"});
        // A scripted device is not updateable unless its script says so.
        QVERIFY(!Device("d1")->IsUpdateable());
        // A device in the middle of an update keeps its own messages.
        Device("d2")->GetAttributes()->SetValues(
            {ItemView_t(DeviceAttributes::Item::sIsUpdating, true),
             ItemView_t(DeviceAttributes::Item::sUpdateMessages, QStringList{"Sending image 2 of 3"})});
        VRN::Test::MessageCapture capture;
        // "nobody" has neither a device nor a row; the empty warning list below shows it is passed
        // over quietly.
        AppActionCreator::GetInstance().StartUpload(s_sStoreId, "package", {"d1", "nobody", "d2"});

        // The message is written on the device at once, and reaches the row later, which is why
        // the row checks use QTRY.
        const QVariant reason = QStringList{FamilyStore::s_szNotUpdateableMsg};
        QCOMPARE(Device("d1")->GetValue(DeviceAttributes::Item::sUpdateMessages), reason);
        QTRY_COMPARE(RowValue(Row("d1"), DeviceAttributes::Item::sUpdateMessages), reason);
        QTRY_COMPARE(RowValue(Row("d2"), DeviceAttributes::Item::sUpdateMessages),
                     QVariant(QStringList{"Sending image 2 of 3"}));
        QCOMPARE(VRN::Test::WarningsOf(capture), QStringList());
    }

    void ADeviceThatJustLeftShowsWhyUntilItsRowGoes()
    {
        Connect({"d1"});
        // The controller forgets the device at once, while the row's removal reaches the store
        // later.
        m_pStore->GetDeviceController()->RemoveKnownDevice("d1");
        QVERIFY(Device("d1").isNull());
        // The removal has not reached the store yet: the row is still shown, with the reason.
        AppActionCreator::GetInstance().StartUpload(s_sStoreId, "package", {"d1"});
        // Read without waiting: the store writes this message into the still-present row during
        // the StartUpload call.
        QCOMPARE(RowValue(Row("d1"), DeviceAttributes::Item::sUpdateMessages),
                 QVariant(QStringList{FamilyStore::s_szNotConnectedMsg}));
        // Then the removal arrives and the row goes.
        QTRY_COMPARE(m_pStore->GetDevicesModel()->count(), 0);
    }

    void ChangesReachOnlyTheirRowAndUpdatingFollows()
    {
        Connect({"d1", "d2"});
        const QVariantMap other = Row("d2");
        QSignalSpy updating(m_pStore.get(), &FamilyStore::updatingChanged);
        QSignalSpy changed(m_pStore->GetDevicesModel(), &QAbstractItemModel::dataChanged);

        // Progress alone changes the row but not the store's updating state.
        Device("d1")->GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateProgress, 40);
        QTRY_COMPARE(RowValue(Row("d1"), DeviceAttributes::Item::sUpdateProgress), QVariant(40));
        QCOMPARE(updating.count(), 0);
        Device("d1")->GetAttributes()->SetValue(DeviceAttributes::Item::sIsUpdating, true);
        QTRY_COMPARE(updating.count(), 1);
        QVERIFY(m_pStore->property("updating").toBool());
        QCOMPARE(RowValue(Row("d1"), DeviceAttributes::Item::sIsUpdating), QVariant(true));
        Device("d1")->GetAttributes()->SetValue(DeviceAttributes::Item::sIsUpdating, false);
        QTRY_COMPARE(updating.count(), 2);
        QVERIFY(!m_pStore->IsUpdating());

        // Three attribute changes give exactly three dataChanged signals, each for d1's row.
        QCOMPARE(changed.count(), 3);
        for (const QList<QVariant>& arguments : changed)
        {
            QCOMPARE(arguments.at(0).toModelIndex().row(), m_pStore->GetDevicesModel()->indexOf("deviceId", "d1"));
        }
        QCOMPARE(Row("d2"), other);
    }

    void UpdateEndingAsTheDeviceLeavesReachesTheStore_data()
    {
        QTest::addColumn<bool>("endsOnTheWayOut");
        QTest::addColumn<bool>("forced");
        // Each row says whether the update ends before the device goes, and whether the device is
        // removed by force or unplugged.
        QTest::newRow("update ended, then unplugged") << true << false;
        QTest::newRow("update ended, then removed at quit") << true << true;
        QTest::newRow("removed at quit while updating") << false << true;
    }

    // Regression: the last change of a device that ended its update as it left was still on its
    // way through the queued relays when the device left the map, and was dropped: the row went
    // with "isUpdating" true and the store's "updating" stayed true.
    void UpdateEndingAsTheDeviceLeavesReachesTheStore()
    {
        QFETCH(bool, endsOnTheWayOut);
        QFETCH(bool, forced);
        Connect({"d1", "d2"});
        const VRN::Device::Ptr_t pDevice = Device("d1");
        // What a view bound to "updating" sees: the value read at each notification.
        QList<bool> updating;
        connect(m_pStore.get(), &FamilyStore::updatingChanged, this,
                [&] { updating.append(m_pStore->property("updating").toBool()); });
        // Both values go in one SetValues call; the store must turn updating on exactly once.
        pDevice->GetAttributes()->SetValues({ItemView_t(DeviceAttributes::Item::sIsUpdating, true),
                                             ItemView_t(DeviceAttributes::Item::sUpdateProgress, 40u)});
        QTRY_COMPARE(updating, QList<bool>{true});

        QVariantMap rowAtRemoval;
        // Records the row as it was just before removal, the last values the store held for d1.
        connect(m_pStore->GetDevicesModel(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [&](const QModelIndex&, int iFirst) { rowAtRemoval = m_pStore->GetDevicesModel()->get(iFirst); });
        const QStringList reason{QStringLiteral("Firmware update ended: the link was lost")};
        if (endsOnTheWayOut)
        {
            pDevice->GetAttributes()->SetValues(
                {ItemView_t(DeviceAttributes::Item::sIsUpdating, false),
                 ItemView_t(DeviceAttributes::Item::sUpdateProgress, QVariant()),
                 ItemView_t(DeviceAttributes::Item::sUpdateMessages, reason)});
        }
        // In the same turn as the change: its relay is still queued when the device goes.
        if (forced)
        {
            // A forced removal, as at quit, drops the device while its last change may still be
            // queued.
            m_pStore->GetDeviceController()->RemoveDevice("d1", true);
        }
        else
        {
            // The fake connector's link is cut, so the device leaves the way a real unplug would.
            qSharedPointerCast<VRN::Test::FakeConnector>(pDevice->GetConnector())->GetLink()->Unplug();
        }

        QTRY_COMPARE(RowIds(), QStringList{"d2"});
        // A second notification has to come, and the last value read must be false, even though
        // the device is gone.
        QTRY_VERIFY(updating.size() > 1);
        QCOMPARE(updating.last(), false);
        QCOMPARE(rowAtRemoval.value(DeviceStoreItem::s_szDeviceId), QVariant("d1"));
        if (endsOnTheWayOut)
        {
            // The final values reached the row before it was removed.
            QCOMPARE(RowValue(rowAtRemoval, DeviceAttributes::Item::sIsUpdating), QVariant(false));
            QCOMPARE(RowValue(rowAtRemoval, DeviceAttributes::Item::sUpdateMessages), QVariant(reason));
        }
    }

    void ItemsInsideListsStayOutOfTheRow()
    {
        Connect({"d1"});
        const auto pTree = Device("d1")->GetAttributes();
        // A list that came after the row was made, with two items in one of its maps.
        const AttributeItem::NestedItems_t bay{{"bays", "1"}};
        // Passing true makes the tree create the map if it is missing.
        QVERIFY(pTree->GetNestedMapAttributeItem(bay, true));
        QVERIFY(pTree->AddStatus(bay, "charge", AttributeItem::UnsignedInteger));
        QVERIFY(pTree->AddStatus(bay, "state", AttributeItem::UnsignedInteger));
        const QVariantMap before = Row("d1");
        VRN::Test::MessageCapture capture;
        QSignalSpy changed(m_pStore->GetDevicesModel(), &QAbstractItemModel::dataChanged);

        // Two nested values and one top-level value in one call: one dataChanged, one warning for
        // each nested item, and a row that changes only in progress.
        pTree->SetValues({ItemView_t(bay, "charge", 80u), ItemView_t(bay, "state", 2u),
                          ItemView_t(DeviceAttributes::Item::sUpdateProgress, 5)});
        QTRY_COMPARE(changed.count(), 1);
        const QString sIgnored = QStringLiteral("\"%1\" :  \"bays\"").arg(FamilyStore::s_szIgnoredNestedAttributeMsg);
        QCOMPARE(VRN::Test::WarningsOf(capture), QStringList({sIgnored, sIgnored}));
        QVariantMap expected = before;
        // The row keeps each item as its sub-item map, the same form the tree gives.
        expected.insert(DeviceAttributes::Item::sUpdateProgress,
                        QVariant(pTree->GetSubItemMap(DeviceAttributes::Item::sUpdateProgress)));
        QCOMPARE(Row("d1"), expected);
    }

    void ADeviceAnnouncedAgainHasOneRowPlacedLast()
    {
        VRN::Test::DeviceScript_t script;
        script.sDeviceId = QStringLiteral("shared");
        // The script makes connector "first" announce itself under the device id "shared".
        m_pStore->GetTestController()->GetBook().SetScript("first", script);
        Connect({"first"});
        Connect({"d2"});
        QCOMPARE(RowIds(), QStringList({"shared", "d2"}));
        // This property exists only on the first device; a row without it later shows that the row
        // was rebuilt from the new device.
        QVERIFY(Device("shared")->GetAttributes()->AddProperty("port", AttributeItem::String, "second"));

        // Another transport brings a device under the same id: it takes the id and the row.
        m_pStore->GetTestController()->GetBook().SetScript("second", script);
        m_pStore->GetTestController()->GetScanner()->Plug("second");
        // The spy starts after the plug and before the scan, so it counts only the insertion
        // caused by the second announcement.
        QSignalSpy inserted(m_pStore->GetDevicesModel(), &QAbstractItemModel::rowsInserted);
        m_pStore->GetTestController()->GetScanner()->Scan();
        QTRY_COMPARE(inserted.count(), 1);
        // The old row is gone and the new one is last.
        QCOMPARE(RowIds(), QStringList({"d2", "shared"}));
        QVERIFY(!Row("shared").contains("port"));
    }
};

QTEST_GUILESS_MAIN(FamilyStoreBaseTest)
#include "tst_family_store_base.moc"
