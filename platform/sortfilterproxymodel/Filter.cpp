/*
 * Holds the enabled and inverted switches shared by all filters and applies them around the
 * subclass's filterRow.
 */
#include "platform/sortfilterproxymodel/Filter.h"

namespace qqsfpm
{

Filter::Filter(QObject* pParent)
    : QObject(pParent)
{
}

Filter::~Filter() = default;

bool Filter::enabled() const
{
    return m_bEnabled;
}

void Filter::setEnabled(bool bEnabled)
{
    if (m_bEnabled == bEnabled)
    {
        return;
    }
    m_bEnabled = bEnabled;
    Q_EMIT enabledChanged();
    // Each real change of a switch makes the proxy filter again through invalidated.
    invalidate();
}

bool Filter::inverted() const
{
    return m_bInverted;
}

void Filter::setInverted(bool bInverted)
{
    if (m_bInverted == bInverted)
    {
        return;
    }
    m_bInverted = bInverted;
    Q_EMIT invertedChanged();
    invalidate();
}

bool Filter::filterAcceptsRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const
{
    // A disabled filter accepts every row without calling filterRow. Otherwise the result is
    // flipped when inverted: filterRow true with inverted set gives false.
    return !m_bEnabled || filterRow(sourceIndex, proxyModel) != m_bInverted;
}

void Filter::invalidate()
{
    Q_EMIT invalidated();
}

} // namespace qqsfpm
