/*
 * Unit tests for the inventory classes, which store attribute trees keyed by item id and announce
 * each change through signals. Record hooks each inventory signal to a heap string log, so a test
 * can compare the exact order in which signals fire. init gives every test a fresh
 * ChannelInventory with its log, and AddChannels seeds items and then clears the log so that only
 * the step under test shows. The tests cover adding and removing items and setting single, batched
 * and all-item values, including which changes are persisted. They also cover readers, the
 * dehydrate and rehydrate round trip, migration of the slot type, next-slot numbering and scene
 * membership on both sides. The last checks build the default item tree of each inventory class,
 * created by class name through the Qt type registry.
 */
#include "stores/ChannelInventory.h"
#include "stores/FrequencyInventory.h"
#include "stores/GroupInventory.h"
#include "stores/NoteInventory.h"
#include "stores/ReceiverInventory.h"
#include "stores/SceneInventory.h"
#include "stores/SorterInventory.h"
#include "stores/TransmitterInventory.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using VRN::AttributeItem;
using VRN::ChannelInventory;
using VRN::Inventory;
using VRN::SceneInventory;
using Channel = VRN::ChannelInventory::Item;
using ItemView_t = VRN::AttributeItem::ItemView_t;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;

namespace
{

// Key that holds the actual value inside an item's sub-map.
const QString s_sValue = QStringLiteral("value");

// A Qt warning made of a quoted text, the separator and a quoted name.
QString Warning(const QString& sMessage, const QString& sName)
{
    // Builds the same form as the captured warning, so capture.Count can match it exactly.
    return QStringLiteral("\"%1\" :  \"%2\"").arg(sMessage, sName);
}

// Records the names of an inventory's signals in emission order, with the id they name.
QStringList* Record(Inventory* pInventory)
{
    // The log has no owner here; the destroyed connection below deletes it when the inventory goes
    // away.
    auto* pLog = new QStringList;
    // Each connection uses the inventory as its context, so the lambdas are disconnected once the
    // inventory is destroyed.
    QObject::connect(pInventory, &Inventory::inventoryItemAdded, pInventory,
                     [pLog](const QString& szId) { pLog->append("added " + szId); });
    QObject::connect(pInventory, &Inventory::inventoryItemAboutToBeRemoved, pInventory,
                     [pLog](const QString& szId) { pLog->append("aboutToBeRemoved " + szId); });
    QObject::connect(pInventory, &Inventory::inventoryItemRemoved, pInventory,
                     [pLog](const QString& szId) { pLog->append("removed " + szId); });
    QObject::connect(pInventory, &Inventory::inventoryItemAttributeUpdated, pInventory,
                     [pLog](const QString& szId, const AttributeItem::ItemViewList_t& views) {
                         QStringList items;
                         for (const ItemView_t& view : views)
                         {
                             items.append(view.sItem);
                         }
                         // Logged as "updated <id> <item names joined by commas>"; nested paths
                         // and values are dropped.
                         pLog->append("updated " + szId + " " + items.join(','));
                     });
    QObject::connect(pInventory, &Inventory::inventoryItemsAttributeUpdated, pInventory,
                     [pLog](const QStringList& ids, const NestedItems_t&, const QString& sItem) {
                         // Logged as "updatedAll <ids joined by commas> <item>"; the nested path
                         // argument is ignored.
                         pLog->append("updatedAll " + ids.join(',') + " " + sItem);
                     });
    QObject::connect(pInventory, &Inventory::hydratableDataChanged, pInventory,
                     [pLog] { pLog->append("persisted"); });
    // Frees the log together with the inventory, so resetting m_pChannels also frees m_pLog.
    QObject::connect(pInventory, &QObject::destroyed, [pLog] { delete pLog; });
    return pLog;
}

} // namespace

class InventoryTest : public QObject
{
    Q_OBJECT

private:
    // Fresh for every test; reset in cleanup.
    std::unique_ptr<ChannelInventory> m_pChannels;
    // Not owned; valid only while m_pChannels lives.
    QStringList* m_pLog = nullptr;

    // Channels added before the log starts.
    void AddChannels(const QStringList& ids)
    {
        for (const QString& szId : ids)
        {
            // A failed QVERIFY returns from this helper only, before the log is cleared.
            QVERIFY(m_pChannels->AddNewItem(szId, QVariantMap()));
        }
        // Clears the additions' own log entries so each test starts its log at the step it checks.
        m_pLog->clear();
    }

private Q_SLOTS:
    void init()
    {
        // Channels come first, so Record has a live inventory to connect to.
        m_pChannels = std::make_unique<ChannelInventory>();
        m_pLog = Record(m_pChannels.get());
    }

