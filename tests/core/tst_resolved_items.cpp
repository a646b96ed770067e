/*
 * Checks ResolvedItems, which writes values and sub-item values into one nested level of an
 * Attributes tree, matching each position in a list to an item name fixed at construction. Each
 * test builds a fresh tree from Tree() and wraps it with the path s_Bay and a name list. It then
 * compares the outcome with the tree's own by-name setters and getters. The data-driven cases
 * change the tree between construction and writing, to show that writes follow the tree's current
 * shape and that a repeated value is reported again only after the item changed some other way.
 */
#include "core/ResolvedItems.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::AttributeItem;
using VRN::Attributes;
using VRN::ResolvedItems;
using ItemViewList_t = AttributeItem::ItemViewList_t;
using NestedItems_t = AttributeItem::NestedItems_t;
using SubItem = VRN::MapAttributeItem::Item::SubItem;

namespace
{

// Path to the one nested level every test writes into: the map "bays", entry with id "1".
const NestedItems_t s_Bay{{"bays", "1"}};

// A bay with a status, a limited config item and a text.
QSharedPointer<Attributes> Tree()
{
    auto pTree = QSharedPointer<Attributes>::create();
    pTree->SetId(QStringLiteral("dock"));
    pTree->AddStatus(s_Bay, QStringLiteral("soc"), AttributeItem::UnsignedInteger);
    pTree->AddConfig(s_Bay, QStringLiteral("mode"), AttributeItem::UnsignedInteger);
    // mode gets a maximum of 3, so writing 7 stores 3 unless a test widens the limit; soc and name
    // have no limit.
    pTree->SetSubItemValue(s_Bay, QStringLiteral("mode"), SubItem::sValueMax, 3);
    pTree->AddProperty(s_Bay, QStringLiteral("name"), AttributeItem::String);
    return pTree;
}

// Position order for the value lists: index 0 is soc, 1 is mode, 2 is name.
const QStringList s_Names{"soc", "mode", "name"};

} // namespace

// Lets the std::function change callbacks serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(std::function<void(VRN::Attributes&)>)

class ResolvedItemsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Writing by position gives what the tree's batch setter gives for the same values, and
    // emits nothing.
    void WritesAsTheTreesBatchSetterDoes_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::newRow("all change") << QVariantList{80, 7, "Bay"};
        // "42" is a string for an unsigned item and 9 exceeds mode's maximum of 3; whatever
        // conversion and clamping the by-name setter applies must also happen by position.
        QTest::newRow("converted and limited") << QVariantList{"42", 9u, 5};
        // Null values over the seeded 1, 1 and "x" test clearing.
        QTest::newRow("cleared") << QVariantList{QVariant(), QVariant(), QVariant()};
    }

    void WritesAsTheTreesBatchSetterDoes()
    {
        QFETCH(QVariantList, values);
        const QSharedPointer<Attributes> pByName = Tree();
        const QSharedPointer<Attributes> pByPosition = Tree();
        // Both trees are seeded with the same non-null values first, so the cleared row is a real
        // change on both sides.
        pByName->SetValues({{s_Bay, "soc", 1}, {s_Bay, "mode", 1}, {s_Bay, "name", "x"}}, false);
        pByPosition->SetValues({{s_Bay, "soc", 1}, {s_Bay, "mode", 1}, {s_Bay, "name", "x"}}, false);
        ItemViewList_t views;
        ResolvedItems::Values_t byPosition;
        for (qsizetype i = 0; i < s_Names.size(); ++i)
        {
            // Views and positional list come from the same index i, pairing value i with
            // s_Names[i].
            views.append({s_Bay, s_Names.at(i), values.at(i)});
            byPosition.append(values.at(i));
        }
        ResolvedItems items(pByPosition, s_Bay, s_Names);
        // The spy is attached after seeding, so it counts only signals from the positional write;
        // the count is checked right after the call, without running the event loop.
        QSignalSpy spy(pByPosition.data(), &Attributes::AttributesUpdated);
        // Both the returned change list and the final map must equal those of the by-name batch
        // setter.
        QCOMPARE(items.SetValues(byPosition), pByName->SetValues(views, false));
        QCOMPARE(pByPosition->GetMap(), pByName->GetMap());
        QCOMPARE(spy.count(), 0);
    }

    void PositionsWithoutAValueAreLeftAlone()
    {
        const QSharedPointer<Attributes> pTree = Tree();
        ResolvedItems items(pTree, s_Bay, s_Names);
        // std::nullopt at a position skips that item, so only mode is written and reported.
        const ItemViewList_t changed = items.SetValues({std::nullopt, 2, std::nullopt});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().sItem, QStringLiteral("mode"));
        QVERIFY(pTree->GetValue(s_Bay, "soc").isNull());
    }

    void APendingRequestIsCompletedByTheValue()
    {
        const QSharedPointer<Attributes> pTree = Tree();
        ResolvedItems items(pTree, s_Bay, s_Names);
        pTree->SetRequestedValue(s_Bay, "mode", 2);
        // Two values for three names: position 2 (name) has no value and is not written.
        items.SetValues({std::nullopt, 2});
        // Writing the requested value 2 completes the request and clears the requested sub-item;
        // the value reads 2u because mode is UnsignedInteger.
        QVERIFY(pTree->GetSubItemValue(s_Bay, "mode", SubItem::sRequestedValue).isNull());
        QCOMPARE(pTree->GetValue(s_Bay, "mode"), QVariant(2u));
    }

    void SubItemsAreWrittenByPosition()
    {
        const QSharedPointer<Attributes> pTree = Tree();
        ResolvedItems items(pTree, s_Bay, {"mode", "name"});
        const ItemViewList_t changed =
            items.SetSubItemValues({{"mode", SubItem::sValueMin, 1}, {"name", SubItem::sAttributeType, "status"}});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(pTree->GetSubItemValue(s_Bay, "mode", SubItem::sValueMin), QVariant(1));
        // Writing the attribute-type sub-item as "status" turns the property name into a status
        // item.
        QVERIFY(pTree->IsStatus(s_Bay, "name"));
    }

    // Whatever happened to the tree since the items were looked up, the writes go where the path
    // and the names lead now.
    void ItemsAreLookedUpAgainOnceTheTreeChanged_data()
    {
        using Change_t = std::function<void(Attributes&)>;
        QTest::addColumn<Change_t>("change");
        QTest::addColumn<bool>("fWritten");
        // Each row changes the tree after the ResolvedItems was built; fWritten says whether the
        // later write must land. With soc removed and extra never present, nothing can be written.
        QTest::newRow("item removed") << Change_t([](Attributes& tree) { tree.RemoveItem(s_Bay, "soc"); }) << false;
        QTest::newRow("item removed and added again") << Change_t([](Attributes& tree) {
            tree.RemoveItem(s_Bay, "soc");
            tree.AddStatus(s_Bay, "soc", AttributeItem::UnsignedInteger);
        }) << true;
        QTest::newRow("bay renamed") << Change_t([](Attributes& tree) {
            tree.GetNestedMapAttributeItem(s_Bay)->SetId("2");
        }) << false;
        // The old bay moves to id "2" and AddStatus creates a new bay "1" holding soc, so the path
        // now leads to the new node.
        QTest::newRow("bay renamed, another one takes its id") << Change_t([](Attributes& tree) {
            tree.GetNestedMapAttributeItem(s_Bay)->SetId("2");
            tree.AddStatus(s_Bay, "soc", AttributeItem::UnsignedInteger);
        }) << true;
        QTest::newRow("every item removed") << Change_t([](Attributes& tree) { tree.RemoveAllItems(); }) << false;
        // extra did not exist at construction; once added, position 1 must reach it.
        QTest::newRow("missing item added") << Change_t([](Attributes& tree) {
            tree.AddStatus(s_Bay, "extra", AttributeItem::UnsignedInteger);
        }) << true;
    }

    void ItemsAreLookedUpAgainOnceTheTreeChanged()
    {
        QFETCH(std::function<void(Attributes&)>, change);
        QFETCH(bool, fWritten);
        const QSharedPointer<Attributes> pTree = Tree();
        // extra is absent from the initial tree, so position 1 starts unresolved.
        ResolvedItems items(pTree, s_Bay, {"soc", "extra"});
        change(*pTree);
        const ItemViewList_t changed = items.SetValues({55, 56});
        // Checks extra when the change added it, otherwise soc. For example, the row adding extra
        // expects 56u there, and the row re-adding soc expects 55u in soc.
        const QString sItem = pTree->Contains(s_Bay, "extra") ? QStringLiteral("extra") : QStringLiteral("soc");
        QCOMPARE(pTree->GetValue(s_Bay, sItem), fWritten ? QVariant(sItem == "soc" ? 55u : 56u) : QVariant());
        QCOMPARE(changed.isEmpty(), !fWritten);
    }

    // The same values again change nothing; after the items changed by another way in between,
    // the same values are written again and reported as changes.
    void RepeatedValuesAreWrittenAgainOnceTheItemsChangedElsewhere_data()
    {
        using Change_t = std::function<void(Attributes&)>;
        QTest::addColumn<Change_t>("change");
        QTest::addColumn<QStringList>("rewritten");
        QTest::newRow("nothing in between") << Change_t([](Attributes&) {}) << QStringList();
        QTest::newRow("a value set by name") << Change_t([](Attributes& tree) { tree.SetValue(s_Bay, "soc", 10); })
                                             << QStringList{"soc"};
        QTest::newRow("a value set as a sub-item") << Change_t([](Attributes& tree) {
            tree.SetSubItemValue(s_Bay, "name", SubItem::sValue, "other");
        }) << QStringList{"name"};
        QTest::newRow("a limit widened") << Change_t([](Attributes& tree) {
            tree.SetSubItemValue(s_Bay, "mode", SubItem::sValueMax, 9);
        }) << QStringList{"mode"};
        // soc goes to 10 and back to 80, the value the items wrote; this round trip must not be
        // reported.
        QTest::newRow("a value set and set back") << Change_t([](Attributes& tree) {
            tree.SetValue(s_Bay, "soc", 10);
            tree.SetValue(s_Bay, "soc", 80);
        }) << QStringList();
    }

    void RepeatedValuesAreWrittenAgainOnceTheItemsChangedElsewhere()
    {
        QFETCH(std::function<void(Attributes&)>, change);
        QFETCH(QStringList, rewritten);
        const QSharedPointer<Attributes> pTree = Tree();
        ResolvedItems items(pTree, s_Bay, s_Names);
        const ResolvedItems::Values_t values{80, 7, "Bay"};
        // First write: all three differ from the empty tree and are reported; mode stores 3, not
        // 7, because of its maximum.
        QCOMPARE(items.SetValues(values).size(), 3);
        change(*pTree);
        QStringList changed;
        // Same values again: only items changed in between are listed, in position order.
        for (const AttributeItem::ItemView_t& view : items.SetValues(values))
        {
            changed.append(view.sItem);
        }
        QCOMPARE(changed, rewritten);
        QCOMPARE(pTree->GetValue(s_Bay, "soc"), QVariant(80u));
        QCOMPARE(pTree->GetValue(s_Bay, "name"), QVariant("Bay"));
        // mode holds 7 only where the row widened the limit to 9; otherwise 7 is still clamped to
        // 3.
        const uint uMode = rewritten.contains("mode") ? 7u : 3u;
        QCOMPARE(pTree->GetValue(s_Bay, "mode"), QVariant(uMode));
    }

    void RepeatedSubItemsAreWrittenAgainOnceTheItemsChangedElsewhere_data()
    {
        QTest::addColumn<bool>("fChangedElsewhere");
        QTest::newRow("nothing in between") << false;
        QTest::newRow("the limit set by name in between") << true;
    }

    void RepeatedSubItemsAreWrittenAgainOnceTheItemsChangedElsewhere()
    {
        QFETCH(bool, fChangedElsewhere);
        const QSharedPointer<Attributes> pTree = Tree();
        ResolvedItems items(pTree, s_Bay, {"mode"});
        const QList<AttributeItem::SubItemView_t> views{{"mode", SubItem::sValueMin, 1}};
        QCOMPARE(items.SetSubItemValues(views).size(), 1);
        if (fChangedElsewhere)
        {
            // Sets the minimum to 0 by name, so the same view of 1 is no longer a repeat.
            pTree->SetSubItemValue(s_Bay, "mode", SubItem::sValueMin, 0);
        }
        // The write is reported again only when the minimum changed elsewhere; either way it reads
        // 1 afterwards.
        QCOMPARE(items.SetSubItemValues(views).size(), fChangedElsewhere ? 1 : 0);
        QCOMPARE(pTree->GetSubItemValue(s_Bay, "mode", SubItem::sValueMin), QVariant(1));
    }
};

QTEST_GUILESS_MAIN(ResolvedItemsTest)
#include "tst_resolved_items.moc"
