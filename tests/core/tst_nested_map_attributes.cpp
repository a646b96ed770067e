/*
 * Exercises the attribute tree in which a NestedMapAttributeItem holds named leaves
 * (MapAttributeItem) and named lists (MapListAttributeItem) of further nested maps, each map
 * identified by its "id" property leaf. Trees are built either through the Add calls or from raw
 * QVariantMap dictionaries, and Convert gives back the raw form that Update merges into. A change
 * to a leaf travels upward as signals, each level adding its part of the path, until Attributes,
 * the root, reports it with the full path. MessageCapture counts the debug messages that refused
 * operations log.
 */
#include "core/Attributes.h"
#include "core/MapListAttributeItem.h"
#include "core/NestedMapAttributeItem.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::AttributeItem;
using VRN::Attributes;
using VRN::MapAttributeItem;
using VRN::MapListAttributeItem;
using VRN::NestedMapAttributeItem;
using Kind = VRN::MapAttributeItem::Item::AttributeType;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;
using VRN::Test::MessageCapture;

namespace
{

// One leaf in raw form: the attribute type as text, the value type as a number, and the value.
QVariantMap RawLeaf(const QString& sKind, int nValueType, const QVariant& value)
{
    return {{"attributeType", sKind}, {"valueType", nValueType}, {"value", value}};
}

// A raw nested map as Update and AddNestedMap accept it: a String property "id" and an
// UnsignedInteger status "batterySoc".
QVariantMap RawBay(const QString& sId, const QVariant& soc)
{
    return {{"id", RawLeaf(Kind::sProperty, AttributeItem::String, sId)},
            {"batterySoc", RawLeaf(Kind::sStatus, AttributeItem::UnsignedInteger, soc)}};
}

} // namespace

// Registering the callback type lets QTest::addColumn and QFETCH carry the change functions of the
// data-driven look-up test.
Q_DECLARE_METATYPE(std::function<void(VRN::Attributes&, VRN::MapListAttributeItem&)>)

class NestedMapAttributesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A map built without an id still gets an "id" property leaf with an empty value; one built
    // from an empty raw dictionary has no id leaf at all.
    void MapsAreIdentifiedByTheirIdProperty()
    {
        NestedMapAttributeItem unnamed;
        QCOMPARE(unnamed.GetId(), QString());
        QVERIFY(unnamed.GetMapItem(MapAttributeItem::Item::sId)->IsTypeProperty());

        NestedMapAttributeItem bay(QStringLiteral("2"));
        // SetId returns the id now in force and, as the count below shows, emits no update signal.
        QSignalSpy spy(&bay, &NestedMapAttributeItem::NestedMapAttributeItemUpdated);
        QCOMPARE(bay.SetId(QStringLiteral("3")), QStringLiteral("3"));
        QCOMPARE(bay.GetId(), QStringLiteral("3"));
        QCOMPARE(spy.count(), 0);

        const NestedMapAttributeItem anonymous(QVariantMap{});
        QVERIFY(!anonymous.Contains(MapAttributeItem::Item::sId));
        QCOMPARE(anonymous.GetId(), QString());
    }

    // Leaves and lists share one set of names, so a name taken by either kind refuses both; each
    // refusal logs one debug line naming the kind it tried to add.
    void NamesAreUniqueAcrossLeavesAndLists()
    {
        MessageCapture capture;
        NestedMapAttributeItem map(QStringLiteral("m"));
        QVERIFY(map.AddMapItem(QStringLiteral("mode"), Kind::sConfig, AttributeItem::UnsignedInteger));
        QVERIFY(!map.AddMapItem(QStringLiteral("mode"), Kind::sStatus, AttributeItem::String));
        QVERIFY(!map.AddMapList(QStringLiteral("mode")));
        QVERIFY(map.AddMapList(QStringLiteral("bays")));
        QVERIFY(!map.AddMapItem(QStringLiteral("bays"), Kind::sStatus, AttributeItem::String));
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"A map attribute item with the given identifier already exists", "mode"}),
                 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"A map list attribute item with the given identifier already exists", "mode"}),
                 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"A map attribute item with the given identifier already exists", "bays"}),
                 1);
        // The first leaf survives unchanged: still Config, not the refused Status.
        QVERIFY(map.GetMapItem(QStringLiteral("mode"))->IsTypeConfig());

        // A leaf getter does not hand out a list, a list getter not a leaf.
        QVERIFY(map.GetMapItem(QStringLiteral("bays")).isNull());
        QVERIFY(map.GetMapList(QStringLiteral("mode")).isNull());
        // GetAttributeItem answers for either kind, while GetSubItemMap looks only among leaves,
        // returns empty for a list name and logs that no leaf was found.
        QVERIFY(!map.GetAttributeItem(QStringLiteral("bays")).isNull());
        QVERIFY(map.GetSubItemMap(QStringLiteral("bays")).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"No map attribute item with the given identifier could be found", "bays"}),
                 1);
    }

    // Adding by id and adding a raw map treat a taken id differently, and look-up and removal both
    // act on the first map carrying the id.
    void ListsFindAddAndRemoveByFirstId()
    {
        MapListAttributeItem list(QStringLiteral("bays"));
        QVERIFY(list.AddNestedMap(QStringLiteral("3")));
        // The repeated id reports success but adds nothing, so the list still holds one map.
        QVERIFY(list.AddNestedMap(QStringLiteral("3")));
        QCOMPARE(list.GetIdsList(), QStringList({"3"}));

        // A raw map is appended even though "3" is taken; look-up still finds the earlier map,
        // which has no batterySoc.
        QVERIFY(list.AddNestedMap(RawBay(QStringLiteral("3"), 50)));
        QCOMPARE(list.GetIdsList(), QStringList({"3", "3"}));
        QVERIFY(!list.GetNestedMap(QStringLiteral("3"))->Contains(QStringLiteral("batterySoc")));
        // Removal takes the first "3", so the raw map becomes the one found.
        QVERIFY(list.RemoveNestedMap(QStringLiteral("3")));
        QVERIFY(list.GetNestedMap(QStringLiteral("3"))->Contains(QStringLiteral("batterySoc")));
        QVERIFY(!list.RemoveNestedMap(QStringLiteral("9")));
        QVERIFY(!list.AddNestedMap(MapListAttributeItem::NestedMapPtr_t()));

        // An element that is not a map becomes a map with no children.
        NestedMapAttributeItem holder;
        // The list element 5 is not a map, so it becomes an empty map without even an id leaf.
        QVERIFY(holder.AddMapList(QStringLiteral("odd"), QVariantList{5}));
        const auto maps = holder.GetMapList(QStringLiteral("odd"))->GetMapListIterator();
        QCOMPARE(maps.size(), 1);
        QCOMPARE(maps.first()->Convert().toMap(), QVariantMap());
    }

    // Convert yields one entry per child keyed by name, the id included as an ordinary leaf
    // dictionary, and each list as a QVariantList of converted maps.
    void RawDictionaryHasTheShapeOfTheTree()
    {
        NestedMapAttributeItem dock(QStringLiteral("D1"));
        dock.AddMapItem(QStringLiteral("bayCount"), Kind::sProperty, AttributeItem::UnsignedInteger, 2);
        dock.AddMapList(QStringLiteral("bays"));
        dock.GetMapList(QStringLiteral("bays"))->AddNestedMap(QStringLiteral("0"));

        const QVariantMap raw = dock.Convert().toMap();
        // QVariantMap keeps keys sorted, hence "bayCount", "bays", "id".
        QCOMPARE(raw.keys(), QStringList({"bayCount", "bays", "id"}));
        QCOMPARE(raw.value("id").toMap(),
                 QVariantMap({{"attributeType", "property"}, {"valueType", 4u}, {"value", "D1"}}));
        // The int 2 comes back as 2u because the leaf was declared UnsignedInteger.
        QCOMPARE(raw.value("bayCount").toMap().value("value"), QVariant(2u));
        const QVariantList bays = raw.value("bays").toList();
        QCOMPARE(bays.size(), 1);
        QCOMPARE(bays.first().toMap().value("id").toMap().value("value"), QVariant("0"));
    }

    // A non-clearing Update merges: list entries with a known id are updated, unknown ids
    // appended, nothing is removed, and no update signal is emitted.
    void MergeUpdatesAddsAndNeverRemoves()
    {
        NestedMapAttributeItem dock(QStringLiteral("D1"));
        dock.AddMapItem(QStringLiteral("limit"), Kind::sConfig, AttributeItem::UnsignedInteger, 5);
        dock.AddMapList(QStringLiteral("bays"));
        const auto pBays = dock.GetMapList(QStringLiteral("bays"));
        for (const char* szId : {"0", "1", "2"})
        {
            pBays->AddNestedMap(RawBay(QString::fromLatin1(szId), 10));
        }

        QSignalSpy spy(&dock, &NestedMapAttributeItem::NestedMapAttributeItemUpdated);
        // "limit" gets only sub-items, so its type stays as declared; the string "12" is converted
        // to the unsigned 12u, while valueStep and note are stored as given.
        dock.Update(QVariantMap{{"bays", QVariantList{RawBay("1", 80), RawBay("7", 5)}},
                                {"limit", QVariantMap{{"value", "12"}, {"valueStep", 5}, {"note", "kept"}}},
                                {"added", RawLeaf(Kind::sStatus, AttributeItem::Boolean, true)}},
                    false);

        QCOMPARE(pBays->GetIdsList(), QStringList({"0", "1", "2", "7"}));
        QCOMPARE(pBays->GetNestedMap("1")->GetMapItem("batterySoc")->GetValue(), QVariant(80));
        QCOMPARE(pBays->GetNestedMap("0")->GetMapItem("batterySoc")->GetValue(), QVariant(10));
        const auto pLimit = dock.GetMapItem(QStringLiteral("limit"));
        // Sub-items merge in name order, so "value" was converted before "valueStep" arrived.
        QCOMPARE(pLimit->GetValue(), QVariant(12u));
        QCOMPARE(pLimit->GetSubItemValue(QStringLiteral("valueStep")), QVariant(5));
        QCOMPARE(pLimit->GetSubItemValue(QStringLiteral("note")), QVariant("kept"));
        // "added" did not exist, so the full raw leaf creates it.
        QCOMPARE(dock.GetMapItem(QStringLiteral("added"))->GetValue(), QVariant(true));
        QCOMPARE(spy.count(), 0);
    }

    // Merging matches each raw map against the first map holding its id, including maps appended
    // earlier in the same merge.
    void MergeIntoALongListFindsMapsByTheirFirstId()
    {
        NestedMapAttributeItem dock(QStringLiteral("D1"));
        dock.AddMapList(QStringLiteral("bays"));
        const auto pBays = dock.GetMapList(QStringLiteral("bays"));
        QStringList ids;
        for (int i = 0; i < 40; ++i)
        {
            ids << QString::number(i);
            pBays->AddNestedMap(RawBay(ids.last(), 10));
        }
        // A second "5" at index 40, after bays 0 to 39.
        pBays->AddNestedMap(RawBay("5", 10));
        ids << "5";
        QVariantList raw;
        for (int i = 20; i < 60; ++i)
        {
            raw << RawBay(QString::number(i), 80);
        }
        // The raw "5" must update index 5, not index 40; the second "59" must update the map this
        // merge appends for the first "59" rather than append another.
        raw << RawBay("5", 70) << RawBay("59", 90);

        dock.Update(QVariantMap{{"bays", raw}}, false);

        for (int i = 40; i < 60; ++i)
        {
            // New ids 40 to 59 land at indexes 41 to 60, after the duplicate "5".
            ids << QString::number(i);
        }
        QCOMPARE(pBays->GetIdsList(), ids);
        // Reads batterySoc by position, so duplicate ids can be told apart.
        const auto soc = [&](int nIndex) {
            return pBays->GetMapListIterator().at(nIndex)->GetMapItem("batterySoc")->GetValue();
        };
        QCOMPARE(soc(5), QVariant(70));
        // Index 40 is the later "5", left at 10; index 19 was never in the raw list, index 20 was.
        QCOMPARE(soc(40), QVariant(10));
        QCOMPARE(soc(19), QVariant(10));
        QCOMPARE(soc(20), QVariant(80));
        // Index 60 holds "59": 80 from its first raw entry, then 90 from the second.
        QCOMPARE(soc(60), QVariant(90));
    }

    // Update skips a raw value that is neither a map nor a list, logging the key and its metatype
    // id.
    void MergeRejectsWhatIsNeitherMapNorList()
    {
        MessageCapture capture;
        NestedMapAttributeItem map(QStringLiteral("m"));
        map.Update(QVariantMap{{"rfChannel", 5}}, false);
        QVERIFY(!map.Contains(QStringLiteral("rfChannel")));
        QCOMPARE(
            capture.Logged(MessageCapture::Debug, {"The raw attribute dictionary contains an invalid QVariant type.",
                                                   "rfChannel", QString::number(QMetaType::Int)}),
            1);

        // A map without "attributeType" still creates the entry, but with no sub-items, and logs
        // the unknown type.
        map.Update(QVariantMap{{"rfChannel", QVariantMap{{"value", 5}}}}, false);
        QVERIFY(map.Contains(QStringLiteral("rfChannel")));
        QVERIFY(map.GetSubItemMap(QStringLiteral("rfChannel")).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Cannot create attribute item of unknown attribute type"}), 1);

        // A list in the raw form cannot replace a leaf, nor a leaf a list.
        map.AddMapList(QStringLiteral("bays"));
        // Neither entry changes kind: "rfChannel" stays a leaf and "bays" stays a list.
        map.Update(QVariantMap{{"rfChannel", QVariantList{}}, {"bays", RawLeaf(Kind::sStatus, 2, 1)}}, false);
        QVERIFY(map.GetMapList(QStringLiteral("rfChannel")).isNull());
        QVERIFY(!map.GetMapList(QStringLiteral("bays")).isNull());
    }

    // A clearing Update first drops every child, the id leaf too, then merges, so only "b" remains
    // and GetId is empty.
    void ClearingMergeDropsEverythingIncludingTheId()
    {
        NestedMapAttributeItem map(QStringLiteral("X"));
        map.AddMapItem(QStringLiteral("a"), Kind::sStatus, AttributeItem::String);
        map.Update(QVariantMap{{"b", RawLeaf(Kind::sStatus, AttributeItem::String, "x")}}, true);
        QCOMPARE(map.Convert().toMap().keys(), QStringList({"b"}));
        QCOMPARE(map.GetId(), QString());
    }

    // RemoveAllItems, unlike a clearing merge, keeps the id leaf.
    void RemoveAllItemsKeepsTheId()
    {
        NestedMapAttributeItem map(QStringLiteral("X"));
        for (const QString sName : {"a", "b", "c", "d"})
        {
            map.AddMapItem(sName, Kind::sStatus, AttributeItem::String, sName);
        }
        map.AddMapList(QStringLiteral("l"));
        // Four leaves, one list and the id make six keys.
        QCOMPARE(map.Convert().toMap().size(), 6);
        map.RemoveAllItems();
        QCOMPARE(map.Convert().toMap().keys(), QStringList({"id"}));
        QCOMPARE(map.GetId(), QStringLiteral("X"));
        QVERIFY(!map.RemoveItem(QStringLiteral("a")));
    }

    // Removing a child detaches it from the map and its signal stops reaching the map.
    void RemovedChildNoLongerRelays()
    {
        NestedMapAttributeItem map(QStringLiteral("m"));
        map.AddMapItem(QStringLiteral("a"), Kind::sStatus, AttributeItem::UnsignedInteger);
        const auto pItem = map.GetMapItem(QStringLiteral("a"));
        QSignalSpy spy(&map, &NestedMapAttributeItem::NestedMapAttributeItemUpdated);
        QVERIFY(map.RemoveItem(QStringLiteral("a")));
        QVERIFY(pItem->parent() == nullptr);
        pItem->SetValue(4);
        QCOMPARE(spy.count(), 0);
    }

    // AddStatus creates list "a" with map "x", inside it list "b" with map "y", and leaf "z"
    // there.
    void ChangeTwoListsDeepArrivesWithItsPath()
    {
        Attributes tree;
        tree.SetId(QStringLiteral("root"));
        const NestedItems_t path{{"a", "x"}, {"b", "y"}};
        QVERIFY(tree.AddStatus(path, QStringLiteral("z"), AttributeItem::SignedInteger));

        const auto pInner = tree.GetNestedMapAttributeItem(path);
        QSignalSpy innerSpy(pInner.data(), &NestedMapAttributeItem::NestedMapAttributeItemUpdated);
        const auto pOuterList = tree.GetMapList(QStringLiteral("a"));
        QSignalSpy listSpy(pOuterList.data(), &MapListAttributeItem::MapListAttributeItemUpdated);
        QSignalSpy treeSpy(&tree, &Attributes::AttributesUpdated);

        tree.GetMapAttributeItem(path, QStringLiteral("z"))->SetValue(-3);

        QCOMPARE(innerSpy.count(), 1);
        // The inner map reports its own id "y" with an empty path, since the change is in its own
        // leaf.
        QCOMPARE(innerSpy.at(0).at(0).toString(), QStringLiteral("y"));
        QVERIFY(innerSpy.at(0).at(1).value<NestedItems_t>().isEmpty());
        QCOMPARE(listSpy.count(), 1);
        // The outer list already reports the whole path from the root, not just its own part.
        QCOMPARE(listSpy.at(0).at(0).value<NestedItems_t>(), path);

        QCOMPARE(treeSpy.count(), 1);
        QCOMPARE(treeSpy.at(0).at(0).toString(), QStringLiteral("root"));
        // The root sends its id and one view per change: path, leaf name and the leaf's raw
        // dictionary.
        const auto views = treeSpy.at(0).at(1).value<AttributeItem::ItemViewList_t>();
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.first().nestedItems, path);
        QCOMPARE(views.first().sItem, QStringLiteral("z"));
        QCOMPARE(views.first().value.toMap().value("value"), QVariant(-3));
        QCOMPARE(views.first().value.toMap().value("attributeType"), QVariant("status"));
    }

    // Renaming a map inside a list emits no root signal, and afterwards the map is reached and
    // reported under the new id only.
    void NewIdOfAMapInAListIsUsedForLaterChanges()
    {
        Attributes tree;
        tree.AddStatus({{"bays", "1"}}, QStringLiteral("soc"), AttributeItem::UnsignedInteger);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        tree.GetNestedMapAttributeItem({{"bays", "1"}})->SetId(QStringLiteral("4"));
        QCOMPARE(spy.count(), 0);
        tree.SetValue({{"bays", "4"}}, QStringLiteral("soc"), 9);
        QCOMPARE(spy.count(), 1);
        const NestedItems_t expected{{"bays", "4"}};
        QCOMPARE(spy.at(0).at(1).value<AttributeItem::ItemViewList_t>().first().nestedItems, expected);
    }

    // Maps are found through a table of ids; every way a map's id can change keeps the look-up
    // right: the map answers to its new id only, and an earlier map of the same id still wins.
    void LookUpByIdFollowsEveryChangeOfAnId_data()
    {
        using Change_t = std::function<void(Attributes&, MapListAttributeItem&)>;
        // Each row gives a change, ids whose look-up must equal a search from the front, and ids
        // that must find nothing.
        QTest::addColumn<Change_t>("change");
        QTest::addColumn<QStringList>("foundIds");
        QTest::addColumn<QStringList>("missingIds");
        const NestedItems_t bay1{{"bays", "1"}};
        QTest::newRow("SetId") << Change_t([](Attributes&, MapListAttributeItem& list) {
            list.GetNestedMap("1")->SetId("7");
        }) << QStringList{"0", "7", "2"} << QStringList{"1"};
        QTest::newRow("value of the id item") << Change_t([bay1](Attributes& tree, MapListAttributeItem&) {
            tree.SetValue(bay1, MapAttributeItem::Item::sId, "7");
        }) << QStringList{"0", "7", "2"} << QStringList{"1"};
        QTest::newRow("sub-item of the id item") << Change_t([bay1](Attributes& tree, MapListAttributeItem&) {
            tree.SetSubItemValue(bay1, MapAttributeItem::Item::sId, MapAttributeItem::Item::SubItem::sValue, "7");
        }) << QStringList{"0", "7", "2"} << QStringList{"1"};
        QTest::newRow("merge of a raw map") << Change_t([](Attributes&, MapListAttributeItem& list) {
            list.GetNestedMap("1")->Update(RawBay("7", 5), false);
        }) << QStringList{"0", "7", "2"} << QStringList{"1"};
        QTest::newRow("clearing merge") << Change_t([](Attributes&, MapListAttributeItem& list) {
            list.GetNestedMap("1")->Update(RawBay("7", 5), true);
        }) << QStringList{"0", "7", "2"} << QStringList{"1"};
        // With the id leaf gone the map's id is empty, so "" is found at its position.
        QTest::newRow("id item removed") << Change_t([bay1](Attributes& tree, MapListAttributeItem&) {
            tree.RemoveItem(bay1, MapAttributeItem::Item::sId);
        }) << QStringList{"0", "", "2"} << QStringList{"1"};
        // "0" still resolves to the original first map, and "2" no longer exists.
        QTest::newRow("renamed to an earlier map's id") << Change_t([](Attributes&, MapListAttributeItem& list) {
            list.GetNestedMap("2")->SetId("0");
        }) << QStringList{"0", "1"} << QStringList{"2"};
        // The appended raw "1" becomes the map found once the earlier "1" is renamed to "5".
        QTest::newRow("earlier map renamed away") << Change_t([](Attributes&, MapListAttributeItem& list) {
            list.AddNestedMap(RawBay("1", 9));
            list.GetNestedMap("1")->SetId("5");
        }) << QStringList{"0", "5", "1", "2"} << QStringList{};
        // Removing the first "1" leaves the appended one to be found.
        QTest::newRow("first of two removed") << Change_t([](Attributes&, MapListAttributeItem& list) {
            list.AddNestedMap(RawBay("1", 9));
            list.RemoveNestedMap("1");
        }) << QStringList{"0", "1", "2"} << QStringList{};
    }

    void LookUpByIdFollowsEveryChangeOfAnId()
    {
        QFETCH(std::function<void(Attributes&, MapListAttributeItem&)>, change);
        QFETCH(QStringList, foundIds);
        QFETCH(QStringList, missingIds);
        // AddStatus creates list "bays" and maps "0", "1", "2", each with a "soc" leaf.
        Attributes tree;
        for (const QString& sId : QStringList{"0", "1", "2"})
        {
            tree.AddStatus({{"bays", sId}}, QStringLiteral("soc"), AttributeItem::UnsignedInteger);
        }
        // The list is taken before the change, so a change acting through the tree must still be
        // seen here.
        const MapListAttributeItem::Ptr_t pList = tree.GetMapList("bays");
        QVERIFY(!pList->GetNestedMap("1").isNull());
        change(tree, *pList);
        for (const QString& sId : foundIds)
        {
            // The table's answer is what a search from the front of the list gives.
            MapListAttributeItem::NestedMapPtr_t pFirst;
            for (const MapListAttributeItem::NestedMapPtr_t& pMap : pList->GetMapListIterator())
            {
                if (pMap->GetId() == sId)
                {
                    pFirst = pMap;
                    break;
                }
            }
            QVERIFY2(!pFirst.isNull(), qPrintable(sId));
            QCOMPARE(pList->GetNestedMap(sId), pFirst);
        }
        for (const QString& sId : missingIds)
        {
            QVERIFY2(pList->GetNestedMap(sId).isNull(), qPrintable(sId));
        }
        // GetIdsList keeps one entry per map, duplicates and empty ids included.
        QCOMPARE(pList->GetIdsList().size(), pList->GetMapListIterator().size());
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed for the signals and spies.
QTEST_GUILESS_MAIN(NestedMapAttributesTest)
#include "tst_nested_map_attributes.moc"