    // Destroying the inventory also deletes the log through Record's destroyed connection.
    void cleanup() { m_pChannels.reset(); }

    void AddingAnIdTwiceIsRefusedWithAWarning()
    {
        QVERIFY(m_pChannels->AddNewItem("A", QVariantMap()));
        // A new item is persisted before it is announced as added.
        QCOMPARE(*m_pLog, QStringList({"persisted", "added A"}));
        m_pLog->clear();
        VRN::Test::MessageCapture capture;
        // The duplicate is refused even when it comes with a full tree for the same id.
        QVERIFY(!m_pChannels->AddNewItem("A", m_pChannels->CreateItemAttributes("A")));
        QCOMPARE(capture.Count(Warning(Inventory::s_szDuplicateMsg, "A")), 1);
        // The refused add emits nothing.
        QVERIFY(m_pLog->isEmpty());
        // Size is unsigned, hence the 1u.
        QCOMPARE(m_pChannels->Size(), 1u);
    }

    void RemovingAnnouncesBeforeAndAfterAndCleanGoesInIdOrder()
    {
        // Added in the order c, a, b, which differs from id order.
        AddChannels({"c", "a", "b"});
        m_pChannels->RemoveItem("b");
        // The inventory's own handlers come first, so a listener hears of the change before the removal.
        QCOMPARE(*m_pLog, QStringList({"aboutToBeRemoved b", "persisted", "removed b"}));
        m_pLog->clear();
        // Adding b again makes the insertion order c, a, b once more, but Clean below still goes
        // a, b, c.
        QVERIFY(m_pChannels->AddNewItem("b", QVariantMap()));
        m_pLog->clear();
        // Each removal gives the three entries aboutToBeRemoved, persisted and removed, item after
        // item in id order.
        m_pChannels->Clean();
        QCOMPARE(*m_pLog, QStringList({"aboutToBeRemoved a", "persisted", "removed a", "aboutToBeRemoved b", "persisted",
                                       "removed b", "aboutToBeRemoved c", "persisted", "removed c"}));
        QCOMPARE(m_pChannels->Size(), 0u);

        VRN::Test::MessageCapture capture;
        // By now the inventory is empty, so this removal only warns.
        m_pChannels->RemoveItem("a");
        QCOMPARE(capture.Count(Warning(Inventory::s_szNoMatchingItemIdMsg, "a")), 1);
    }

    void TreeChangesAreRelayedAndOnlyNonStatusChangesArePersisted()
    {
        AddChannels({"K1"});
        // The receiver family change is relayed but not persisted, so no "persisted" entry comes
        // before it.
        QVERIFY(m_pChannels->SetValue("K1", {}, Channel::s_szRxFamily, QStringLiteral("zarn")));
        QCOMPARE(*m_pLog, QStringList({"updated K1 rxFamily"}));
        m_pLog->clear();
        // The name change is persisted, and "persisted" is logged before the relay.
        QVERIFY(m_pChannels->SetValue("K1", {}, Channel::s_szNameKey, QStringLiteral("Lead vocal")));
        QCOMPARE(*m_pLog, QStringList({"persisted", "updated K1 name"}));
        m_pLog->clear();
        // The same value again changes nothing and says nothing.
        QVERIFY(m_pChannels->SetValue("K1", {}, Channel::s_szNameKey, QStringLiteral("Lead vocal")));
        QVERIFY(m_pLog->isEmpty());
    }

    void RelaysNameTheKeyAndStopWhenTheItemIsRemoved()
    {
        // A tree built for one id and stored under another is relayed under the key.
        const auto pTree = m_pChannels->CreateItemAttributes("built-as");
        QVERIFY(m_pChannels->AddNewItem("stored-as", pTree));
        m_pLog->clear();
        // A change made directly on the tree reaches the inventory and is announced under the key
        // "stored-as".
        pTree->SetValue(Channel::s_szNameKey, QStringLiteral("Bass"));
        QCOMPARE(*m_pLog, QStringList({"persisted", "updated stored-as name"}));

        m_pChannels->RemoveItem("stored-as");
        m_pLog->clear();
        // Once the item is removed, changes on the tree are no longer relayed.
        pTree->SetValue(Channel::s_szNameKey, QStringLiteral("Drums"));
        QVERIFY(m_pLog->isEmpty());

        // Added again, the kept tree is relayed once per change, not once per time it was added.
        QVERIFY(m_pChannels->AddNewItem("again", pTree));
        m_pLog->clear();
        pTree->SetValue(Channel::s_szNameKey, QStringLiteral("Keys"));
        // Only one "updated" entry: adding a tree again does not stack a second relay.
        QCOMPARE(*m_pLog, QStringList({"persisted", "updated again name"}));
    }

