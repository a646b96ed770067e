#include "platform/sortfilterproxymodel/ValueFilter.h"

namespace qqsfpm
{

ValueFilter::ValueFilter(QObject* pParent)
    : RoleFilter(pParent)
{
}

ValueFilter::~ValueFilter() = default;

QVariant ValueFilter::value() const
{
    return m_Value;
}

void ValueFilter::setValue(const QVariant& value)
{
    // Uses QVariant equality, so setting an equal value does not filter again.
    if (m_Value == value)
    {
        return;
    }
    m_Value = value;
    Q_EMIT valueChanged();
    invalidate();
}

bool ValueFilter::filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const
{
    // An invalid m_Value keeps every row. Otherwise a row whose role or sub-key is missing gives
    // an invalid value, which is never equal to a valid m_Value, so that row is dropped.
    return !m_Value.isValid() || sourceData(sourceIndex, proxyModel) == m_Value;
}

} // namespace qqsfpm
