/*
 * Tests the LM60 transmitter and recorder family stores against emulated serial devices on a
 * virtual USB root. A test plugs emulators, then StartStores creates both stores on their own
 * temporary folders, so each store's devices, packages and settings can be checked against the
 * other's. One data-driven test follows a device's row through a whole firmware update and an
 * unplug. Another dispatches raw action messages, with placeholders filled from the fixture, and
 * reads which side effects appeared in which store. A third checks ids, controller types, models
 * and persisted configuration. init makes a new root and new folders for every test, and cleanup
 * tears the stores down before the emulators and the root.
 */
#include "core/DeviceAttributes.h"
#include "devices/serial/Crc16Device.h"
#include "devices/serial/Lm60TransmitterController.h"
#include "devices/serial/RecorderController.h"
#include "firmware/Lm60TransmitterFwPacketController.h"
#include "firmware/RecorderFwPacketController.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/AppActionTypes.h"
#include "stores/DeviceStoreItem.h"
#include "stores/Lm60TransmitterStore.h"
#include "stores/RecorderStore.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/Lm60Emulator.h"
#include "tests/support/serial/RecorderEmulator.h"
#include "tests/support/stores/StoreTestKit.h"

#include <QQmlEngine>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using VRN::AppActionCreator;
using VRN::DeviceAttributes;
using VRN::DeviceStoreItem;
using VRN::FamilyStore;
using VRN::Test::RowValue;
using VRN::Test::SerialDeviceEmulator;

namespace
{

// Family keys, used as data-row values and to pick emulators, stores, folders and package texts.
const QString s_sLm60 = QStringLiteral("lm60");
const QString s_sRecorder = QStringLiteral("recorder");
// Put into a device's update messages before an action; any other value afterwards shows that an
// upload reached the device.
const QString s_sSentinel = QStringLiteral("no update asked for");
// Written as the selected firmware version; a store holds it only if a config action reached that
// store.
const QString s_sChosen = QStringLiteral("chosen package");
// Milliseconds allowed for a whole transfer plus reboot, and for the row to catch up.
constexpr int s_iUpdateTimeout = 30000;

// Placeholders of the action table, filled in once the fixture knows them.
const QString s_sDevicePlaceholder = QStringLiteral("$device");
// Replaced by the id of the package the LM60 store already holds.
const QString s_sHeldPlaceholder = QStringLiteral("$held");
// Replaced by the file URL of a package written outside both store folders.
const QString s_sNewFilePlaceholder = QStringLiteral("$newFile");

// Family text written into packages; any key other than LM60 gets the recorder text.
QString FamilyText(const QString& sFamily)
{
    return sFamily == s_sLm60 ? QStringLiteral("LM60 Transmitter") : QStringLiteral("Recorder");
}

// Serial number from family and index, e.g. LM60 index 0 gives "47" plus 11, that is "4711", and
// recorder index 1 gives "1700" plus 12, that is "170012".
QString SerialNumber(const QString& sFamily, int iIndex)
{
    return (sFamily == s_sLm60 ? QStringLiteral("47%1") : QStringLiteral("1700%1")).arg(11 + iIndex);
}

// Replaces placeholders recursively: lists element by element, strings only when the whole string
// is a key, e.g. the list ["$device"] becomes ["4711"]. Maps and other types come back unchanged.
QVariant Substituted(const QVariant& value, const QMap<QString, QString>& placeholders)
{
    if (value.typeId() == QMetaType::QVariantList)
    {
        QVariantList list;
        for (const QVariant& entry : value.toList())
        {
            list.append(Substituted(entry, placeholders));
        }
        return list;
    }
    if (value.typeId() == QMetaType::QString && placeholders.contains(value.toString()))
    {
        return placeholders.value(value.toString());
    }
    return value;
}

} // namespace

class FamilyStoreTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pRoot;
    std::unique_ptr<QTemporaryDir> m_pSources;
    std::unique_ptr<QTemporaryDir> m_pLm60Folder;
    std::unique_ptr<QTemporaryDir> m_pRecorderFolder;
    // Owns every emulator plugged in this test; cleared in cleanup after the stores are gone.
    std::vector<std::unique_ptr<SerialDeviceEmulator>> m_Emulators;
    std::unique_ptr<VRN::Lm60TransmitterStore> m_pLm60Store;
    std::unique_ptr<VRN::RecorderStore> m_pRecorderStore;

    // Builds the USB serial from family and index (LM60 index 0 gives "LM60A0000"). The returned
    // reference is to the emulator, not to the vector slot, so it stays valid when later plugs
    // grow the vector.
    SerialDeviceEmulator& Plug(const QString& sFamily, int iIndex)
    {
        const QString sUsbSerial =
            (sFamily == s_sLm60 ? QStringLiteral("LM60A000%1") : QStringLiteral("VRN_17_REC000%1")).arg(iIndex);
        if (sFamily == s_sLm60)
        {
            m_Emulators.push_back(std::make_unique<VRN::Test::Lm60Emulator>(
                *m_pRoot,
                VRN::Test::Lm60Emulator::Identity_t{sUsbSerial, SerialNumber(sFamily, iIndex), "Stage left", "1.2.3.4"}));
        }
        else
        {
            m_Emulators.push_back(std::make_unique<VRN::Test::RecorderEmulator>(
                *m_pRoot, VRN::Test::RecorderEmulator::Identity_t{sUsbSerial, SerialNumber(sFamily, iIndex), "2.0.1.9"}));
        }
        return *m_Emulators.back();
    }

    // The four stores' order in the application: the LM60 store before the recorder store.
    void StartStores()
    {
        m_pLm60Store = std::make_unique<VRN::Lm60TransmitterStore>();
        m_pRecorderStore = std::make_unique<VRN::RecorderStore>();
        // Each store gets its own folder; the tests look for imported, held and deleted packages
        // in these folders.
        VRN::Test::PrepareFamilyStore(*m_pLm60Store, m_pLm60Folder->path());
        VRN::Test::PrepareFamilyStore(*m_pRecorderStore, m_pRecorderFolder->path());
    }

    FamilyStore* StoreOf(const QString& sFamily) const
    {
        // The static_cast gives both branches of the conditional one type, FamilyStore*.
        return sFamily == s_sLm60 ? static_cast<FamilyStore*>(m_pLm60Store.get()) : m_pRecorderStore.get();
    }

    QString FolderOf(const QString& sFamily) const
    {
        return (sFamily == s_sLm60 ? m_pLm60Folder : m_pRecorderFolder)->path();
    }

    // A package file put into the store's folder and read by its package controller.
    static QString LoadPackage(FamilyStore& store, const QString& sFolder, const QString& sFamilyText, int nSeed)
    {
        // The count taken before writing marks where the new package should appear: at index
        // nRows, as the last row.
        const int nRows = store.GetFirmwarePacketModel()->count();
        // An empty path from WritePackage means nothing was written; the empty return makes the
        // caller's QVERIFY fail.
        if (VRN::Test::WritePackage(sFolder, QStringLiteral("held%1.fpk").arg(nSeed), sFamilyText, nSeed).isEmpty())
        {
            return QString();
        }
        store.GetPacketController()->Refresh();
        // qWaitFor gives up after its default of five seconds, and the function then returns an
        // empty id.
        if (!QTest::qWaitFor([&] { return store.GetFirmwarePacketModel()->count() == nRows + 1; }))
        {
            return QString();
        }
        return store.GetFirmwarePacketModel()->get(nRows).value(VRN::Store::s_szModelUuid).toString();
    }

    static QVariantMap RowOf(const FamilyStore& store, const QString& sDeviceId)
    {
        const auto* pModel = store.GetDevicesModel();
        return pModel->get(pModel->indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId));
    }

    // The waits after an update of one device, shortened: a short pause for its reboot and quick
    // version reads, within five seconds.
    static void ShortenWaitsAfterUpdate(const FamilyStore& store, const QString& sDeviceId)
    {
        const auto pDevice = store.GetDeviceController()->GetDevice(sDeviceId).dynamicCast<VRN::Crc16Device>();
        QVERIFY(pDevice);
        VRN::FwUpdateSession::Timeouts_t timeouts = pDevice->GetUpdateSession().GetTimeouts();
        timeouts.dwRebootPause = 20;
        timeouts.dwVersionPoll = 20;
        timeouts.dwReturn = 5000;
        pDevice->GetUpdateSession().SetTimeouts(timeouts);
    }

    // The row without its key equals the device's attribute tree as its controller gives it.
    static bool RowMirrorsDevice(const FamilyStore& store, const QString& sDeviceId)
    {
        // take removes the id key from the copy and returns it, so the rest of the row has to
        // equal the controller's attribute map exactly; any extra or missing key makes the result
        // false.
        QVariantMap row = RowOf(store, sDeviceId);
        return row.take(DeviceStoreItem::s_szDeviceId) == QVariant(sDeviceId) &&
               row == store.GetDeviceController()->GetAttributesMap(sDeviceId);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        QStandardPaths::setTestModeEnabled(true);
        m_pEngine = VRN::Test::ActionEngine();
        QVERIFY(m_pEngine);
    }

    void cleanupTestCase()
    {
        m_pEngine.reset();
    }

    void init()
    {
        // Everything created here is new for each test and each data row, so packages, devices and
        // folders cannot carry over.
        m_pRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        QVERIFY(m_pRoot->IsValid());
        m_pSources = std::make_unique<QTemporaryDir>();
        m_pLm60Folder = std::make_unique<QTemporaryDir>();
        m_pRecorderFolder = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // Stores are released first, while the emulators and the root they watch still exist.
        m_pRecorderStore.reset();
        m_pLm60Store.reset();
        m_Emulators.clear();
        m_pRoot.reset();
    }

    void DeviceRowsFollowTheDeviceThroughAnUpdate_data()
    {
        QTest::addColumn<QString>("family");
        // Each family runs the whole scenario once.
        QTest::newRow("lm60") << s_sLm60;
        QTest::newRow("recorder") << s_sRecorder;
    }

    void DeviceRowsFollowTheDeviceThroughAnUpdate()
    {
        QFETCH(QString, family);
        // Two devices of one family: the first is updated, and the second shows that other rows
        // stay untouched.
        SerialDeviceEmulator& updated = Plug(family, 0);
        Plug(family, 1);
        // The devices are plugged before the stores start, so the first scans find them.
        StartStores();
        FamilyStore& store = *StoreOf(family);
        const QSListModel* pDevices = store.GetDevicesModel();
        const QString sUpdated = SerialNumber(family, 0);
        const QString sOther = SerialNumber(family, 1);

        // One row per device, keyed by its serial number, holding the device's raw attribute values.
        QTRY_COMPARE(pDevices->count(), 2);
        QTRY_VERIFY(RowMirrorsDevice(store, sUpdated));
        QVERIFY(RowMirrorsDevice(store, sOther));
        QCOMPARE(RowValue(RowOf(store, sUpdated), DeviceAttributes::Item::sFirmwareVersion).toString(),
                 updated.Version());
        QCOMPARE(RowValue(RowOf(store, sUpdated), VRN::MapAttributeItem::Item::sId), QVariant(sUpdated));
        // The total over both stores is two, so neither store picked up devices of the other
        // family.
        QCOMPARE(m_pRecorderStore->GetDevicesModel()->count() + m_pLm60Store->GetDevicesModel()->count(), 2);

        // The package is written outside the store folder, so it shows up in the packet model only
        // through the import action.
        const QString sSource = VRN::Test::WritePackage(m_pSources->path(), "update.fpk", FamilyText(family), 3);
        AppActionCreator::GetInstance().ImportFirwarePackets(store.GetId(), {VRN::Test::FileUrl(sSource)});
        QTRY_COMPARE(store.GetFirmwarePacketModel()->count(), 1);
        const QVariantMap packageRow = store.GetFirmwarePacketModel()->get(0);
        const QString sPackage = packageRow.value(VRN::Store::s_szModelUuid).toString();
        QVERIFY(!store.GetFirmwareVersion(sPackage).isEmpty());
        // The package model's "version" field holds the same text that GetFirmwareVersion returns.
        QCOMPARE(RowValue(packageRow, "version").toString(), store.GetFirmwareVersion(sPackage));

        // The row index is read once; the handler and the final check rely on the rows not moving
        // during the update.
        const int iUpdatedRow = pDevices->indexOf(DeviceStoreItem::s_szDeviceId, sUpdated);
        const QVariantMap otherRow = RowOf(store, sOther);
        QSet<int> changedRows;
        QList<bool> rowUpdating;
        QList<int> rowProgress;
        // At every dataChanged this records which rows changed and reads the updated row's
        // isUpdating and progress, the sequence a view bound to that row would see.
        connect(pDevices, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& first, const QModelIndex& last) {
            for (int iRow = first.row(); iRow <= last.row(); ++iRow)
            {
                changedRows.insert(iRow);
            }
            const QVariantMap row = pDevices->get(iUpdatedRow);
            rowUpdating.append(RowValue(row, DeviceAttributes::Item::sIsUpdating).toBool());
            const QVariant progress = RowValue(row, DeviceAttributes::Item::sUpdateProgress);
            // The progress item can be missing from the row; an invalid value is skipped rather
            // than counted as 0.
            if (progress.isValid())
            {
                rowProgress.append(progress.toInt());
            }
        });
        QList<bool> updating;
        connect(&store, &FamilyStore::updatingChanged, this, [&] { updating.append(store.IsUpdating()); });
        QVERIFY(!store.IsUpdating());
        // The emulator checks the images it receives against the package's application binaries.
        updated.ExpectImages(store.GetPacketController()->GetApplicationBinaries(sPackage));
        updated.SetReboot(SerialDeviceEmulator::Reboot_e::KeepLink, 30);
        // This has to run after the device is found, since it takes the device from the controller
        // and changes that device's session.
        ShortenWaitsAfterUpdate(store, sUpdated);

        // An id that no device has is passed over; the device named after it is served.
        AppActionCreator::GetInstance().StartUpload(store.GetId(), sPackage, {"0000", sUpdated});
        // One reboot marks the end of the transfer.
        QTRY_COMPARE_WITH_TIMEOUT(updated.Reboots(), 1, s_iUpdateTimeout);
        // On failure, the emulator's own reason is printed.
        QVERIFY2(updated.Peer().GetFailureReason().isEmpty(), qPrintable(updated.Peer().GetFailureReason()));
        // startsWith, because the device's version string may go on past the package's version
        // text.
        QVERIFY(updated.Version().startsWith(store.GetFirmwareVersion(sPackage)));
        QTRY_COMPARE_WITH_TIMEOUT(RowValue(RowOf(store, sUpdated), DeviceAttributes::Item::sFirmwareVersion).toString(),
                                  updated.Version(), s_iUpdateTimeout);
        QTRY_VERIFY(!RowValue(RowOf(store, sUpdated), DeviceAttributes::Item::sIsUpdating).toBool());

        QVERIFY(rowUpdating.contains(true));
        QVERIFY(!rowProgress.isEmpty());
        // The highest progress the row showed is exactly 100.
        QCOMPARE(*std::max_element(rowProgress.cbegin(), rowProgress.cend()), 100);
        QVERIFY(updating.contains(true));
        // The last updatingChanged reported false, so the store is no longer updating.
        QCOMPARE(updating.last(), false);
        QVERIFY(!store.IsUpdating());
        // Only the updated device's row got dataChanged; the next check shows the other row equals
        // its earlier snapshot.
        QCOMPARE(changedRows, QSet<int>({iUpdatedRow}));
        QCOMPARE(RowOf(store, sOther), otherRow);
        QVERIFY(RowMirrorsDevice(store, sUpdated));

        // Unplugged, the device leaves its row; the other stays.
        updated.Unplug();
        // The row count drops to one, and the removed row is the one for the updated device.
        QTRY_COMPARE(pDevices->count(), 1);
        QCOMPARE(pDevices->indexOf(DeviceStoreItem::s_szDeviceId, sUpdated), -1);
        QCOMPARE(RowOf(store, sOther), otherRow);
    }

    // Each row gives an action type, its message, and the effect labels expected, in the order the
    // test checks for them and appends them.
    void ActionsActOnlyForTheirOwnStore_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariantMap>("message");
        QTest::addColumn<QStringList>("effects");

        const QString sLm60 = VRN::Lm60TransmitterStore::s_szThisStoreId;
        const QString sRecorder = VRN::RecorderStore::s_szThisStoreId;
        const QString sUpload = VRN::AppActionTypes::StartUpload;
        const QString sImport = VRN::AppActionTypes::ImportFirwarePackets;
        const QString sDelete = VRN::AppActionTypes::DeleteFirmwarePacket;
        const QString sConfig = VRN::AppActionTypes::SetStoreConfigRequest;
        // Placeholder lists, filled with the fixture's values before dispatch.
        const QVariantList devices{s_sDevicePlaceholder};
        const QVariantList files{s_sNewFilePlaceholder};
        // The package id names no package: a device asked to update says so in its messages.
        const QString sMissing = QStringLiteral("no-such-package");

        QTest::newRow("upload, own store")
            << sUpload << QVariantMap{{"storeId", sLm60}, {"manifestUuid", sMissing}, {"devicesList", devices}}
            << QStringList{"lm60 update"};
        // A single device id given as text instead of a list still reaches the device.
        QTest::newRow("upload, one id as a text")
            << sUpload
            << QVariantMap{{"storeId", sLm60}, {"manifestUuid", sMissing}, {"devicesList", s_sDevicePlaceholder}}
            << QStringList{"lm60 update"};
        QTest::newRow("upload, other store")
            << sUpload << QVariantMap{{"storeId", sRecorder}, {"manifestUuid", sMissing}, {"devicesList", devices}}
            << QStringList();
        // Store ids are matched with case: a spelling that differs only in case reaches no store.
        QTest::newRow("upload, id in other case")
            << sUpload
            << QVariantMap{{"storeId", "LM60TransmitterStore"}, {"manifestUuid", sMissing}, {"devicesList", devices}}
            << QStringList();
        QTest::newRow("upload, no store id")
            << sUpload << QVariantMap{{"manifestUuid", sMissing}, {"devicesList", devices}} << QStringList();
        QTest::newRow("upload, no package id")
            << sUpload << QVariantMap{{"storeId", sLm60}, {"devicesList", devices}} << QStringList();
        QTest::newRow("upload, no devices")
            << sUpload << QVariantMap{{"storeId", sLm60}, {"manifestUuid", sMissing}} << QStringList();

        QTest::newRow("import, own store") << sImport << QVariantMap{{"storeId", sLm60}, {"fileUrlStrings", files}}
                                           << QStringList{"lm60 import"};
        // The recorder store takes the import too, and refuses the LM60 package; the importFailed
        // spy records that as an effect.
        QTest::newRow("import, other store") << sImport
                                             << QVariantMap{{"storeId", sRecorder}, {"fileUrlStrings", files}}
                                             << QStringList{"recorder import"};
        // Unlike devicesList, a single URL given as text is not imported.
        QTest::newRow("import, one url as a text")
            << sImport << QVariantMap{{"storeId", sLm60}, {"fileUrlStrings", s_sNewFilePlaceholder}} << QStringList();
        QTest::newRow("import, no urls") << sImport << QVariantMap{{"storeId", sLm60}} << QStringList();
        QTest::newRow("import, no store id") << sImport << QVariantMap{{"fileUrlStrings", files}} << QStringList();
        QTest::newRow("import, empty list")
            << sImport << QVariantMap{{"storeId", sLm60}, {"fileUrlStrings", QVariantList()}} << QStringList();

        // The extra "version" key does not stop the delete.
        QTest::newRow("delete, own store")
            << sDelete << QVariantMap{{"storeId", sLm60}, {"manifestUuid", s_sHeldPlaceholder}, {"version", "1.4.0"}}
            << QStringList{"lm60 delete"};
        QTest::newRow("delete, other store")
            << sDelete << QVariantMap{{"storeId", sRecorder}, {"manifestUuid", s_sHeldPlaceholder}} << QStringList();
        // A package id that is not text deletes nothing.
        QTest::newRow("delete, package id no text")
            << sDelete << QVariantMap{{"storeId", sLm60}, {"manifestUuid", 7}} << QStringList();
        QTest::newRow("delete, no package id") << sDelete << QVariantMap{{"storeId", sLm60}} << QStringList();
        QTest::newRow("delete, unknown package")
            << sDelete << QVariantMap{{"storeId", sLm60}, {"manifestUuid", sMissing}} << QStringList();

        // Config messages name the store with "szStoreId" and the item with "szItem"; the next
        // rows show that "storeId" is not enough.
        QTest::newRow("config, lm60")
            << sConfig
            << QVariantMap{{"szStoreId", sLm60}, {"szItem", DeviceStoreItem::s_szSelectedFirmwareVersion},
                           {"value", s_sChosen}}
            << QStringList{"lm60 config"};
        QTest::newRow("config, recorder")
            << sConfig
            << QVariantMap{{"szStoreId", sRecorder}, {"szItem", DeviceStoreItem::s_szSelectedFirmwareVersion},
                           {"value", s_sChosen}}
            << QStringList{"recorder config"};
        QTest::newRow("config, store id as the family actions name it")
            << sConfig
            << QVariantMap{{"storeId", sLm60}, {"szItem", DeviceStoreItem::s_szSelectedFirmwareVersion},
                           {"value", s_sChosen}}
            << QStringList();

        // ExportLogs carries every family key, yet no family store acts on it.
        QTest::newRow("another action with a store message")
            << VRN::AppActionTypes::ExportLogs
            << QVariantMap{{"storeId", sLm60}, {"fileUrlStrings", files}, {"manifestUuid", s_sHeldPlaceholder},
                           {"devicesList", devices}}
            << QStringList();
    }

    void ActionsActOnlyForTheirOwnStore()
    {
        QFETCH(QString, type);
        QFETCH(QVariantMap, message);
        QFETCH(QStringList, effects);
        // Only one LM60 device; the recorder store has none.
        Plug(s_sLm60, 0);
        StartStores();
        const QString sDevice = SerialNumber(s_sLm60, 0);
        QTRY_COMPARE(m_pLm60Store->GetDevicesModel()->count(), 1);
        // Each store holds one package: a delete has a target, and a delete aimed at the wrong
        // store shows up as a file that is still there.
        const QString sHeld = LoadPackage(*m_pLm60Store, FolderOf(s_sLm60), FamilyText(s_sLm60), 1);
        QVERIFY(!sHeld.isEmpty());
        QVERIFY(!LoadPackage(*m_pRecorderStore, FolderOf(s_sRecorder), FamilyText(s_sRecorder), 2).isEmpty());
        // Written outside both folders, so a new.fpk inside a store folder can only come from an
        // import.
        const QString sNewFile = VRN::Test::WritePackage(m_pSources->path(), "new.fpk", FamilyText(s_sLm60), 4);
        const VRN::Device::Ptr_t pDevice = m_pLm60Store->GetDeviceController()->GetDevice(sDevice);
        QVERIFY(pDevice);
        // The sentinel is set on the device itself; the check below reads the device, not its row.
        pDevice->GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateMessages, QStringList{s_sSentinel});

        const QMap<QString, QString> placeholders{
            {s_sDevicePlaceholder, sDevice}, {s_sHeldPlaceholder, sHeld}, {s_sNewFilePlaceholder, VRN::Test::FileUrl(sNewFile)}};
        QVariantMap filled;
        // Only values are filled in; the keys stay as the data row gave them.
        for (auto it = message.cbegin(); it != message.cend(); ++it)
        {
            filled.insert(it.key(), Substituted(it.value(), placeholders));
        }
        // A store that takes the import copies the file, or names it among the files it refused (an
        // LM60 package is no Recorder package).
        QSignalSpy lm60Refusals(m_pLm60Store.get(), &FamilyStore::importFailed);
        QSignalSpy recorderRefusals(m_pRecorderStore.get(), &FamilyStore::importFailed);
        // The map goes through the QML engine as a script value, the form the action dispatcher
        // gets from the views.
        AppActionCreator::GetInstance().dispatch(type, m_pEngine->toScriptValue(filled));
        // An import ends off the window's thread.
        QTRY_VERIFY(!m_pLm60Store->IsImporting() && !m_pRecorderStore->IsImporting());

        QStringList seen;
        // The checks append labels in the table's order, so the lists can be compared as they are.
        if (pDevice->GetValue(DeviceAttributes::Item::sUpdateMessages) != QVariant(QStringList{s_sSentinel}))
        {
            seen.append("lm60 update");
        }
        // An import counts whether the store copied the file or refused it.
        if (QFile::exists(QDir(FolderOf(s_sLm60)).filePath("new.fpk")) || !lm60Refusals.isEmpty())
        {
            seen.append("lm60 import");
        }
        if (QFile::exists(QDir(FolderOf(s_sRecorder)).filePath("new.fpk")) || !recorderRefusals.isEmpty())
        {
            seen.append("recorder import");
        }
        // held1.fpk is the package LoadPackage wrote for the LM60 store (seed 1); if it is gone, a
        // delete acted there.
        if (!QFile::exists(QDir(FolderOf(s_sLm60)).filePath("held1.fpk")))
        {
            seen.append("lm60 delete");
        }
        const QString sSelected = DeviceStoreItem::s_szSelectedFirmwareVersion;
        if (m_pLm60Store->GetStoreAttributes()->GetValue(sSelected) == QVariant(s_sChosen))
        {
            seen.append("lm60 config");
        }
        if (m_pRecorderStore->GetStoreAttributes()->GetValue(sSelected) == QVariant(s_sChosen))
        {
            seen.append("recorder config");
        }
        QCOMPARE(seen, effects);
    }

    void StoresNameTheirFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("storeId");
        QTest::addColumn<QString>("failMessage");
        // Store ids are all lower case; each family has its own failure message prefix.
        QTest::newRow("lm60") << s_sLm60 << "lm60transmitterstore"
                              << "Failed to update transmitter in model with device ID: ";
        QTest::newRow("recorder") << s_sRecorder << "recorderstore" << "Failed to update recorder in model with device ID: ";
    }

    void StoresNameTheirFamily()
    {
        QFETCH(QString, family);
        QFETCH(QString, storeId);
        QFETCH(QString, failMessage);
        // No devices are plugged: this test checks only identity, models and configuration.
        StartStores();
        FamilyStore& store = *StoreOf(family);

        QCOMPARE(store.GetId(), storeId);
        QCOMPARE(store.property("storeId").toString(), storeId);
        QCOMPARE(store.GetVersion(), 1);
        const auto* pPackets = store.GetPacketController().data();
        const auto* pDevices = store.GetDeviceController().data();
        if (family == s_sLm60)
        {
            QVERIFY(qobject_cast<const VRN::Lm60TransmitterFwPacketController*>(pPackets));
            QVERIFY(qobject_cast<const VRN::Lm60::TransmitterController*>(pDevices));
        }
        else
        {
            QVERIFY(qobject_cast<const VRN::RecorderFwPacketController*>(pPackets));
            QVERIFY(qobject_cast<const VRN::Recorder::RecorderController*>(pDevices));
        }
        QCOMPARE(store.GetDirectory().path(), FolderOf(family));
        QCOMPARE(store.property("devicesModel").value<QSListModel*>(), store.GetDevicesModel());
        QCOMPARE(store.property("fwModel").value<QSListModel*>(), store.GetFirmwarePacketModel());
        QCOMPARE(store.GetDevicesModel()->getModelUuidKey(), DeviceStoreItem::s_szDeviceId);
        QCOMPARE(store.GetFirmwarePacketModel()->getModelUuidKey(), VRN::Store::s_szModelUuid);
        // CppOwnership keeps the QML engine from deleting models that the store owns.
        QCOMPARE(QJSEngine::objectOwnership(store.GetDevicesModel()), QJSEngine::CppOwnership);
        QCOMPARE(QJSEngine::objectOwnership(store.GetFirmwarePacketModel()), QJSEngine::CppOwnership);
        // QStringList comparison is ordered, so the attribute model must list exactly these four
        // keys in this order.
        QCOMPARE(store.GetAttributeModel()->keys(),
                 QStringList({"id", DeviceStoreItem::s_szSelectedFirmwareVersion, "storeId", "storeVersion"}));
        QVERIFY(!store.property("updating").toBool());
        // An unknown package id gives an empty version.
        QCOMPARE(store.GetFirmwareVersion("no-such-package"), QString());

        // The page's choice is kept and persisted, in the recorder store too.
        QSignalSpy persisted(&store, &VRN::Store::hydratableDataChanged);
        AppActionCreator::GetInstance().SetStoreConfigRequest(storeId, DeviceStoreItem::s_szSelectedFirmwareVersion,
                                                              s_sChosen);
        QCOMPARE(store.GetAttributeModel()->value(DeviceStoreItem::s_szSelectedFirmwareVersion).toMap().value("value"),
                 QVariant(s_sChosen));
        // A change is persisted with exactly one hydratableDataChanged.
        QCOMPARE(persisted.count(), 1);
        // The dehydrated data holds the new value, so it would be restored on the next start.
        QCOMPARE(store.Dehydrate().toMap().value(DeviceStoreItem::s_szSelectedFirmwareVersion).toMap().value("value"),
                 QVariant(s_sChosen));

        // A change of a device whose row is gone: the views hear of "isUpdating", the store warns.
        QSignalSpy updating(&store, &FamilyStore::updatingChanged);
        VRN::Test::MessageCapture capture;
        // Sent for the controller's own family so the store takes it as its own, for the id
        // "gone", which has no row.
        Q_EMIT store.GetDeviceController()->AttributesUpdated(
            store.GetDeviceController()->GetFamily(), "gone",
            {VRN::AttributeItem::ItemView_t(DeviceAttributes::Item::sIsUpdating, QVariantMap{{"value", false}})});
        QTRY_COMPARE(updating.count(), 1);
        // The warning is the family's prefix and the id, each quoted as qDebug prints them.
        QCOMPARE(VRN::Test::WarningsOf(capture), QStringList{QStringLiteral("\"%1\" :  \"gone\"").arg(failMessage)});
    }
};

QTEST_GUILESS_MAIN(FamilyStoreTest)
#include "tst_family_store.moc"
