/*
 * Writes a fixed list of named items of one nested map by position. The constructor resolves the
 * map and its items once. Each batch call first checks with IsCurrent that they still belong to
 * the tree and resolves them again if not, which also forgets every remembered write. ApplyToEach
 * then hands each present item to a lambda, which skips a repeat of the last write and otherwise
 * writes the value, remembers it with the item's new revision and collects a view of the item if
 * it changed.
 */
#include "core/ResolvedItems.h"

#include <algorithm>

namespace VRN
{

using SubItem = MapAttributeItem::Item::SubItem;

ResolvedItems::ResolvedItems(const QSharedPointer<Attributes>& pTree, const AttributeItem::NestedItems_t& path,
                             const QStringList& names)
    : m_pTree(pTree),
      m_Path(path),
      m_Names(names)
{
    Resolve();
}

const QStringList& ResolvedItems::GetNames() const
{
    return m_Names;
}

AttributeItem::ItemViewList_t ResolvedItems::SetValues(const Values_t& values)
{
    return ApplyToEach(values.size(), [this, &values](MapAttributeItem& item, qsizetype i, bool& bChanged) {
        // A position without a value is left untouched and never reported as changed.
        if (!values.at(i).has_value())
        {
            return;
        }
        const QVariant& value = *values.at(i);
        if (IsWritten(i, item, SubItem::sValue, value))
        {
            return;
        }
        item.SetValue(value, false, bChanged);
        // The revision is read after the write, so the next IsWritten matches only while nothing
        // else has touched the item.
        m_Written[i] = {SubItem::sValue, value, item.GetRevision(), true};
    });
}

AttributeItem::ItemViewList_t ResolvedItems::SetSubItemValues(const QList<AttributeItem::SubItemView_t>& views)
{
    return ApplyToEach(views.size(), [this, &views](MapAttributeItem& item, qsizetype i, bool& bChanged) {
        const AttributeItem::SubItemView_t& view = views.at(i);
        if (IsWritten(i, item, view.sSubItem, view.value))
        {
            return;
        }
        item.SetSubItemValue(view.sSubItem, view.value, bChanged);
        m_Written[i] = {view.sSubItem, view.value, item.GetRevision(), true};
    });
}

// The same sub-item was last given the same value here, and nothing of the item changed since.
bool ResolvedItems::IsWritten(qsizetype nPosition, const MapAttributeItem& item, const QString& sSubItem,
                              const QVariant& value) const
{
    const Written_t& written = m_Written.at(nPosition);
    // Both type and value must match: an int 1 written after a double 1.0 is written again even
    // though the two variants may compare equal.
    return written.fKnown && written.nRevision == item.GetRevision() && written.sSubItem == sSubItem &&
           written.value.metaType() == value.metaType() && written.value == value;
}

template <typename Apply_t>
AttributeItem::ItemViewList_t ResolvedItems::ApplyToEach(qsizetype nCount, Apply_t apply)
{
    // This is checked in debug builds only; the loop also stops at m_Items.size().
    Q_ASSERT(nCount <= m_Names.size());
    if (!IsCurrent())
    {
        Resolve();
    }
    AttributeItem::ItemViewList_t changedItems;
    for (qsizetype i = 0; i < nCount && i < m_Items.size(); ++i)
    {
        MapAttributeItem* pItem = m_Items.at(i).data();
        if (pItem == nullptr)
        {
            // A name that was not found in the tree stays a null slot and is skipped.
            continue;
        }
        bool bChanged = false;
        apply(*pItem, i, bChanged);
        if (bChanged)
        {
            // Each changed item is reported with the map's path, its name and its whole converted
            // value.
            changedItems.append(AttributeItem::ItemView_t(m_Path, m_Names.at(i), pItem->Convert()));
        }
    }
    return changedItems;
}

// The map the path leads to now is the one resolved, and each item is there and still its child.
bool ResolvedItems::IsCurrent() const
{
    // With an empty path the items sit in the tree's top-level map, which is the tree itself.
    const NestedMapAttributeItem* pMap = m_Path.isEmpty() ? m_pTree.data() : m_pMap.data();
    if (pMap == nullptr || (!m_Path.isEmpty() && m_pTree->GetNestedMapAttributeItem(m_Path) != m_pMap))
    {
        return false;
    }
    return std::all_of(m_Items.cbegin(), m_Items.cend(), [pMap](const MapAttributeItem::Ptr_t& pItem) {
        // A null slot makes the resolution stale, so a missing item is looked up again on every
        // call.
        return !pItem.isNull() && pItem->parent() == pMap;
    });
}

void ResolvedItems::Resolve()
{
    m_pMap = m_Path.isEmpty() ? NestedMapAttributeItem::Ptr_t() : m_pTree->GetNestedMapAttributeItem(m_Path);
    m_Items.clear();
    m_Items.reserve(m_Names.size());
    // Resolving forgets what was written, since the items found may be new objects.
    m_Written = QList<Written_t>(m_Names.size());
    for (const QString& sName : m_Names)
    {
        m_Items.append(m_pTree->GetMapAttributeItem(m_Path, sName));
    }
}

} // namespace VRN
