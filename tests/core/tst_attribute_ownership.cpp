/*
 * Tests the lifetime rules of attribute trees: each node stays alive while a shared pointer holds
 * it, and when its container or owner goes its QObject parent link is cleared instead of the node
 * being deleted. Leaves and lists taken from a tree keep working on their own, request time-outs
 * included; a tree attached to an owner moves with it to another thread and detaches when the
 * owner is deleted, while a tree created without a shared pointer dies with its parent.
 * initTestCase shortens the process-wide request time-out so failed requests show up quickly, and
 * cleanupTestCase restores the default.
 */
#include "core/AttributeMetaTypes.h"
#include "core/Attributes.h"
#include "core/ConnectorAttributes.h"
#include "core/DeviceAttributes.h"

#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using VRN::AttributeItem;
using VRN::Attributes;
using VRN::MapAttributeItem;
using SubItem = VRN::MapAttributeItem::Item::SubItem;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;

namespace
{

// Request time-out in milliseconds, short enough that a failed request is reported well within
// QSignalSpy::wait's default of 5 seconds.
constexpr uint32_t s_dwShortTimeout = 100;
// Two levels down: bay "1", then cell "c".
const NestedItems_t s_Deep{{"bays", "1"}, {"cells", "c"}};

// Builds a shared tree with a root config 'level' and a config 'mode' at s_Deep, creating the bay
// and cell maps on the way; both values are unsigned 1.
Attributes::Ptr_t MakeTree()
{
    auto pTree = Attributes::Ptr_t::create();
    pTree->SetId(QStringLiteral("tree"));
    pTree->AddConfig(QStringLiteral("level"), AttributeItem::UnsignedInteger, 1);
    pTree->AddConfig(s_Deep, QStringLiteral("mode"), AttributeItem::UnsignedInteger, 1);
    return pTree;
}

} // namespace

