/*
 * Adds groups of attribute items to a tree; each group's kind decides whether every name in it
 * becomes a property, config, status or command. A failure does not stop the loops: every name is
 * still tried, and the result is false if any single add failed.
 */
#include "core/AttributeTable.h"

#include "core/Utils.h"

namespace VRN
{

namespace
{

const QString s_sCommandOutsideRoot = QStringLiteral("A command item can only be added at the root of a tree");

} // namespace

bool AttributeTable::AddItems(Attributes& tree, const AttributeItem::NestedItems_t& path, const Groups_t& groups)
{
    bool bAllAdded = true;
    for (const Group_t& group : groups)
    {
        for (const QString& sName : group.names)
        {
            // AddItem is called before the && so it still runs after an earlier failure; the
            // reverse order would short-circuit and skip the remaining items.
            bAllAdded = AddItem(tree, path, sName, group) && bAllAdded;
        }
    }
    return bAllAdded;
}

bool AttributeTable::AddNumberParts(Attributes& tree, const QString& sName, const QStringList& parts)
{
    bool bAllAdded = true;
    for (const QString& sPart : parts)
    {
        // Each part becomes an unsigned-integer sub-item of the one item sName, with the same
        // keep-going rule as AddItems.
        bAllAdded = tree.AddSubItem(sName, sPart, AttributeItem::UnsignedInteger) && bAllAdded;
    }
    return bAllAdded;
}

bool AttributeTable::AddItem(Attributes& tree, const AttributeItem::NestedItems_t& path, const QString& sName,
                             const Group_t& group)
{
    switch (group.kind)
    {
    case Property:
        return tree.AddProperty(path, sName, group.valueType);
    case Config:
        return tree.AddConfig(path, sName, group.valueType);
    case Status:
        return tree.AddStatus(path, sName, group.valueType);
    case Command:
        // Commands take no value type and leave the switch to the root-only check below.
        break;
    }
    // Commands exist only at the root, so any non-empty path refuses the item, logging at debug
    // level only.
    if (!path.isEmpty())
    {
        Utils::LogDebug({s_sCommandOutsideRoot, sName});
        return false;
    }
    return tree.AddCommand(sName);
}

} // namespace VRN
