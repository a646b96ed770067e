#pragma once

#include "core/Attributes.h"

#include <QList>
#include <QStringList>

namespace VRN
{

// The fixed items of a family key set, typed once as data: groups of item names that share a kind
// and a value type, added to a tree in the order given, each with a null value.
class AttributeTable
{
public:
    enum Kind_e
    {
        Property,
        Config,
        Status,
        Command
    };

    struct Group_t
    {
        Kind_e kind;
        AttributeItem::ValueType_e valueType;
        QStringList names;
    };
    using Groups_t = QList<Group_t>;

    AttributeTable() = delete;

    // Adds every item of the groups at the path (the root when empty). Commands exist only at the
    // root. False when any addition was refused, for example because the name was already taken.
    static bool AddItems(Attributes& tree, const AttributeItem::NestedItems_t& path, const Groups_t& groups);
    // Adds the sub-items to the root item, each UnsignedInteger with a null value.
    static bool AddNumberParts(Attributes& tree, const QString& sName, const QStringList& parts);

private:
    static bool AddItem(Attributes& tree, const AttributeItem::NestedItems_t& path, const QString& sName,
                        const Group_t& group);
};

} // namespace VRN