// Nodes are owned by shared pointers only; QObject parents just carry them between threads.
// These tests keep parts of a tree beyond their containers and owners (run them under ASan).
class AttributeOwnershipTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        MapAttributeItem::SetRequestTimeout(s_dwShortTimeout);
        VRN::AttributeMetaTypes::Register();
    }

    void cleanupTestCase()
    {
        MapAttributeItem::SetRequestTimeout(MapAttributeItem::s_dwDefaultRequestTimeout);
    }

    void LeafOutlivesItsTree()
    {
        MapAttributeItem::Ptr_t pLeaf;
        {
            const Attributes::Ptr_t pTree = MakeTree();
            pLeaf = pTree->GetMapAttributeItem(s_Deep, QStringLiteral("mode"));
            QVERIFY(pLeaf->parent() != nullptr);
            // Starts a request whose time-out fires only after the tree is gone.
            pLeaf->SetRequestedValue(3);
        }
        // Leaving the scope dropped the tree's last shared pointer; the leaf lives on with its
        // parent link cleared rather than dangling.
        QVERIFY(pLeaf->parent() == nullptr);
        QSignalSpy spy(pLeaf.data(), &MapAttributeItem::MapAttributeItemUpdated);
        // The time-out still fires on the lone leaf and records 3 as the failed requested value.
        QVERIFY(spy.wait());
        QCOMPARE(pLeaf->GetSubItemValue(SubItem::sFailedRequestValue), QVariant(3u));
        // SetValue answers with the value it stored, converted to unsigned.
        QCOMPARE(pLeaf->SetValue(2), QVariant(2u));
    }

    void NestedMapAndListOutliveTheirContainers()
    {
        VRN::NestedMapAttributeItem::Ptr_t pBay;
        VRN::MapListAttributeItem::Ptr_t pCells;
        {
            const Attributes::Ptr_t pTree = MakeTree();
            pBay = pTree->GetNestedMapAttributeItem({{"bays", "1"}});
            pCells = pBay->GetMapList(QStringLiteral("cells"));
        }
        QVERIFY(pBay->parent() == nullptr);
        // The list keeps the bay as its parent because the bay is still held here.
        QCOMPARE(pCells->parent(), pBay.data());
        QCOMPARE(pCells->GetIdsList(), QStringList({"c"}));

        // The bay still relays its own changes.
        QSignalSpy spy(pBay.data(), &VRN::NestedMapAttributeItem::NestedMapAttributeItemUpdated);
        // Sets 'mode' in cell c; the bay relays it with a path relative to itself, so the path
        // starts at "cells".
        pCells->GetNestedMap(QStringLiteral("c"))->GetMapItem(QStringLiteral("mode"))->SetValue(5);
        QCOMPARE(spy.count(), 1);
        const NestedItems_t expected{{"cells", "c"}};
        QCOMPARE(spy.at(0).at(1).value<NestedItems_t>(), expected);

        // Dropping the bay's last pointer deletes it, and the list held here loses its parent.
        pBay.reset();
        QVERIFY(pCells->parent() == nullptr);
        QCOMPARE(pCells->GetNestedMap(QStringLiteral("c"))->GetId(), QStringLiteral("c"));
    }

    void RemovedAndClearedChildrenStayUsable()
    {
        const Attributes::Ptr_t pTree = MakeTree();
        const auto pLevel = pTree->GetMapAttributeItem({}, QStringLiteral("level"));
        const auto pBays = pTree->GetMapList(QStringLiteral("bays"));
        // An empty map with true removes every item, the id included, as the empty map below
        // shows, and detaches the children held here.
        pTree->Update(QVariantMap(), true);
        QVERIFY(pLevel->parent() == nullptr && pBays->parent() == nullptr);
        QCOMPARE(pBays->GetIdsList(), QStringList({"1"}));
        // Setting a removed leaf leaves the tree untouched.
        pLevel->SetValue(7);
        QCOMPARE(pTree->GetMap(), QVariantMap());
    }

    void TreeOutlivesItsOwner()
    {
        auto* pOwner = new QObject;
        // Created through Ptr_t, so deleting the owner detaches the tree rather than deleting it.
        const auto pTree = VRN::DeviceAttributes::Ptr_t::create(QStringLiteral("lm60Transmitter"));
        pTree->AttachToOwner(pOwner);
        QCOMPARE(pTree->parent(), pOwner);
        delete pOwner;
        QVERIFY(pTree->parent() == nullptr);
        QSignalSpy spy(pTree.data(), &Attributes::AttributesUpdated);
        pTree->SetValue(VRN::DeviceAttributes::Item::sUpdateProgress, 10);
        // The detached tree still emits AttributesUpdated for its own changes.
        QCOMPARE(spy.count(), 1);
    }

    void OwnerOutlivesItsDroppedTree()
    {
        QObject owner;
        QPointer<VRN::ConnectorAttributes> pWatch;
        {
            const auto pTree = VRN::ConnectorAttributes::Ptr_t::create(QStringLiteral("usb"));
            pTree->AttachToOwner(&owner);
            pWatch = pTree.data();
        }
        // Dropping the last shared pointer deletes the tree and takes it out of the owner's
        // children.
        QVERIFY(pWatch.isNull());
        QVERIFY(owner.children().isEmpty());
    }

    void TreeWithoutSharedOwnerIsLeftToItsParent()
    {
        auto* pOwner = new QObject;
        // Created with plain new, so the QObject parent deletes it together with the owner.
        QPointer<Attributes> pWatch = new Attributes;
        pWatch->AttachToOwner(pOwner);
        delete pOwner;
        QVERIFY(pWatch.isNull());
    }

    void ReattachingMovesTheTreeToTheNewOwner()
    {
        QObject first;
        const Attributes::Ptr_t pTree = MakeTree();
        {
            QObject second;
            pTree->AttachToOwner(&first);
            // A second attach moves the tree, so the first owner no longer lists it as a child.
            pTree->AttachToOwner(&second);
            QVERIFY(first.children().isEmpty());
        }
        // second went out of scope and released the tree instead of deleting it.
        QVERIFY(pTree->parent() == nullptr);
        // Detaching a tree that has no parent is accepted.
        pTree->DetachFromOwner();
        QVERIFY(pTree->parent() == nullptr);

        QVERIFY(pTree->AttachToOwner(&first));
        // A null owner, or one living in another thread, is refused with false and the current
        // parent is kept.
        QVERIFY(!pTree->AttachToOwner(nullptr));
        QThread other;
        QObject foreign;
        foreign.moveToThread(&other);
        QVERIFY(!pTree->AttachToOwner(&foreign));
        QCOMPARE(pTree->parent(), &first);
    }

    void MetaTypesAreKnownByTheirNames()
    {
        // Register makes the aliases known under these names, which queued signals and name
        // lookups need.
        QCOMPARE(QMetaType::fromName("AttributeItem::ItemViewList_t"), QMetaType::fromType<ItemViewList_t>());
        QCOMPARE(QMetaType::fromName("Attributes::ItemViewList_t"), QMetaType::fromType<ItemViewList_t>());
        QCOMPARE(QMetaType::fromName("AttributeItem::NestedItems_t"), QMetaType::fromType<NestedItems_t>());
        QCOMPARE(QMetaType::fromName("AttributeItem::SubItemMap_t"),
                 QMetaType::fromType<AttributeItem::SubItemMap_t>());
        // The bare name "SubItemMap_t" is QVariantMap itself.
        QCOMPARE(QMetaType::fromName("SubItemMap_t"), QMetaType::fromType<QVariantMap>());
        QCOMPARE(QMetaType::fromName("ConnectorAttributes::Ptr_t"),
                 QMetaType::fromType<VRN::ConnectorAttributes::Ptr_t>());
        // A second registration is harmless.
        VRN::AttributeMetaTypes::Register();
    }

    void TreeMovesWithItsOwnerAndReportsAcrossThreads()
    {
        QThread worker;
        worker.start();
        // Runs calls on the worker without being deleted by them; it goes when the worker ends.
        auto* pContext = new QObject;
        pContext->moveToThread(&worker);
        connect(&worker, &QThread::finished, pContext, &QObject::deleteLater);
        auto* pOwner = new QObject;
        Attributes::Ptr_t pTree = MakeTree();
        pTree->AttachToOwner(pOwner);
        // Moving the owner carries its children, so the attached tree and its nested nodes now
        // belong to the worker.
        pOwner->moveToThread(&worker);
        QCOMPARE(pTree->thread(), &worker);
        QCOMPARE(pTree->GetNestedMapAttributeItem(s_Deep)->thread(), &worker);
        QCOMPARE(pTree->GetMapAttributeItem(s_Deep, QStringLiteral("mode"))->thread(), &worker);

        QList<ItemViewList_t> received;
        QObject receiver;
        // Queued to a receiver in the test thread, so views arrive through this thread's event
        // loop, which QTRY_COMPARE keeps running.
        connect(pTree.data(), &Attributes::AttributesUpdated, &receiver,
                [&received](const QString&, const ItemViewList_t& views) { received.append(views); },
                Qt::QueuedConnection);

        // The request is made on the tree's thread and fails there; both changes reach this thread.
        QMetaObject::invokeMethod(
            pContext, [pTree] { pTree->SetRequestedValue(s_Deep, QStringLiteral("mode"), 4); },
            Qt::BlockingQueuedConnection);
        // Two signals: the request at s_Deep, then its time-out carrying the failed value 4.
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.at(0).first().nestedItems, s_Deep);
        QCOMPARE(received.at(1).first().value.toMap().value(SubItem::sFailedRequestValue), QVariant(4u));

        // The owner goes on its thread; the tree stays with its last shared pointer, dropped there too.
        QMetaObject::invokeMethod(
            pContext,
            [&pTree, pOwner] {
                // Runs in the worker, so the owner and the tree are destroyed in the thread they
                // live in.
                delete pOwner;
                QVERIFY(pTree->parent() == nullptr);
                pTree.reset();
            },
            Qt::BlockingQueuedConnection);
        // The blocking call returned only after the lambda ran, so the reset is visible here.
        QVERIFY(pTree.isNull());
        // quit and wait let the worker finish and the context be deleted before worker is
        // destroyed.
        worker.quit();
        worker.wait();
    }
};

QTEST_GUILESS_MAIN(AttributeOwnershipTest)
#include "tst_attribute_ownership.moc"
