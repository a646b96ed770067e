/*
 * Keeps a row when its role value lies between optional lower and upper bounds, each inclusive or
 * exclusive, compared through VariantComparison. Every setter goes through Set, which signals and
 * filters again only on a real change.
 */
#include "platform/sortfilterproxymodel/RangeFilter.h"

#include "platform/sortfilterproxymodel/VariantComparison.h"

namespace qqsfpm
{

RangeFilter::RangeFilter(QObject* pParent)
    : RoleFilter(pParent)
{
}

RangeFilter::~RangeFilter() = default;

template <typename T>
void RangeFilter::Set(T& member, const T& value, void (RangeFilter::*changed)())
{
    // QVariant compares by value, so setting the same bound again neither signals nor filters
    // again.
    if (member == value)
    {
        return;
    }
    member = value;
    Q_EMIT(this->*changed)();
    invalidate();
}

QVariant RangeFilter::minimumValue() const
{
    return m_MinimumValue;
}

void RangeFilter::setMinimumValue(const QVariant& value)
{
    Set(m_MinimumValue, value, &RangeFilter::minimumValueChanged);
}

bool RangeFilter::minimumInclusive() const
{
    return m_bMinimumInclusive;
}

void RangeFilter::setMinimumInclusive(bool bInclusive)
{
    Set(m_bMinimumInclusive, bInclusive, &RangeFilter::minimumInclusiveChanged);
}

QVariant RangeFilter::maximumValue() const
{
    return m_MaximumValue;
}

void RangeFilter::setMaximumValue(const QVariant& value)
{
    Set(m_MaximumValue, value, &RangeFilter::maximumValueChanged);
}

bool RangeFilter::maximumInclusive() const
{
    return m_bMaximumInclusive;
}

void RangeFilter::setMaximumInclusive(bool bInclusive)
{
    Set(m_bMaximumInclusive, bInclusive, &RangeFilter::maximumInclusiveChanged);
}

bool RangeFilter::filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const
{
    const QVariant value = sourceData(sourceIndex, proxyModel);
    // An invalid (unset) minimum leaves the lower side open.
    if (m_MinimumValue.isValid())
    {
        const int iOrder = VariantComparison::Compare(value, m_MinimumValue);
        // With minimum 5, value 4 fails, value 5 passes only when minimumInclusive is set, and
        // value 6 passes.
        if (iOrder < 0 || (iOrder == 0 && !m_bMinimumInclusive))
        {
            return false;
        }
    }
    if (m_MaximumValue.isValid())
    {
        const int iOrder = VariantComparison::Compare(value, m_MaximumValue);
        // With maximum 10 and maximumInclusive not set, value 10 fails and value 9 passes.
        if (iOrder > 0 || (iOrder == 0 && !m_bMaximumInclusive))
        {
            return false;
        }
    }
    return true;
}

} // namespace qqsfpm
