/*
 * Implements the item views that carry attribute values, and the link that puts a node under a
 * QObject parent without letting that parent delete it. The view helpers match entries by item
 * name only. AttachToOwner reparents the node and watches the owner's destroyed signal.
 * OnOwnerDestroyed then pulls the node out while a shared pointer still holds it, and
 * DetachFromOwner undoes the link.
 */
#include "core/AttributeItem.h"

#include "core/Utils.h"

#include <algorithm>

namespace VRN
{

namespace
{

const QString s_sInvalidListSize = QStringLiteral("Failed to update ItemView_t from list - invalid list size");
const QString s_sInvalidOwner =
    QStringLiteral("Cannot attach attribute item to a null owner or one in another thread");
// The list form is [unused, item name, value], so exactly three entries are accepted.
constexpr qsizetype s_nViewListSize = 3;

} // namespace

AttributeItem::ItemView_t::ItemView_t(const QString& sItemName, const QVariant& itemValue)
    : sItem(sItemName), value(itemValue)
{
}

AttributeItem::ItemView_t::ItemView_t(const NestedItems_t& path, const QString& sItemName, const QVariant& itemValue)
    : nestedItems(path), sItem(sItemName), value(itemValue)
{
}

bool AttributeItem::ItemView_t::Contains(const ItemViewList_t& views, const QString& sItemName)
{
    return std::any_of(views.cbegin(), views.cend(),
                       [&sItemName](const ItemView_t& view) { return view.sItem == sItemName; });
}

QVariant AttributeItem::ItemView_t::GetValue(const ItemViewList_t& views, const QString& sItemName,
                                             const QVariant& defaultValue)
{
    // When names repeat, the first matching view wins; with no match the caller's default comes
    // back.
    for (const ItemView_t& view : views)
    {
        if (view.sItem == sItemName)
        {
            return view.value;
        }
    }
    return defaultValue;
}

bool AttributeItem::ItemView_t::UpdateFromList(ItemView_t& view, const QList<QVariant>& list)
{
    // On a wrong size the view is left untouched; on success nestedItems keeps its old path,
    // because only entries 1 and 2 are read.
    if (list.size() != s_nViewListSize)
    {
        Utils::LogWarning({s_sInvalidListSize});
        return false;
    }
    view.sItem = list.at(1).toString();
    view.value = list.at(2);
    return true;
}

bool AttributeItem::ItemView_t::operator==(const ItemView_t& other) const
{
    return nestedItems == other.nestedItems && sItem == other.sItem && value == other.value;
}

AttributeItem::SubItemView_t::SubItemView_t(const QString& sItemName, const QString& sSubItemName,
                                            const QVariant& subItemValue)
    : sItem(sItemName), sSubItem(sSubItemName), value(subItemValue)
{
}

AttributeItem::SubItemView_t::SubItemView_t(const NestedItems_t& path, const QString& sItemName,
                                            const QString& sSubItemName, const QVariant& subItemValue)
    : nestedItems(path), sItem(sItemName), sSubItem(sSubItemName), value(subItemValue)
{
}

bool AttributeItem::SubItemView_t::operator==(const SubItemView_t& other) const
{
    return nestedItems == other.nestedItems && sItem == other.sItem && sSubItem == other.sSubItem &&
           value == other.value;
}

AttributeItem::AttributeItem() = default;

AttributeItem::~AttributeItem() = default;

bool AttributeItem::AttachToOwner(QObject* pOwner)
{
    // Qt only lets an object take a parent that lives in its own thread, so an owner in another
    // thread is refused before anything changes.
    if (pOwner == nullptr || pOwner->thread() != thread())
    {
        Utils::LogWarning({s_sInvalidOwner});
        return false;
    }
    // Detaching first drops any earlier owner's connection, so only one destroyed-connection
    // exists at a time.
    DetachFromOwner();
    setParent(pOwner);
    // A direct connection makes the slot run inside the owner's destructor, before QObject deletes
    // its children. A queued call would arrive after the node was already deleted.
    m_OwnerConnection = connect(pOwner, &QObject::destroyed, this, &AttributeItem::OnOwnerDestroyed,
                                Qt::DirectConnection);
    return true;
}

void AttributeItem::DetachFromOwner()
{
    // A default-constructed connection tests false, so detaching a node that was never attached
    // only clears its parent.
    if (m_OwnerConnection)
    {
        disconnect(m_OwnerConnection);
    }
    setParent(nullptr);
}

void AttributeItem::OnOwnerDestroyed()
{
    // Runs inside the owner's destructor, before Qt deletes its children: a node still held by
    // a shared pointer leaves the owner, so only the shared pointers decide when it goes.
    if (sharedFromThis().isNull())
    {
        // No shared pointer holds the node, so it stays a child and the owner deletes it as usual.
        return;
    }
    disconnect(m_OwnerConnection);
    setParent(nullptr);
}

} // namespace VRN
