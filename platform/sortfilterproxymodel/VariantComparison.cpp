#include "platform/sortfilterproxymodel/VariantComparison.h"

namespace qqsfpm
{

int VariantComparison::Compare(const QVariant& left, const QVariant& right)
{
    if (!left.isValid() || !right.isValid())
    {
        // Invalid values come first. An invalid left against a valid right gives 0 - 1 = -1, the
        // reverse gives 1, and two invalid values give 0.
        return int(left.isValid()) - int(right.isValid());
    }
    const QPartialOrdering order = QVariant::compare(left, right);
    if (order == QPartialOrdering::Less)
    {
        return -1;
    }
    if (order == QPartialOrdering::Greater)
    {
        return 1;
    }
    if (order == QPartialOrdering::Equivalent)
    {
        return 0;
    }
    // This is reached only for Unordered, meaning Qt cannot order the pair, such as two maps. The
    // text forms decide instead.
    return left.toString().compare(right.toString());
}

} // namespace qqsfpm
