/*
 * Tests the attribute tree's public API: adding items along paths of nested maps, queries that
 * fail quietly when a path does not resolve, Debug logging when a resolved map lacks an item,
 * single and batch setters and how many AttributesUpdated signals they emit, requests and their
 * time-outs, rebuilding a tree from its raw map, deep copies, per-tree request time-outs and the
 * ItemView_t helpers. Most cases start from BuildDock. The process-wide request time-out stays at
 * 150 ms between initTestCase and cleanupTestCase, so failed requests surface quickly.
 * MessageCapture records log output so that specific messages can be counted.
 */
#include "core/Attributes.h"
#include "core/DeviceAttributes.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::AttributeItem;
using VRN::Attributes;
using VRN::MapAttributeItem;
using SubItem = VRN::MapAttributeItem::Item::SubItem;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;
using ItemView_t = VRN::AttributeItem::ItemView_t;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;
using SubItemView_t = VRN::AttributeItem::SubItemView_t;
using VRN::Test::MessageCapture;

namespace
{

// Milliseconds; the no-more-signals checks wait three times this long.
constexpr uint32_t s_dwShortTimeout = 150;

// Bay 0 exists after BuildDock.
const NestedItems_t s_Bay0{{"bays", "0"}};
// Bay 9 never exists, giving a path that does not resolve.
const NestedItems_t s_Bay9{{"bays", "9"}};

// A dock-like tree: root items, a config with a request, and bays 0 and 1 with a nested list.
void BuildDock(Attributes& tree)
{
    tree.SetId(QStringLiteral("dock-1"));
    tree.AddProperty(QStringLiteral("name"), AttributeItem::String, QStringLiteral("Dock"));
    tree.AddConfig(QStringLiteral("linkId"), AttributeItem::UnsignedInteger, 3);
    tree.AddCommand(QStringLiteral("cmdReboot"));
    // Adds a sub-item 'major', value 2, beside the value of 'name'.
    tree.AddSubItem(QStringLiteral("name"), QStringLiteral("major"), AttributeItem::UnsignedInteger, 2);
    for (const char* szBay : {"0", "1"})
    {
        const NestedItems_t bay{{"bays", QString::fromLatin1(szBay)}};
        // The first add at a bay path creates the bay; each bay gets the same three items.
        tree.AddConfig(bay, QStringLiteral("mode"), AttributeItem::UnsignedInteger, 1);
        tree.AddStatus(bay, QStringLiteral("lastHeartbeat"), AttributeItem::DateTime,
                       QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        // Appending to the path puts cell c1 one level below each bay.
        tree.AddStatus(bay + NestedItems_t{{"cells", "c1"}}, QStringLiteral("temp"), AttributeItem::Real, -1.5);
    }
    // Caps bay 0's mode at 4, which later setters run into.
    tree.SetSubItemValue(s_Bay0, QStringLiteral("mode"), SubItem::sValueMax, 4);
}

} // namespace

class AttributesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        MapAttributeItem::SetRequestTimeout(s_dwShortTimeout);
    }

    void cleanupTestCase()
    {
        MapAttributeItem::SetRequestTimeout(MapAttributeItem::s_dwDefaultRequestTimeout);
    }

    void NewTreeHoldsOnlyAnEmptyId()
    {
        const Attributes tree;
        // A default tree already holds an 'id' property of String type with an empty value.
        QCOMPARE(tree.GetMap().keys(), QStringList({"id"}));
        QCOMPARE(tree.GetId(), QString());
        QVERIFY(tree.IsProperty(MapAttributeItem::Item::sId));
        QCOMPARE(tree.GetValueType(MapAttributeItem::Item::sId), uint32_t(AttributeItem::String));
    }

    void PathAdditionCreatesThePathOnce()
    {
        Attributes tree;
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        // Adding at a missing path creates bay 0 and then the config, and emits no
        // AttributesUpdated.
        QVERIFY(tree.AddConfig(s_Bay0, QStringLiteral("mode"), AttributeItem::UnsignedInteger));
        QVERIFY(tree.Contains(s_Bay0));
        QCOMPARE(tree.GetIdsList(QStringLiteral("bays")), QStringList({"0"}));
        QCOMPARE(tree.GetNestedMapAttributeItem(s_Bay0)->GetId(), QStringLiteral("0"));
        QVERIFY(tree.IsConfig(s_Bay0, QStringLiteral("mode")));

        MessageCapture capture;
        // A duplicate at a path returns false without logging, unlike the root duplicate below,
        // which logs once at Debug.
        QVERIFY(!tree.AddConfig(s_Bay0, QStringLiteral("mode"), AttributeItem::UnsignedInteger, 4));
        // The first add gave no initial value, so it is still null; the 4 of the refused add was
        // not applied.
        QVERIFY(tree.GetValue(s_Bay0, QStringLiteral("mode")).isNull());
        QCOMPARE(tree.GetIdsList(QStringLiteral("bays")), QStringList({"0"}));
        QCOMPARE(capture.Messages().size(), 0);

        QVERIFY(tree.AddProperty(QStringLiteral("name"), AttributeItem::String));
        QVERIFY(!tree.AddProperty(QStringLiteral("name"), AttributeItem::String));
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"A map attribute item with the given identifier already exists", "name"}),
                 1);
        // No addition emitted AttributesUpdated.
        QCOMPARE(spy.count(), 0);
    }

    void PathThroughALeafCannotBeCreated()
    {
        Attributes tree;
        // 'bays' is a leaf here, so it cannot hold bay maps.
        tree.AddStatus(QStringLiteral("bays"), AttributeItem::UnsignedInteger);
        QVERIFY(!tree.AddConfig(s_Bay0, QStringLiteral("mode"), AttributeItem::UnsignedInteger));
        // Both lookups return null: one runs into the leaf, the other has an empty path.
        QVERIFY(tree.GetNestedMapAttributeItem(s_Bay0, true).isNull());
        QVERIFY(tree.GetNestedMapAttributeItem({}, true).isNull());
        QVERIFY(tree.IsStatus(QStringLiteral("bays")));
    }

    void UnresolvedPathsAreSilentAndTouchNothing()
    {
        Attributes tree;
        BuildDock(tree);
        // A root 'mode' that must not be picked up when the bay 9 path fails.
        tree.AddStatus(QStringLiteral("mode"), AttributeItem::UnsignedInteger, 8);
        const QVariantMap before = tree.GetMap();
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        // Each call below goes through the missing bay 9 or an unknown map list, and must return
        // null, empty, 0 or false without logging, emitting or changing the map.
        MessageCapture capture;

        QVERIFY(tree.GetValue(s_Bay9, QStringLiteral("mode")).isNull());
        QVERIFY(tree.GetRequestedValue(s_Bay9, QStringLiteral("mode")).isNull());
        QVERIFY(tree.GetSubItemValue(s_Bay9, QStringLiteral("mode"), SubItem::sValue).isNull());
        QVERIFY(tree.GetSubItemMap(s_Bay9, QStringLiteral("mode")).isEmpty());
        QCOMPARE(tree.GetValueType(s_Bay9, QStringLiteral("mode")), 0u);
        QVERIFY(!tree.IsConfig(s_Bay9, QStringLiteral("mode")));
        QVERIFY(!tree.Contains(s_Bay9));
        QVERIFY(!tree.Contains(s_Bay9, QStringLiteral("mode")));
        QVERIFY(tree.GetIdsList(s_Bay9, QStringLiteral("cells")).isEmpty());
        QVERIFY(tree.GetIdsList(NestedItems_t{{"nothing", "0"}}, QStringLiteral("bays")).isEmpty());
        QVERIFY(!tree.RemoveItem(s_Bay9, QStringLiteral("mode")));
        QVERIFY(tree.SetValue(s_Bay9, QStringLiteral("mode"), 2).isNull());
        QVERIFY(tree.SetRequestedValue(s_Bay9, QStringLiteral("mode"), 2).isNull());
        QVERIFY(tree.SetSubItemValue(s_Bay9, QStringLiteral("mode"), SubItem::sValue, 2).isNull());
        QVERIFY(!tree.AddSubItem(s_Bay9, QStringLiteral("mode"), QStringLiteral("x"), AttributeItem::Variant));

        QCOMPARE(capture.Messages().size(), 0);
        QCOMPARE(tree.GetMap(), before);
        QCOMPARE(spy.count(), 0);
        // An empty path with no item name is not contained.
        QVERIFY(!tree.Contains(NestedItems_t()));
    }

    void MissingItemsAtAResolvedPathAreLogged()
    {
        Attributes tree;
        BuildDock(tree);
        MessageCapture capture;
        // Once the path resolves, a missing item is logged at Debug for getter and setter alike,
        // giving two messages.
        QVERIFY(tree.GetValue(s_Bay0, QStringLiteral("absent")).isNull());
        QVERIFY(tree.SetValue(QStringLiteral("absent"), 1).isNull());
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"No map attribute item with the given identifier could be found", "absent"}),
                 2);
        // Unknown sub-items of an existing item read and write as null.
        QVERIFY(tree.GetSubItemValue(QStringLiteral("name"), QStringLiteral("absent")).isNull());
        QVERIFY(tree.SetSubItemValue(QStringLiteral("name"), QStringLiteral("absent"), 1).isNull());
    }

    void KindQueries()
    {
        Attributes tree;
        BuildDock(tree);
        tree.AddConfig(QStringLiteral("label"), AttributeItem::String);
        QVERIFY(!tree.IsCommand(QStringLiteral("label")));
        QVERIFY(tree.IsCommand(QStringLiteral("cmdReboot")));
        // A command holds no value and reports the Variant type.
        QVERIFY(tree.GetValue(QStringLiteral("cmdReboot")).isNull());
        QCOMPARE(tree.GetValueType(QStringLiteral("cmdReboot")), uint32_t(AttributeItem::Variant));
        QVERIFY(tree.IsProperty(QStringLiteral("name")));
        QVERIFY(tree.IsStatus(s_Bay0, QStringLiteral("lastHeartbeat")));
        // 'bays' holds nested maps, so it is contained but is not a status.
        QVERIFY(!tree.IsStatus(QStringLiteral("bays")));
        QVERIFY(tree.Contains(QStringLiteral("bays")));
        QVERIFY(tree.Contains(s_Bay0, QStringLiteral("cells")));
        QCOMPARE(tree.GetIdsList(s_Bay0, QStringLiteral("cells")), QStringList({"c1"}));
    }

    void RemovalAddressesOnlyItsPath()
    {
        Attributes tree;
        BuildDock(tree);
        tree.AddStatus(QStringLiteral("mode"), AttributeItem::UnsignedInteger);
        // Removing at bay 0 leaves the root 'mode' and bay 1's 'mode' in place.
        QVERIFY(tree.RemoveItem(s_Bay0, QStringLiteral("mode")));
        QVERIFY(!tree.Contains(s_Bay0, QStringLiteral("mode")));
        QVERIFY(tree.Contains(QStringLiteral("mode")));
        QVERIFY(tree.Contains(NestedItems_t{{"bays", "1"}}, QStringLiteral("mode")));
        QVERIFY(tree.RemoveItem(QStringLiteral("mode")));
        // A second removal finds nothing and returns false.
        QVERIFY(!tree.RemoveItem(QStringLiteral("mode")));

        // RemoveAllItems keeps the id item and its value.
        tree.RemoveAllItems();
        QCOMPARE(tree.GetMap().keys(), QStringList({"id"}));
        QCOMPARE(tree.GetId(), QStringLiteral("dock-1"));
    }

    void SingleChangesEmitOneSignalEach()
    {
        Attributes tree;
        BuildDock(tree);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);

        // The answer is the stored value after conversion, unsigned 7.
        QCOMPARE(tree.SetValue(QStringLiteral("linkId"), 7), QVariant(7u));
        QCOMPARE(spy.count(), 1);
        // "7" converts to the same unsigned 7, so nothing changes and nothing is emitted.
        QCOMPARE(tree.SetValue(QStringLiteral("linkId"), "7"), QVariant(7u));
        QCOMPARE(spy.count(), 1);

        bool bChanged = false;
        // The trailing false suppresses the signal while bChanged still reports the change.
        tree.SetValue(s_Bay0, QStringLiteral("mode"), 3, bChanged, false);
        QVERIFY(bChanged);
        QCOMPARE(spy.count(), 1);
        // 9 is above the sValueMax of 4 set in BuildDock, so 4 is stored, and this time the change
        // is signalled.
        tree.SetValue(s_Bay0, QStringLiteral("mode"), 9, bChanged);
        QCOMPARE(tree.GetValue(s_Bay0, QStringLiteral("mode")), QVariant(4));
        QCOMPARE(spy.count(), 2);

        // None of the next five calls emits: a sub-item write, an add, a removal, a new id and an
        // Update with false.
        tree.SetSubItemValue(QStringLiteral("linkId"), SubItem::sValueMax, 100);
        tree.AddStatus(QStringLiteral("extra"), AttributeItem::String);
        tree.RemoveItem(QStringLiteral("extra"));
        tree.SetId(QStringLiteral("dock-2"));
        // Update merges a raw map of item name to sub-item map; 'value' 8 is stored as unsigned.
        tree.Update(QVariantMap{{"linkId", QVariantMap{{"value", 8}}}}, false);
        QCOMPARE(tree.GetValue(QStringLiteral("linkId")), QVariant(8u));
        QCOMPARE(spy.count(), 2);

        // The signal carries the id current at the time of the change.
        tree.SetValue(QStringLiteral("linkId"), 9);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("dock-2"));
    }

    void RequestsThroughTheTree()
    {
        Attributes tree;
        BuildDock(tree);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);

        // A request answers with the requested value and emits once.
        QCOMPARE(tree.SetRequestedValue(QStringLiteral("linkId"), 5), QVariant(5u));
        QCOMPARE(spy.count(), 1);
        // Refused while pending: answers the pending request.
        QCOMPARE(tree.SetRequestedValue(QStringLiteral("linkId"), 6), QVariant(5u));
        QCOMPARE(spy.count(), 1);

        // With no answer within 150 ms the request fails and emits again with sFailedRequestValue
        // 5; GetRequestedValue then returns the current value, 3.
        QVERIFY(spy.wait());
        QCOMPARE(spy.count(), 2);
        const auto views = spy.at(1).at(1).value<ItemViewList_t>();
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.first().value.toMap().value(SubItem::sFailedRequestValue), QVariant(5u));
        QCOMPARE(tree.GetRequestedValue(QStringLiteral("linkId")), QVariant(3u));

        // Equal to the value: dropped, answers the value.
        QCOMPARE(tree.SetRequestedValue(QStringLiteral("linkId"), 3), QVariant(3u));
        // No request was stored, so sRequestedValue reads null.
        QVERIFY(tree.GetSubItemValue(QStringLiteral("linkId"), SubItem::sRequestedValue).isNull());
        // A request on a missing item answers null.
        QVERIFY(tree.SetRequestedValue(QStringLiteral("absent"), 3).isNull());
    }

    void BatchSetterEmitsOnceWithTheChangedItems()
    {
        Attributes tree;
        BuildDock(tree);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);

        const ItemViewList_t views{ItemView_t(QStringLiteral("linkId"), 3),
                                   ItemView_t(QStringLiteral("absent"), 1),
                                   ItemView_t(s_Bay0, QStringLiteral("mode"), 2),
                                   ItemView_t(s_Bay9, QStringLiteral("mode"), 2)};
        // Only bay 0's mode changes: linkId already holds 3, and 'absent' and bay 9 do not
        // resolve.
        const ItemViewList_t changed = tree.SetValues(views);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().nestedItems, s_Bay0);
        QCOMPARE(changed.first().sItem, QStringLiteral("mode"));
        // A returned view's value is the item's sub-item map, read here at "value".
        QCOMPARE(changed.first().value.toMap().value("value"), QVariant(2u));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("dock-1"));
        // The one signal carries the tree id and the same list SetValues returns.
        QCOMPARE(spy.at(0).at(1).value<ItemViewList_t>(), changed);

        // Repeating the batch changes nothing, returns an empty list and emits nothing.
        QVERIFY(tree.SetValues(views).isEmpty());
        QCOMPARE(spy.count(), 1);

        // The same item twice is listed twice; without emit nothing is signalled.
        const ItemViewList_t twice = tree.SetValues(
            {ItemView_t(QStringLiteral("linkId"), 10), ItemView_t(QStringLiteral("linkId"), 11)}, false);
        // Each entry keeps the value of its own step, 10 then 11.
        QCOMPARE(twice.size(), 2);
        QCOMPARE(twice.at(0).value.toMap().value("value"), QVariant(10u));
        QCOMPARE(twice.at(1).value.toMap().value("value"), QVariant(11u));
        QCOMPARE(spy.count(), 1);
    }

    // A batch that moves from map to map, back again and past a path that does not resolve sets
    // every item in its own map.
    void BatchMovingBetweenMapsSetsEachItemInItsOwnMap()
    {
        Attributes tree;
        BuildDock(tree);
        const NestedItems_t bay1{{"bays", "1"}};
        const NestedItems_t cells0 = s_Bay0 + NestedItems_t{{"cells", "c1"}};
        const QDateTime heartbeat(QDate(2025, 1, 2), QTime(3, 4, 5));
        const ItemViewList_t changed = tree.SetValues({ItemView_t(s_Bay0, QStringLiteral("mode"), 2),
                                                       ItemView_t(bay1, QStringLiteral("mode"), 3),
                                                       ItemView_t(s_Bay9, QStringLiteral("mode"), 4),
                                                       ItemView_t(cells0, QStringLiteral("temp"), 20.5),
                                                       ItemView_t(QStringLiteral("linkId"), 7),
                                                       ItemView_t(s_Bay0, QStringLiteral("lastHeartbeat"), heartbeat)},
                                                      false);
        // Five of six views resolve; bay 9 is skipped without stopping the rest.
        QCOMPARE(changed.size(), 5);
        QCOMPARE(tree.GetValue(s_Bay0, QStringLiteral("mode")), QVariant(2u));
        QCOMPARE(tree.GetValue(bay1, QStringLiteral("mode")), QVariant(3u));
        QVERIFY(tree.GetValue(s_Bay9, QStringLiteral("mode")).isNull());
        QCOMPARE(tree.GetValue(cells0, QStringLiteral("temp")).toDouble(), 20.5);
        QCOMPARE(tree.GetValue(QStringLiteral("linkId")), QVariant(7u));
        QCOMPARE(tree.GetValue(s_Bay0, QStringLiteral("lastHeartbeat")).toDateTime(), heartbeat);
        // Bay 1's heartbeat keeps its BuildDock value, so the final bay 0 view was set in bay 0
        // and not in the map used just before it.
        QCOMPARE(tree.GetValue(bay1, QStringLiteral("lastHeartbeat")).toDateTime(),
                 QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    }

    void BatchSetterCompletesRequests()
    {
        Attributes tree;
        BuildDock(tree);
        tree.SetRequestedValue(QStringLiteral("linkId"), 5);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        // Setting the requested value completes the request: the pending value is cleared and
        // exactly one signal is emitted.
        tree.SetValues({ItemView_t(QStringLiteral("linkId"), 5)});
        QVERIFY(tree.GetSubItemValue(QStringLiteral("linkId"), SubItem::sRequestedValue).isNull());
        QCOMPARE(spy.count(), 1);
        // Three time-out periods pass without a signal, so no time-out fired for the completed
        // request.
        QVERIFY(!spy.wait(3 * s_dwShortTimeout));
    }

    void SubItemBatch()
    {
        Attributes tree;
        BuildDock(tree);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        const QList<SubItemView_t> views{SubItemView_t(QStringLiteral("linkId"), SubItem::sValueMax, 10),
                                         SubItemView_t(s_Bay0, QStringLiteral("mode"), SubItem::sValueMax, 4),
                                         SubItemView_t(QStringLiteral("linkId"), QStringLiteral("absent"), 1)};
        // Only linkId's max changes: bay 0's max is already 4, and the unknown sub-item name
        // 'absent' is not added.
        const ItemViewList_t changed = tree.SetSubItemValues(views);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().value.toMap().value(SubItem::sValueMax), QVariant(10));
        QCOMPARE(spy.count(), 1);
        // The same batch again returns empty; with false, a real change to 11 is returned but not
        // signalled.
        QVERIFY(tree.SetSubItemValues(views, false).isEmpty());
        QCOMPARE(tree.SetSubItemValues({SubItemView_t(QStringLiteral("linkId"), SubItem::sValueMax, 11)}, false).size(),
                 1);
        QCOMPARE(spy.count(), 1);
    }

    void RequestBatchEmitsOnceAndEveryRequestTimesOut()
    {
        Attributes tree;
        BuildDock(tree);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        const ItemViewList_t changed = tree.SetRequestedValues(
            {ItemView_t(QStringLiteral("linkId"), 6), ItemView_t(s_Bay0, QStringLiteral("mode"), 2),
             ItemView_t(QStringLiteral("name"), QStringLiteral("x"))});
        // 'name' is a property and takes no request, so two items change and one signal lists
        // both.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<ItemViewList_t>().size(), 2);

        // Both requests fail: one signal per failed item.
        QTRY_COMPARE(spy.count(), 3);
        QCOMPARE(tree.GetSubItemValue(QStringLiteral("linkId"), SubItem::sFailedRequestValue), QVariant(6u));
        QCOMPARE(tree.GetSubItemValue(s_Bay0, QStringLiteral("mode"), SubItem::sFailedRequestValue), QVariant(2u));
        // No further signal arrives, so each request failed exactly once.
        QVERIFY(!spy.wait(3 * s_dwShortTimeout));
    }

    void ConvertRebuildConvertRoundTrips()
    {
        Attributes tree;
        BuildDock(tree);
        tree.SetValue(QStringLiteral("linkId"), 4);
        // A Variant status holding a string list must also survive the round trip.
        tree.AddStatus(QStringLiteral("updateMessages"), AttributeItem::Variant, QStringList{"a", "b"});
        const QVariantMap raw = tree.GetMap();

        // Rebuilding from the raw map restores the id, bay and cell lists, values and sub-items,
        // and the map compares equal.
        const Attributes rebuilt(raw);
        QCOMPARE(rebuilt.GetMap(), raw);
        QCOMPARE(rebuilt.GetId(), QStringLiteral("dock-1"));
        QCOMPARE(rebuilt.GetIdsList(QStringLiteral("bays")), QStringList({"0", "1"}));
        QCOMPARE(rebuilt.GetValue(NestedItems_t{{"bays", "1"}, {"cells", "c1"}}, QStringLiteral("temp")),
                 QVariant(-1.5));
        QCOMPARE(rebuilt.GetSubItemValue(QStringLiteral("name"), QStringLiteral("major")), QVariant(2u));

        // Merging the raw form into the tree it came from changes nothing.
        Attributes merged(raw);
        merged.Update(raw, false);
        QCOMPARE(merged.GetMap(), raw);

        // Without an "id" entry the rebuilt tree has no id item.
        QVariantMap anonymous = raw;
        anonymous.remove(MapAttributeItem::Item::sId);
        const Attributes noId(anonymous);
        QVERIFY(!noId.Contains(MapAttributeItem::Item::sId));
        QCOMPARE(noId.GetId(), QString());
    }

    void CopyIsDeepAndItsPendingRequestTimesOut()
    {
        Attributes source;
        BuildDock(source);
        // The source's request starts under the default time-out and stays pending through this
        // test, while the copy, made after the short time-out is back, fails within the wait.
        MapAttributeItem::SetRequestTimeout(MapAttributeItem::s_dwDefaultRequestTimeout);
        source.SetRequestedValue(QStringLiteral("linkId"), 5);
        MapAttributeItem::SetRequestTimeout(s_dwShortTimeout);

        Attributes copy(source);
        QCOMPARE(copy.GetMap(), source.GetMap());
        QCOMPARE(copy.GetId(), source.GetId());
        // Distinct item pointers show the copy does not share items with the source.
        QVERIFY(copy.GetMapAttributeItem({}, QStringLiteral("linkId")) !=
                source.GetMapAttributeItem({}, QStringLiteral("linkId")));

        QSignalSpy copySpy(&copy, &Attributes::AttributesUpdated);
        QSignalSpy sourceSpy(&source, &Attributes::AttributesUpdated);
        // Changing the copy leaves the source's value and signals untouched.
        copy.SetValue(s_Bay0, QStringLiteral("mode"), 0);
        QCOMPARE(source.GetValue(s_Bay0, QStringLiteral("mode")), QVariant(1u));
        QCOMPARE(sourceSpy.count(), 0);

        // The copy's request fails on its own timer while the source's is still waiting.
        QVERIFY(copySpy.wait());
        QCOMPARE(copy.GetSubItemValue(QStringLiteral("linkId"), SubItem::sFailedRequestValue), QVariant(5u));
        QVERIFY(copy.GetSubItemValue(QStringLiteral("linkId"), SubItem::sRequestedValue).isNull());
        QCOMPARE(source.GetSubItemValue(QStringLiteral("linkId"), SubItem::sRequestedValue), QVariant(5u));
    }

    // Devices of one controller can take short time-outs while the rest of the process keeps the
    // default, items inside the tree's maps included.
    void RequestsTimeOutAfterTheirOwnTreesTimeOut()
    {
        MapAttributeItem::SetRequestTimeout(MapAttributeItem::s_dwDefaultRequestTimeout);
        Attributes quick;
        BuildDock(quick);
        // Only this tree's items, nested bays included, use 150 ms; everything else keeps the
        // process default.
        quick.SetRequestTimeout(s_dwShortTimeout);
        Attributes usual;
        BuildDock(usual);
        // A tree that never set its own time-out reports 0, and its requests below keep the
        // process default.
        QCOMPARE(usual.GetRequestTimeout(), 0u);

        for (Attributes* pTree : {&quick, &usual})
        {
            pTree->SetRequestedValue(QStringLiteral("linkId"), 5);
            pTree->SetRequestedValue(s_Bay0, QStringLiteral("mode"), 2);
        }
        QTRY_COMPARE(quick.GetSubItemValue(QStringLiteral("linkId"), SubItem::sFailedRequestValue), QVariant(5u));
        QTRY_COMPARE(quick.GetSubItemValue(s_Bay0, QStringLiteral("mode"), SubItem::sFailedRequestValue), QVariant(2u));
        // By the time the quick tree's requests failed, the usual tree's are still pending.
        QCOMPARE(usual.GetSubItemValue(QStringLiteral("linkId"), SubItem::sRequestedValue), QVariant(5u));
        QCOMPARE(usual.GetSubItemValue(s_Bay0, QStringLiteral("mode"), SubItem::sRequestedValue), QVariant(2u));
        // Puts back the short time-out the remaining cases expect.
        MapAttributeItem::SetRequestTimeout(s_dwShortTimeout);
    }

    void MergedPendingRequestTimesOut()
    {
        Attributes tree;
        BuildDock(tree);
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        // A requestedValue merged through Update emits nothing but still starts the request's
        // time-out, which later fails with 9.
        tree.Update(QVariantMap{{"linkId", QVariantMap{{"requestedValue", 9}}}}, false);
        QCOMPARE(tree.GetRequestedValue(QStringLiteral("linkId")), QVariant(9u));
        QCOMPARE(spy.count(), 0);
        QVERIFY(spy.wait());
        QCOMPARE(tree.GetSubItemValue(QStringLiteral("linkId"), SubItem::sFailedRequestValue), QVariant(9u));
    }

    void ViewHelpersIgnoreThePath()
    {
        const ItemViewList_t views{ItemView_t(QStringLiteral("rfChannel"), 1),
                                   ItemView_t(NestedItems_t{{"bays", "1"}}, QStringLiteral("rfChannel"), 2)};
        QVERIFY(ItemView_t::Contains(views, QStringLiteral("rfChannel")));
        // Name matching is case-sensitive.
        QVERIFY(!ItemView_t::Contains(views, QStringLiteral("rfchannel")));
        QVERIFY(!ItemView_t::Contains({}, QStringLiteral("rfChannel")));
        QCOMPARE(ItemView_t::GetValue(views, QStringLiteral("rfChannel")), QVariant(1));
        // The first view with the name wins, whatever its path.
        QCOMPARE(ItemView_t::GetValue({views.at(1), views.at(0)}, QStringLiteral("rfChannel")), QVariant(2));
        // The third argument is returned when no view matches.
        QCOMPARE(ItemView_t::GetValue({}, QStringLiteral("rfChannel"), 7), QVariant(7));
        QVERIFY(views.at(0).nestedItems.isEmpty());
    }

    void ViewUpdatesFromAThreeElementList()
    {
        ItemView_t view(s_Bay0, QStringLiteral("mode"), 1);
        MessageCapture capture;
        // Lists of 2 or 4 elements are refused with a Warning and leave the view unchanged.
        QVERIFY(!ItemView_t::UpdateFromList(view, {1, 2}));
        QVERIFY(!ItemView_t::UpdateFromList(view, {1, 2, 3, 4}));
        QCOMPARE(view, ItemView_t(s_Bay0, QStringLiteral("mode"), 1));
        QCOMPARE(
            capture.Logged(MessageCapture::Warning, {"Failed to update ItemView_t from list", "invalid list size"}), 2);

        // Element 0 is ignored, element 1 becomes the item name and element 2 the value, while the
        // path is kept.
        QVERIFY(ItemView_t::UpdateFromList(view, {QStringLiteral("ignored"), QStringLiteral("rfPower"), 5}));
        QCOMPARE(view, ItemView_t(s_Bay0, QStringLiteral("rfPower"), 5));
    }

    void DeviceTreeSignalsItsStatusChange()
    {
        VRN::DeviceAttributes tree(QStringLiteral("zarnGateway"));
        tree.SetId(QStringLiteral("GW-7"));
        QSignalSpy spy(&tree, &Attributes::AttributesUpdated);
        // DeviceAttributes brings its own items, such as sIsUpdating, which signal like any other
        // item.
        tree.SetValue(VRN::DeviceAttributes::Item::sIsUpdating, true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("GW-7"));
        const auto views = spy.at(0).at(1).value<ItemViewList_t>();
        QCOMPARE(views.size(), 1);
        QVERIFY(views.first().nestedItems.isEmpty());
        QCOMPARE(views.first().sItem, QStringLiteral("isUpdating"));
        // The view's sub-item map also names the item's kind, here "status".
        QCOMPARE(views.first().value.toMap().value("value"), QVariant(true));
        QCOMPARE(views.first().value.toMap().value("attributeType"), QVariant("status"));
    }
};

QTEST_GUILESS_MAIN(AttributesTest)
#include "tst_attributes.moc"
