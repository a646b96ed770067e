/*
 * Implements the role sorter. Its setters follow the usual pattern: return early on an equal
 * value, otherwise store it, emit the signal and call invalidate. sourceData reads both rows'
 * values for the named role and applies the sub-key to each. compare orders that pair with
 * VariantComparison.
 */
#include "platform/sortfilterproxymodel/RoleSorter.h"

#include "platform/sortfilterproxymodel/QQmlSortFilterProxyModel.h"
#include "platform/sortfilterproxymodel/SubKeyValue.h"
#include "platform/sortfilterproxymodel/VariantComparison.h"

namespace qqsfpm
{

RoleSorter::RoleSorter(QObject* pParent)
    : Sorter(pParent)
{
}

RoleSorter::~RoleSorter() = default;

QString RoleSorter::roleName() const
{
    return m_sRoleName;
}

void RoleSorter::setRoleName(const QString& sRoleName)
{
    if (m_sRoleName == sRoleName)
    {
        return;
    }
    m_sRoleName = sRoleName;
    Q_EMIT roleNameChanged();
    invalidate();
}

QString RoleSorter::subKey() const
{
    return m_sSubKey;
}

void RoleSorter::setSubKey(const QString& sSubKey)
{
    if (m_sSubKey == sSubKey)
    {
        return;
    }
    m_sSubKey = sSubKey;
    Q_EMIT subKeyChanged();
    invalidate();
}

QPair<QVariant, QVariant> RoleSorter::sourceData(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                                                 const QQmlSortFilterProxyModel& proxyModel) const
{
    // The name is resolved again on every comparison; a result of -1 means the model has no role
    // with that name.
    const int iRole = proxyModel.roleForName(m_sRoleName);
    if (iRole == -1)
    {
        // This returns a pair of invalid values, and VariantComparison::Compare gives 0 for them.
        // The sorter then cannot tell the rows apart, and the next sorter decides.
        return {};
    }
    // Unlike RoleFilter, this reads the data straight from the source indexes, using the role
    // number resolved above.
    return {SubKeyValue::Extract(sourceLeft.data(iRole), m_sSubKey),
            SubKeyValue::Extract(sourceRight.data(iRole), m_sSubKey)};
}

int RoleSorter::compare(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                        const QQmlSortFilterProxyModel& proxyModel) const
{
    const QPair<QVariant, QVariant> values = sourceData(sourceLeft, sourceRight, proxyModel);
    // Numbers compare by value, so 2 against 10 gives -1. An invalid left value against a valid
    // right value also gives -1.
    return VariantComparison::Compare(values.first, values.second);
}

} // namespace qqsfpm
