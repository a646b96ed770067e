/*
 * Tests the Store base class through a small TestStore. initTestCase registers the
 * AppActionCreator singleton's signals with one QQmlEngine for the whole run; init creates a fresh
 * store and binds it to that singleton. Each test can then dispatch config requests and watch
 * three things: the attribute tree, its QQmlPropertyMap mirror, and hydratableDataChanged. Cases
 * cover which requests a store accepts, nested item paths, status attributes mirrored but not
 * persisted, and batched updates. They also cover an update naming a missing list, Dehydrate and
 * Rehydrate with their id and version checks, attributes the store does not create, and Clean
 * followed by Init.
 */
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/Store.h"
#include "tests/support/MessageCapture.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using VRN::AppActionCreator;
using VRN::AttributeItem;
using VRN::Store;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;
using ItemView_t = VRN::AttributeItem::ItemView_t;

namespace
{

const QString s_sStoreId = QStringLiteral("testStore");
const QString s_sSelected = QStringLiteral("selectedFirmwareVersion");
const QString s_sBusy = QStringLiteral("busy");
const QString s_sName = QStringLiteral("name");
const QString s_sLevel = QStringLiteral("level");
// Pairs of list name and item key leading to the nested level attribute: item a1 of list "areas",
// then item z1 of its "zones" list.
const NestedItems_t s_ZonePath{{"areas", "a1"}, {"zones", "z1"}};

// A store with one attribute of each kind and one nested two lists deep.
class TestStore : public Store
{
    Q_OBJECT

public:
    TestStore()
        : Store(s_sStoreId, 1, nullptr)
    {
        // Init runs in this constructor, where virtual calls already reach TestStore's overrides.
        Init();
    }

    QString GetId() const override { return s_sStoreId; }
    int GetVersion() const override { return 1; }

protected:
    void CreateStoreAttributes() override
    {
        // Besides these four attributes, the tests expect "id", "storeId" and "storeVersion" in
        // the tree; the nested config makes the tree hold an "areas" list.
        const auto pTree = GetStoreAttributes();
        pTree->AddConfig(s_sSelected, AttributeItem::String, QString());
        pTree->AddStatus(s_sBusy, AttributeItem::Boolean, false);
        pTree->AddProperty(s_sName, AttributeItem::String, QStringLiteral("Test"));
        pTree->AddConfig(s_ZonePath, s_sLevel, AttributeItem::UnsignedInteger, 1);
    }
};

// Builds a log line as the store writes it: Warning("The requested attribute does not exist: ",
// "nope") gives that text, a space, then "nope" in double quotes.
QString Warning(const char* szText, const QString& sValue)
{
    return QString::fromLatin1(szText) + QStringLiteral(" \"") + sValue + QStringLiteral("\"");
}

// Replaces only "value" in a saved sub-item map, so a forged id or version keeps its attribute and
// value types.
QVariant WithValue(const QVariant& subItemMap, const QVariant& value)
{
    QVariantMap changed = subItemMap.toMap();
    changed["value"] = value;
    return changed;
}


} // namespace

class StoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        registerQuickFluxQmlTypes();
        // The engine outlives every test because each dispatch converts messages to script values
        // with it.
        m_pEngine = std::make_unique<QQmlEngine>();
        QVERIFY(AppActionCreator::GetInstance().registerSignals(m_pEngine.get()));
    }

    void cleanupTestCase()
    {
        m_pEngine.reset();
    }

    void init()
    {
        m_pStore = std::make_unique<TestStore>();
        // A new store per test, so attribute changes never leak between tests; cleanup destroys
        // it.
        m_pStore->bind(&AppActionCreator::GetInstance());
    }

    void cleanup()
    {
        m_pStore.reset();
    }

    void InitMirrorsEveryTopLevelAttribute()
    {
        QQmlPropertyMap* pModel = m_pStore->GetAttributeModel();
        // Keys come out sorted; the nested level appears only inside "areas", and the status
        // attribute busy is mirrored too.
        QCOMPARE(pModel->keys(), QStringList({"areas", "busy", "id", "name", s_sSelected, "storeId", "storeVersion"}));
        QCOMPARE(pModel->value("storeId").toMap().value("value"), QVariant(s_sStoreId));
        QCOMPARE(pModel->value("storeVersion").toMap().value("value"), QVariant(1));
        QCOMPARE(pModel->value("areas"), m_pStore->GetStoreAttributes()->GetMapList("areas")->Convert());
        // The mirror stays C++-owned, so a QML engine cannot collect it.
        QCOMPARE(QJSEngine::objectOwnership(pModel), QJSEngine::CppOwnership);
    }

    void ConfigRequestActsOnlyOnItsOwnStoreWithItemAndValue_data()
    {
        QTest::addColumn<QVariantMap>("message");
        QTest::addColumn<QString>("expected");

        // Only an exact, case-sensitive store id together with szItem and value changes the
        // attribute. Every other row leaves it empty and emits no hydratableDataChanged.
        QTest::newRow("own store") << QVariantMap{{"szStoreId", s_sStoreId}, {"szItem", s_sSelected}, {"value", "u-1"}}
                                   << "u-1";
        QTest::newRow("other store")
            << QVariantMap{{"szStoreId", "otherStore"}, {"szItem", s_sSelected}, {"value", "u-1"}} << "";
        QTest::newRow("id in other case")
            << QVariantMap{{"szStoreId", "TestStore"}, {"szItem", s_sSelected}, {"value", "u-1"}} << "";
        QTest::newRow("no store id") << QVariantMap{{"szItem", s_sSelected}, {"value", "u-1"}} << "";
        QTest::newRow("no item") << QVariantMap{{"szStoreId", s_sStoreId}, {"value", "u-1"}} << "";
        QTest::newRow("no value") << QVariantMap{{"szStoreId", s_sStoreId}, {"szItem", s_sSelected}} << "";
    }

    void ConfigRequestActsOnlyOnItsOwnStoreWithItemAndValue()
    {
        QFETCH(QVariantMap, message);
        QFETCH(QString, expected);
        QSignalSpy persisted(m_pStore.get(), &Store::hydratableDataChanged);

        // Converted to a JS value, as a QML dispatch would send it.
        AppActionCreator::GetInstance().dispatch(Store::ActionTypes::sSetStoreConfigRequest,
                                                 m_pEngine->toScriptValue(message));
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue(s_sSelected).toString(), expected);
        QCOMPARE(m_pStore->GetAttributeModel()->value(s_sSelected).toMap().value("value").toString(), expected);
        QCOMPARE(persisted.count(), expected.isEmpty() ? 0 : 1);
    }

    void ConfigRequestThroughTheCreatorSignal()
    {
        AppActionCreator::GetInstance().SetStoreConfigRequest(s_sStoreId, s_sSelected, QStringLiteral("u-2"));
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue(s_sSelected), QVariant(QStringLiteral("u-2")));
        // An empty string is still a value and is written, unlike a message with no "value" key.
        AppActionCreator::GetInstance().SetStoreConfigRequest(s_sStoreId, s_sSelected, QString(""));
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue(s_sSelected), QVariant(QString("")));
    }

    void UnknownAttributeLogsAndChangesNothing()
    {
        // The dehydrated snapshot shows that a request for an unknown attribute leaves every
        // persisted value as it was.
        const QVariant before = m_pStore->Dehydrate();
        VRN::Test::MessageCapture capture;
        AppActionCreator::GetInstance().SetStoreConfigRequest(s_sStoreId, QStringLiteral("nope"), 5);
        QCOMPARE(capture.Count(Warning("The requested attribute does not exist: ", "nope")), 1);
        QCOMPARE(m_pStore->Dehydrate(), before);
    }

    void NestedItemsBuildThePathInAscendingListNameOrder()
    {
        // The message names the inner list first; the path still starts at "areas".
        QJSValue message = m_pEngine->newObject();
        message.setProperty("szStoreId", s_sStoreId);
        message.setProperty("szItem", s_sLevel);
        message.setProperty("value", 4);
        QJSValue nested = m_pEngine->newObject();
        nested.setProperty("zones", "z1");
        nested.setProperty("areas", "a1");
        message.setProperty("nestedItems", nested);
        QSignalSpy persisted(m_pStore.get(), &Store::hydratableDataChanged);

        AppActionCreator::GetInstance().dispatch(Store::ActionTypes::sSetStoreConfigRequest, message);
        // The stored value is unsigned because the attribute is UnsignedInteger, although 4 was
        // dispatched as a JS number; the mirrored "areas" list must equal the tree's converted
        // list.
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue(s_ZonePath, s_sLevel), QVariant(4u));
        QCOMPARE(m_pStore->GetAttributeModel()->value("areas"),
                 m_pStore->GetStoreAttributes()->GetMapList("areas")->Convert());
        QCOMPARE(persisted.count(), 1);
    }

    void StatusChangeIsMirroredButNotPersisted()
    {
        QSignalSpy persisted(m_pStore.get(), &Store::hydratableDataChanged);
        // Writing to the tree directly is mirrored too, so the mirror follows tree updates, not
        // just actions; a status change persists nothing.
        m_pStore->GetStoreAttributes()->SetValue(s_sBusy, true);
        QCOMPARE(m_pStore->GetAttributeModel()->value(s_sBusy).toMap().value("value"), QVariant(true));
        QCOMPARE(persisted.count(), 0);
    }

    void OneHydratableDataChangedPerUpdateList()
    {
        QSignalSpy persisted(m_pStore.get(), &Store::hydratableDataChanged);
        // Three changes in one SetValues give one hydratableDataChanged. Setting name to the value
        // it already has emits none.
        m_pStore->GetStoreAttributes()->SetValues(
            {ItemView_t(s_sSelected, "u-3"), ItemView_t(s_sName, "Renamed"), ItemView_t(s_sBusy, true)});
        QCOMPARE(persisted.count(), 1);
        QCOMPARE(m_pStore->GetAttributeModel()->value(s_sName).toMap().value("value"), QVariant("Renamed"));

        m_pStore->GetStoreAttributes()->SetValue(s_sName, QStringLiteral("Renamed"));
        QCOMPARE(persisted.count(), 1);
    }

    void UpdateNamingAMissingListStopsMirroring()
    {
        QSignalSpy persisted(m_pStore.get(), &Store::hydratableDataChanged);
        const QVariant name = QVariantMap{{"value", "First"}};
        const QVariant selected = QVariantMap{{"value", "Later"}};
        // The middle entry names a list "ghosts" that is not in the model. The entry before it is
        // mirrored, the one after it is not, and nothing is reported as persisted.
        Q_EMIT m_pStore->GetStoreAttributes()->AttributesUpdated(
            QString(), {ItemView_t(s_sName, name), ItemView_t({{"ghosts", "g"}}, "x", QVariantMap()),
                        ItemView_t(s_sSelected, selected)});
        QCOMPARE(m_pStore->GetAttributeModel()->value(s_sName), name);
        QVERIFY(m_pStore->GetAttributeModel()->value(s_sSelected) != selected);
        QCOMPARE(persisted.count(), 0);
    }

    void DehydrateLeavesOutStatusAttributes()
    {
        // The status attribute busy is left out of the persisted data.
        const QVariantMap raw = m_pStore->Dehydrate().toMap();
        QCOMPARE(raw.keys(), QStringList({"areas", "id", "name", s_sSelected, "storeId", "storeVersion"}));
        QCOMPARE(raw.value("areas"), m_pStore->GetStoreAttributes()->GetMapList("areas")->Convert());
    }

    void Rehydrate_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("selected");

        // A separate store's dehydrated data, with the selection set to "stored", is the saved
        // blob. Its variants swap the id or version or drop the id.
        TestStore source;
        source.GetStoreAttributes()->SetValue(s_sSelected, QStringLiteral("stored"));
        const QVariantMap saved = source.Dehydrate().toMap();
        QVariantMap foreign = saved;
        foreign["storeId"] = WithValue(saved.value("storeId"), "otherStore");
        QVariantMap newer = saved;
        newer["storeVersion"] = WithValue(saved.value("storeVersion"), 2);
        QVariantMap withoutId = saved;
        withoutId.remove("storeId");
        const QString sIdMismatch = Warning("Failed to rehydrate store: Store ID mismatch : ", s_sStoreId);

        // Rehydrate starts from the selection "dirty". Each row expects something else: empty,
        // non-map and rejected input all leave the default empty string, and only "saved" restores
        // "stored".
        QTest::newRow("nothing") << QVariant() << true << QString() << "";
        QTest::newRow("empty map") << QVariant(QVariantMap()) << true << QString() << "";
        QTest::newRow("not a map") << QVariant("text") << true << QString() << "";
        QTest::newRow("saved") << QVariant(saved) << true << QString() << "stored";
        QTest::newRow("foreign id") << QVariant(foreign) << false << sIdMismatch << "";
        QTest::newRow("no id") << QVariant(withoutId) << false << sIdMismatch << "";
        // The version message carries the store's own version 1 without quotes, after two spaces.
        QTest::newRow("other version") << QVariant(newer) << false
                                       << "Failed to rehydrate store: Store version mismatch :  1" << "";
    }

    void Rehydrate()
    {
        QFETCH(QVariant, data);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);
        QFETCH(QString, selected);
        m_pStore->GetStoreAttributes()->SetValue(s_sSelected, QStringLiteral("dirty"));

        VRN::Test::MessageCapture capture;
        QCOMPARE(m_pStore->Rehydrate(data), accepted);
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue(s_sSelected).toString(), selected);
        QCOMPARE(m_pStore->GetAttributeModel()->value(s_sSelected).toMap().value("value").toString(), selected);
        if (!warning.isEmpty())
        {
            QCOMPARE(capture.Count(warning), 1);
        }
        // Rejected rows log exactly one warning and accepted rows log none.
        QCOMPARE(capture.CountOfType(QtWarningMsg), warning.isEmpty() ? 0 : 1);
    }

    void RehydrateKeepsAttributesTheStoreDoesNotCreate()
    {
        QVariantMap saved = m_pStore->Dehydrate().toMap();
        // An attribute TestStore never creates; Rehydrate keeps it in the tree and in Dehydrate's
        // output, but the attribute model does not get it.
        const QVariantMap legacy{{"attributeType", "config"}, {"valueType", 4}, {"value", "old"}};
        saved.insert("legacy", legacy);

        QVERIFY(m_pStore->Rehydrate(saved));
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue("legacy"), QVariant("old"));
        QCOMPARE(m_pStore->Dehydrate().toMap().value("legacy").toMap().value("value"), QVariant("old"));
        QVERIFY(!m_pStore->GetAttributeModel()->contains("legacy"));
    }

    void CleanLeavesOnlyIdentityUntilInit()
    {
        m_pStore->GetStoreAttributes()->SetValue(s_sSelected, QStringLiteral("kept in view"));
        // Clean leaves only id, storeId and storeVersion. The mirror keeps its last value, and a
        // request for the removed attribute logs a warning. Init then recreates it with its
        // default empty string.
        m_pStore->Clean();
        QCOMPARE(m_pStore->GetStoreAttributes()->GetMap().keys(), QStringList({"id", "storeId", "storeVersion"}));
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue("storeId"), QVariant(s_sStoreId));
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue("storeVersion"), QVariant(1));

        VRN::Test::MessageCapture capture;
        AppActionCreator::GetInstance().SetStoreConfigRequest(s_sStoreId, s_sSelected, QStringLiteral("x"));
        QCOMPARE(capture.Count(Warning("The requested attribute does not exist: ", s_sSelected)), 1);
        QCOMPARE(m_pStore->GetAttributeModel()->value(s_sSelected).toMap().value("value"), QVariant("kept in view"));

        m_pStore->Init();
        QCOMPARE(m_pStore->GetStoreAttributes()->GetValue(s_sSelected), QVariant(QString()));
    }

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    std::unique_ptr<TestStore> m_pStore;
};

QTEST_MAIN(StoreTest)
#include "tst_store.moc"