    void SetValueAnswersWhetherTheItemHoldsExactlyTheValue_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("warning");

        // Group takes unsigned values, so 7u is stored as it is.
        QTest::newRow("config") << "K1" << Channel::s_szGroupKey << QVariant(7u) << true << QString();
        // The slot index holds a real number; the int 3 converts exactly to 3.0, so it counts as
        // set.
        QTest::newRow("same number, other type") << "K1" << Channel::s_szSlotIndexKey << QVariant(3) << true
                                                 << QString();
        // The text "seven" cannot become the group number unchanged, so SetValue answers false and
        // warns with the message and the item name, without a colon.
        QTest::newRow("altered by conversion") << "K1" << Channel::s_szGroupKey << QVariant("seven") << false
                                               << QStringLiteral("\"%1\" \"group\"").arg(Inventory::s_szInvalidItemMsg);
        // An unknown item name is refused with the same invalid-item warning.
        QTest::newRow("missing item") << "K1" << "nope" << QVariant(1) << false
                                      << QStringLiteral("\"%1\" \"nope\"").arg(Inventory::s_szInvalidItemMsg);
        // An unknown id gives the no-matching-id warning in the colon form that Warning() builds.
        QTest::newRow("missing id") << "K9" << Channel::s_szGroupKey << QVariant(1u) << false
                                    << Warning(Inventory::s_szNoMatchingItemIdMsg, "K9");
    }

    void SetValueAnswersWhetherTheItemHoldsExactlyTheValue()
    {
        QFETCH(QString, id);
        QFETCH(QString, item);
        QFETCH(QVariant, value);
        QFETCH(bool, set);
        QFETCH(QString, warning);
        AddChannels({"K1"});
        VRN::Test::MessageCapture capture;
        // The empty braces are the nested path, which means a top-level item.
        QCOMPARE(m_pChannels->SetValue(id, {}, item, value), set);
        QStringList warnings;
        // Only warnings are compared; messages of other types are ignored.
        for (const auto& message : capture.Messages())
        {
            if (message.type == QtWarningMsg)
            {
                warnings.append(message.sText);
            }
        }
        QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    void SetValuesAnnouncesTheChangedItemsOnce()
    {
        AddChannels({"K1"});
        QSignalSpy updated(m_pChannels.get(), &Inventory::inventoryItemAttributeUpdated);
        VRN::Test::MessageCapture capture;
        // Four views: name changes, settingsLock is already true by default, group cannot take
        // "x", and txFamily changes.
        const bool bAllSet = m_pChannels->SetValues(
            "K1", {ItemView_t(Channel::s_szNameKey, "Lead"), ItemView_t(Channel::s_szSettingsLockKey, true),
                   ItemView_t(Channel::s_szGroupKey, "x"), ItemView_t(Channel::s_szTxFamily, "lm60")});
        // False because one of the four could not be set.
        QVERIFY(!bAllSet);
        // The changed items go out in a single signal, not one per item.
        QCOMPARE(updated.count(), 1);
        const auto views = updated.at(0).at(1).value<AttributeItem::ItemViewList_t>();
        // "settingsLock" already held true and "group" could not take the text.
        QCOMPARE(views.size(), 2);
        QCOMPARE(views.at(0).sItem, Channel::s_szNameKey);
        // A view carries the item's whole sub-map, not only the bare value.
        QCOMPARE(views.at(0).value.toMap(), m_pChannels->GetItemSubMap("K1", Channel::s_szNameKey));
        QCOMPARE(views.at(1).sItem, Channel::s_szTxFamily);
        // The name is persisted, so "persisted" leads the log.
        QCOMPARE(m_pLog->first(), QStringLiteral("persisted"));

        updated.clear();
        // An empty list answers true and announces nothing.
        QVERIFY(m_pChannels->SetValues("K1", {}));
        QCOMPARE(updated.count(), 0);
    }

    void SetValuesReportsANestedItemWithItsOwnMap()
    {
        SceneInventory scenes;
        // Path to entry K1 of the scene's channels map list.
        const NestedItems_t path{{SceneInventory::Item::s_szChannels, "K1"}};
        const auto pScene = scenes.CreateItemAttributes("S1");
        // The nested entry and its gain config must exist in the tree before the scene is added.
        QVERIFY(pScene->GetMapList(SceneInventory::Item::s_szChannels)->AddNestedMap(QStringLiteral("K1")));
        QVERIFY(pScene->AddConfig(path, "gain", AttributeItem::UnsignedInteger));
        QVERIFY(scenes.AddNewItem("S1", pScene));
        QSignalSpy updated(&scenes, &Inventory::inventoryItemAttributeUpdated);
        // A nested item is set through its path, in the same batched call as top-level items.
        QVERIFY(scenes.SetValues("S1", {ItemView_t(path, "gain", 3u)}));
        QCOMPARE(updated.count(), 1);
        const auto views = updated.at(0).at(1).value<AttributeItem::ItemViewList_t>();
        QCOMPARE(views.at(0).nestedItems, path);
        // The view's value is the nested item's own sub-map, not the scene's map.
        QCOMPARE(views.at(0).value.toMap(), QVariantMap(pScene->GetSubItemMap(path, "gain")));
        // The stored value keeps its unsigned type, 3u.
        QCOMPARE(views.at(0).value.toMap().value(s_sValue), QVariant(3u));
    }

    void SetValueAllAnnouncesTheChangedIds()
    {
        AddChannels({"A", "B", "C"});
        // B already holds 606.5, so setting all below changes only A and C.
        QVERIFY(m_pChannels->SetValue("B", {}, Channel::s_szFrequencyKey, 606.5));
        m_pLog->clear();
        QVERIFY(m_pChannels->SetValueAll({}, Channel::s_szFrequencyKey, 606.5));
        // Only the changed ids are named, and "persisted" comes first because frequency is
        // persisted.
        QCOMPARE(*m_pLog, QStringList({"persisted", "updatedAll A,C frequency"}));
        m_pLog->clear();
        // No id changes, so nothing is logged, and the call still answers true.
        QVERIFY(m_pChannels->SetValueAll({}, Channel::s_szFrequencyKey, 606.5));
        QVERIFY(m_pLog->isEmpty());
        // txFamily is relayed only: no "persisted" entry, and all three ids are named.
        QVERIFY(m_pChannels->SetValueAll({}, Channel::s_szTxFamily, QStringLiteral("lm60")));
        QCOMPARE(*m_pLog, QStringList({"updatedAll A,B,C txFamily"}));

        ChannelInventory empty;
        // With no items, setting a value on all of them still answers true.
        QVERIFY(empty.SetValueAll({}, Channel::s_szNameKey, "x"));
    }

    void NewItemFromValuesTakesTheKnownValidOnes()
    {
        VRN::Test::MessageCapture capture;
        // A known valid value, a known item with an invalid value and an unknown key.
        QVERIFY(m_pChannels->AddNewItem(
            "K1", QVariantMap{{Channel::s_szNameKey, "Lead"}, {Channel::s_szGroupKey, QVariant()}, {"colour", "red"}}));
        // The unknown key is reported with the no-matching-id message, naming the key.
        QCOMPARE(capture.Count(Warning(Inventory::s_szNoMatchingItemIdMsg, "colour")), 1);
        QCOMPARE(m_pChannels->GetItemValue("K1", Channel::s_szNameKey), QVariant("Lead"));
        // The invalid value leaves the group at its default of 0u.
        QCOMPARE(m_pChannels->GetItemValue("K1", Channel::s_szGroupKey), QVariant(0u));
        // The new item was built quietly: one addition, nothing relayed.
        QCOMPARE(*m_pLog, QStringList({"persisted", "added K1"}));
    }

    void ReadersAnswerByIdAndByValue()
    {
        AddChannels({"B", "A", "C"});
        m_pChannels->SetValue("B", {}, Channel::s_szGroupKey, 2u);
        m_pChannels->SetValue("C", {}, Channel::s_szGroupKey, 2u);
        // Ids come back in id order, not insertion order.
        QCOMPARE(m_pChannels->GetItemIds(), QStringList({"A", "B", "C"}));
        QVERIFY(m_pChannels->Contains("B"));
        // B and C both hold 2; findIdOf answers the first in id order.
        QCOMPARE(m_pChannels->findIdOf(Channel::s_szGroupKey, 2u), QStringLiteral("B"));
        QCOMPARE(m_pChannels->FindAllIdsOf(Channel::s_szGroupKey, 2u), QStringList({"B", "C"}));
        // No match gives an empty string.
        QCOMPARE(m_pChannels->findIdOf(Channel::s_szGroupKey, 9u), QString());
        QCOMPARE(m_pChannels->GetItemMap("A").value(Channel::s_szGroupKey).toMap().value(s_sValue), QVariant(0u));
        // An unknown id reads as an invalid QVariant; this reader raises no warning counted below.
        QCOMPARE(m_pChannels->GetItemValue("Z", Channel::s_szGroupKey), QVariant());

        // One value map per item, in id order; false leaves out the id key.
        const QList<QVariantMap> values = m_pChannels->GetInventoryValues(false);
        QCOMPARE(values.size(), 3);
        QVERIFY(!values.at(0).contains("id"));
        QCOMPARE(values.at(1).value(Channel::s_szGroupKey), QVariant(2u));
        // The scenes key is present in A's values but holds no valid value, since A has no scenes.
        QVERIFY(values.at(0).contains(Channel::s_szScenesKey));
        QVERIFY(!values.at(0).value(Channel::s_szScenesKey).isValid());
        // With true, each map also carries its id, so the third is "C".
        QCOMPARE(m_pChannels->GetInventoryValues(true).at(2).value("id"), QVariant("C"));

        VRN::Test::MessageCapture capture;
        QVERIFY(m_pChannels->GetItemMap("Z").isEmpty());
        QVERIFY(m_pChannels->GetItemSubMap("Z", Channel::s_szNameKey).isEmpty());
        // Each of the two map readers warns once for the unknown id.
        QCOMPARE(capture.Count(Warning(Inventory::s_szNoMatchingItemIdMsg, "Z")), 2);
    }

    void DehydratedChannelsComeBackWithoutStatusesAndScenes()
    {
        AddChannels({"K1", "K2"});
        m_pChannels->SetValue("K1", {}, Channel::s_szNameKey, QStringLiteral("Lead"));
        // 7.5 checks that a fractional slot survives the round trip.
        m_pChannels->SetValue("K2", {}, Channel::s_szSlotIndexKey, 7.5);
        m_pChannels->SetValue("K1", {}, Channel::s_szTxFamily, QStringLiteral("lm60"));
        // Puts S1 in K1's scenes, which Dehydrate must leave out.
        QVERIFY(m_pChannels->AddScene("S1", "K1"));

        const QVariantMap persisted = m_pChannels->Dehydrate().toMap();
        QCOMPARE(persisted.keys(), QStringList({"K1", "K2"}));
        const QVariantMap k1 = persisted.value("K1").toMap();
        // Scenes and statuses such as txFamily are not persisted; configs such as the name are.
        QVERIFY(!k1.contains(Channel::s_szScenesKey));
        QVERIFY(!k1.contains(Channel::s_szTxFamily));
        QVERIFY(k1.contains(Channel::s_szNameKey));

        ChannelInventory restored;
        QVERIFY(restored.Rehydrate(persisted));
        QCOMPARE(restored.GetItemIds(), QStringList({"K1", "K2"}));
        QCOMPARE(restored.GetItemValue("K1", Channel::s_szNameKey), QVariant("Lead"));
        QCOMPARE(restored.GetItemValue("K2", Channel::s_szSlotIndexKey), QVariant(7.5));
        QVERIFY(!restored.GetItemValue("K1", Channel::s_szTxFamily).isValid());
        // After restoring, scenes start as an empty list, not a missing value.
        QCOMPARE(restored.GetItemMap("K1").value(Channel::s_szScenesKey), QVariant(QVariantList()));
        // Dehydrating the restored inventory gives back exactly what was persisted.
        QCOMPARE(restored.Dehydrate(), QVariant(persisted));
    }

    void RehydrateOfNothingLeavesTheInventoryEmpty_data()
    {
        QTest::addColumn<QVariant>("data");
        // An empty map, a plain string and an invalid QVariant are all accepted as "no items".
        QTest::newRow("empty map") << QVariant(QVariantMap());
        QTest::newRow("no map") << QVariant(QStringLiteral("channels"));
        QTest::newRow("invalid") << QVariant();
    }

    void RehydrateOfNothingLeavesTheInventoryEmpty()
    {
        QFETCH(QVariant, data);
        AddChannels({"K1", "K2"});
        // Rehydrate answers true and drops the existing K1 and K2.
        QVERIFY(m_pChannels->Rehydrate(data));
        QCOMPARE(m_pChannels->Size(), 0u);
    }

    void LegacySlotIndexTypeIsMigrated()
    {
        AddChannels({"K1", "K2", "K3"});
        // A whole number stored as real, to check it reads back unchanged after migration.
        m_pChannels->SetValue("K2", {}, Channel::s_szSlotIndexKey, 4.0);
        QVariantMap stored = m_pChannels->Dehydrate().toMap();
        // Channels stored by an older version typed their slot as a whole number.
        for (const QString& szId : {QStringLiteral("K1"), QStringLiteral("K2")})
        {
            QVariantMap channel = stored.value(szId).toMap();
            QVariantMap slot = channel.value(Channel::s_szSlotIndexKey).toMap();
            // Writes the older stored type into K1 and K2 only; K3 keeps the current real type.
            slot["valueType"] = static_cast<uint>(AttributeItem::UnsignedInteger);
            channel[Channel::s_szSlotIndexKey] = slot;
            stored[szId] = channel;
        }

        ChannelInventory restored;
        VRN::Test::MessageCapture capture;
        QVERIFY(restored.Rehydrate(stored));
        for (const QString& szId : {QStringLiteral("K1"), QStringLiteral("K2")})
        {
            // One migration message for each rewritten channel, in the form of message then id,
            // without a colon.
            QCOMPARE(capture.Count(QStringLiteral("\"%1\" \"%2\"").arg(ChannelInventory::s_szSlotIndexMigratedMsg, szId)),
                     1);
        }
        // Exactly two messages: K3 needed no migration, and nothing else was logged.
        QCOMPARE(capture.Messages().size(), 2);
        for (const QString& szId : restored.GetItemIds())
        {
            // After restoring, every channel's slot is typed as real, including K3.
            QCOMPARE(restored.GetItemSubMap(szId, Channel::s_szSlotIndexKey).value("valueType").toUInt(),
                     static_cast<uint>(AttributeItem::Real));
        }
        QCOMPARE(restored.GetItemValue("K2", Channel::s_szSlotIndexKey).toDouble(), 4.0);
        // A fractional slot is accepted after migration.
        QVERIFY(restored.SetValue("K2", {}, Channel::s_szSlotIndexKey, 2.5));
    }

    void NextSlotIsOneAboveTheHighestWholeSlot_data()
    {
        QTest::addColumn<QList<double>>("slotValues");
        QTest::addColumn<double>("next");
        // With no channels the next slot is 1.0; with 1.0 and 4.7 it is 5.0; with only negative
        // slots it is again 1.0.
        QTest::newRow("empty") << QList<double>() << 1.0;
        QTest::newRow("1.0 and 4.7") << QList<double>({1.0, 4.7}) << 5.0;
        QTest::newRow("negative only") << QList<double>({-3.5, -1.0}) << 1.0;
    }

    void NextSlotIsOneAboveTheHighestWholeSlot()
    {
        QFETCH(QList<double>, slotValues);
        QFETCH(double, next);
        for (qsizetype i = 0; i < slotValues.size(); ++i)
        {
            // Ids "0", "1" and so on, one per slot value.
            const QString szId = QString::number(i);
            QVERIFY(m_pChannels->AddNewItem(szId, QVariantMap()));
            QVERIFY(m_pChannels->SetValue(szId, {}, Channel::s_szSlotIndexKey, slotValues.at(i)));
        }
        // The computed next slot must equal the default slot of a channel added right afterwards.
        QCOMPARE(m_pChannels->GetNextSlotIndex(), next);
        QVERIFY(m_pChannels->AddNewItem("new", QVariantMap()));
        QCOMPARE(m_pChannels->GetItemValue("new", Channel::s_szSlotIndexKey), QVariant(next));
    }

    void ChannelScenesAreAnnouncedOnChangeOnly()
    {
        AddChannels({"K1"});
        QSignalSpy updated(m_pChannels.get(), &Inventory::inventoryItemAttributeUpdated);
        // Adding a scene is announced as an update of the channel's scenes and is persisted first.
        QVERIFY(m_pChannels->AddScene("S1", "K1"));
        QCOMPARE(*m_pLog, QStringList({"persisted", "updated K1 scenes"}));
        // The announced value is the channel's whole scene list.
        QCOMPARE(updated.at(0).at(1).value<AttributeItem::ItemViewList_t>().at(0).value, QVariant(QStringList{"S1"}));
        m_pLog->clear();
        // Adding a scene the channel already has, or removing one it lacks, answers true and logs
        // nothing.
        QVERIFY(m_pChannels->AddScene("S1", "K1"));
        QVERIFY(m_pChannels->RemoveScene("S9", "K1"));
        QVERIFY(m_pLog->isEmpty());

        QVERIFY(m_pChannels->AddScene("S2", "K1"));
        QVERIFY(m_pChannels->RemoveScene("S1", "K1"));
        // After adding S2 and removing S1 the list is just S2.
        QCOMPARE(updated.last().at(1).value<AttributeItem::ItemViewList_t>().at(0).value, QVariant(QStringList{"S2"}));

        // An unknown channel id answers false for both adding and removing.
        QVERIFY(!m_pChannels->AddScene("S1", "K9"));
        QVERIFY(!m_pChannels->RemoveScene("S1", "K9"));
    }

    void SceneMembershipIsAnnouncedAndPersisted()
    {
        SceneInventory scenes;
        // Scene indexes follow the order of addition: S2 is 0, S1 is 1, S3 is 2.
        for (const QString& szId : {QStringLiteral("S2"), QStringLiteral("S1"), QStringLiteral("S3")})
        {
            QVERIFY(scenes.AddNewItem(szId, QVariantMap()));
        }
        QCOMPARE(scenes.GetItemValue("S3", SceneInventory::Item::s_szIndex), QVariant(2u));
        QSignalSpy added(&scenes, &SceneInventory::sceneChannelAdded);
        QSignalSpy removed(&scenes, &SceneInventory::sceneChannelRemoved);
        QSignalSpy persisted(&scenes, &Inventory::hydratableDataChanged);
        QSignalSpy updated(&scenes, &Inventory::inventoryItemAttributeUpdated);

        // Four calls, one of which repeats S1 with K1.
        QVERIFY(scenes.AddChannel("S2", "K1"));
        QVERIFY(scenes.AddChannel("S1", "K1"));
        QVERIFY(scenes.AddChannel("S1", "K1"));
        QVERIFY(scenes.AddChannel("S1", "K2"));
        // The repeat emits nothing, so there are three additions and three persisted signals.
        QCOMPARE(added.count(), 3);
        QCOMPARE(added.at(0), QVariantList({"S2", "K1"}));
        QCOMPARE(persisted.count(), 3);
        // Membership changes use their own signals, not the attribute-updated signal.
        QCOMPARE(updated.count(), 0);
        // Readers answer in id order: K1 is in S1 and S2.
        QCOMPARE(scenes.FindScenes("K1"), QStringList({"S1", "S2"}));
        QCOMPARE(scenes.FindChannels("S1"), QStringList({"K1", "K2"}));
        QCOMPARE(scenes.FindChannels("S9"), QStringList());

        QVERIFY(scenes.RemoveChannel("S1", "K1"));
        // Removing a link that no longer exists answers true but emits no second signal.
        QVERIFY(scenes.RemoveChannel("S1", "K1"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0), QVariantList({"S1", "K1"}));
        QCOMPARE(persisted.count(), 4);
        // An unknown scene id is refused.
        QVERIFY(!scenes.AddChannel("S9", "K1"));

        // Membership is persisted with the scenes.
        SceneInventory restored;
        // Membership and indexes survive the dehydrate and rehydrate round trip.
        QVERIFY(restored.Rehydrate(scenes.Dehydrate()));
        QCOMPARE(restored.FindScenes("K1"), QStringList({"S2"}));
        QCOMPARE(restored.FindChannels("S1"), QStringList({"K2"}));
        QCOMPARE(restored.GetItemValue("S3", SceneInventory::Item::s_szIndex), QVariant(2u));
    }

    void GroupNumberIsTheIdReadAsANumber_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariant>("number");
        // "12" gives 12; "red" is not a number and gives 0.
        QTest::newRow("12") << "12" << QVariant(12u);
        QTest::newRow("red") << "red" << QVariant(0u);
        // "-5" is read as an unsigned 32-bit value: 4294967296 - 5 = 4294967291.
        QTest::newRow("-5") << "-5" << QVariant(4294967291u);
    }

    void GroupNumberIsTheIdReadAsANumber()
    {
        QFETCH(QString, id);
        QFETCH(QVariant, number);
        VRN::GroupInventory groups;
        QVERIFY(groups.AddNewItem(id, QVariantMap()));
        QCOMPARE(groups.GetItemValue(id, VRN::GroupInventory::Item::s_szNumber), number);
    }

    void NewItemsHoldTheirFamilysItems_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QVariantMap>("values");

        // Each expectation is a list of attribute type, value type code and default value; an
        // invalid default means no value is expected.
        const auto config = [](int iType, const QVariant& value = QVariant()) {
            return QVariantList{"config", iType, value};
        };
        const auto property = [](int iType, const QVariant& value = QVariant()) {
            return QVariantList{"property", iType, value};
        };
        // Item names are listed sorted, as QVariantMap keys come back, and include "id".
        QTest::newRow("channel") << "VRN::ChannelInventory"
                                 << QStringList({"frequency", "group", "id", "name", "rxChannelNumber", "rxFamily",
                                                 "rxId", "rxPanelVisible", "rxUuid", "scenes", "settingsLock",
                                                 "slotIndex", "txFamily", "txId", "txUuid", "uiTabIndex"})
                                 << QVariantMap{{"name", config(4, "")},
                                                {"rxId", config(4, "")},
                                                {"group", config(2, 0u)},
                                                {"slotIndex", config(3, 1.0)},
                                                {"frequency", config(3, 0.0)},
                                                {"settingsLock", config(5, true)},
                                                {"uiTabIndex", config(2, 0u)},
                                                {"rxPanelVisible", config(5, true)},
                                                {"rxUuid", QVariantList{"status", 4, QVariant()}}};
        QTest::newRow("group") << "VRN::GroupInventory" << QStringList({"color", "id", "name", "number"})
                               << QVariantMap{{"color", config(4)}, {"number", property(2, 7u)}};
        QTest::newRow("note") << "VRN::NoteInventory" << QStringList({"id", "lastUpdate", "pinned", "text"})
                              << QVariantMap{{"text", config(4, "")},
                                             {"pinned", config(5, false)},
                                             {"lastUpdate", property(6)}};
        QTest::newRow("sorter") << "VRN::SorterInventory"
                                << QStringList({"enabled", "id", "priority", "roleName", "sortOrder"})
                                << QVariantMap{{"roleName", config(4, "-")},
                                               {"sortOrder", config(2, 0u)},
                                               {"enabled", config(5, false)},
                                               {"priority", config(2, 0u)}};
        // A new transmitter item holds only its id.
        QTest::newRow("transmitter") << "VRN::TransmitterInventory" << QStringList({"id"}) << QVariantMap();
        QTest::newRow("receiver") << "VRN::ReceiverInventory"
                                  << QStringList({"channelCount", "deviceModel", "deviceUuid", "family", "id",
                                                  "inventoryId"})
                                  << QVariantMap{{"inventoryId", config(4)},
                                                 {"deviceModel", property(4)},
                                                 {"channelCount", property(2)}};
        QTest::newRow("frequency") << "VRN::FrequencyInventory" << QStringList({"frequency", "id"})
                                   << QVariantMap{{"frequency", config(3)}};
        QTest::newRow("scene") << "VRN::SceneInventory" << QStringList({"channels", "color", "id", "name", "sceneIndex"})
                               << QVariantMap{{"name", config(4)}, {"sceneIndex", property(2, 0u)}};
    }

    void NewItemsHoldTheirFamilysItems()
    {
        QFETCH(QString, className);
        QFETCH(QStringList, items);
        QFETCH(QVariantMap, values);
        // Every inventory can be made by its class name through the type registry.
        const QMetaType type = QMetaType::fromName(className.toLatin1());
        QVERIFY(type.isValid());
        // create() default-constructs the object, and the unique_ptr takes ownership of it.
        std::unique_ptr<Inventory> pInventory(static_cast<Inventory*>(type.create()));
        QVERIFY(pInventory);
        QCOMPARE(QString::fromLatin1(pInventory->metaObject()->className()), className);

        const auto pTree = pInventory->CreateItemAttributes("7");
        QCOMPARE(pTree->GetId(), QStringLiteral("7"));
        // The tree's map holds exactly the family's item names.
        QCOMPARE(pTree->GetMap().keys(), items);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
        {
            const QVariantList expected = it.value().toList();
            const QVariantMap subItems = pTree->GetSubItemMap(it.key());
            QCOMPARE(subItems.value("attributeType"), expected.at(0));
            // The value type is compared as int, so the numeric code matches whatever type the map
            // stores it in.
            QCOMPARE(subItems.value("valueType").toInt(), expected.at(1).toInt());
            QCOMPARE(subItems.value(s_sValue), expected.at(2));
        }
        // Building a tree does not add it to the inventory.
        QCOMPARE(pInventory->Size(), 0u);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(InventoryTest)
#include "tst_inventory.moc"
