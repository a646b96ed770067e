/*
 * Implements the sorter base, with three properties. Each setter returns early on an equal value;
 * otherwise it stores the value, emits its change signal and then calls invalidate, which emits
 * invalidated. compareRows wraps the subclass's ascending compare and applies the sort order.
 */
#include "platform/sortfilterproxymodel/Sorter.h"

namespace qqsfpm
{

Sorter::Sorter(QObject* pParent)
    : QObject(pParent)
{
}

Sorter::~Sorter() = default;

bool Sorter::enabled() const
{
    return m_bEnabled;
}

void Sorter::setEnabled(bool bEnabled)
{
    if (m_bEnabled == bEnabled)
    {
        return;
    }
    m_bEnabled = bEnabled;
    Q_EMIT enabledChanged();
    invalidate();
}

Qt::SortOrder Sorter::sortOrder() const
{
    return m_SortOrder;
}

void Sorter::setSortOrder(Qt::SortOrder order)
{
    if (m_SortOrder == order)
    {
        return;
    }
    m_SortOrder = order;
    Q_EMIT sortOrderChanged();
    invalidate();
}

int Sorter::priority() const
{
    return m_iPriority;
}

void Sorter::setPriority(int iPriority)
{
    if (m_iPriority == iPriority)
    {
        return;
    }
    m_iPriority = iPriority;
    Q_EMIT priorityChanged();
    invalidate();
}

int Sorter::compareRows(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                        const QQmlSortFilterProxyModel& proxyModel) const
{
    const int iResult = compare(sourceLeft, sourceRight, proxyModel);
    // Negation flips the sign: in descending order, a compare result of -1 (left first) becomes 1
    // (right first). A result of 0 stays 0.
    return m_SortOrder == Qt::AscendingOrder ? iResult : -iResult;
}

void Sorter::invalidate()
{
    // Every caller reaches this only after a real change, because each setter returns early on an
    // equal value.
    Q_EMIT invalidated();
}

} // namespace qqsfpm
