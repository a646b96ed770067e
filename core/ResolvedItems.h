#pragma once

#include "core/Attributes.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace VRN
{

// A fixed list of items of one nested map of a tree, looked up by name once: a device that writes
// the same items with every heartbeat writes them by position. The writes behave as the tree's
// batch setters with signals off (conversion, validation, completion of a pending request) and
// give the changed items in list order, each with its whole sub-item map. The items are looked
// up again when the map or one of them has left the tree since; a missing item is skipped.
// Most values of a heartbeat repeat the last one: a value (or sub-item) equal to the one last
// written to an item that has not changed since is not written again, which spares looking it up
// in the item.
class ResolvedItems
{
public:
    // A value per position; no value leaves the item as it is.
    using Values_t = QList<std::optional<QVariant>>;

    ResolvedItems(const QSharedPointer<Attributes>& pTree, const AttributeItem::NestedItems_t& path,
                  const QStringList& names);

    const QStringList& GetNames() const;
    AttributeItem::ItemViewList_t SetValues(const Values_t& values);
    // The sub-item of each position (views in list order, their names matching the list's).
    AttributeItem::ItemViewList_t SetSubItemValues(const QList<AttributeItem::SubItemView_t>& views);

private:
    template <typename Apply_t>
    AttributeItem::ItemViewList_t ApplyToEach(qsizetype nCount, Apply_t apply);
    bool IsCurrent() const;
    void Resolve();
    bool IsWritten(qsizetype nPosition, const MapAttributeItem& item, const QString& sSubItem,
                   const QVariant& value) const;

    // What was last written to an item by position, and the item's revision after the write.
    struct Written_t
    {
        QString sSubItem;
        QVariant value;
        quint64 nRevision = 0;
        bool fKnown = false;
    };

    const QSharedPointer<Attributes> m_pTree;
    const AttributeItem::NestedItems_t m_Path;
    const QStringList m_Names;
    NestedMapAttributeItem::Ptr_t m_pMap;
    QList<MapAttributeItem::Ptr_t> m_Items;
    QList<Written_t> m_Written;
};

} // namespace VRN
