/*
 * Implements the two properties and the value lookup shared by role filters. Each setter ignores
 * an unchanged value; otherwise it stores the value, emits its signal and calls invalidate.
 * sourceData gets the row's value from the proxy by role name and narrows it with
 * SubKeyValue::Extract.
 */
#include "platform/sortfilterproxymodel/RoleFilter.h"

#include "platform/sortfilterproxymodel/QQmlSortFilterProxyModel.h"
#include "platform/sortfilterproxymodel/SubKeyValue.h"

namespace qqsfpm
{

RoleFilter::RoleFilter(QObject* pParent)
    : Filter(pParent)
{
}

RoleFilter::~RoleFilter() = default;

QString RoleFilter::roleName() const
{
    return m_sRoleName;
}

void RoleFilter::setRoleName(const QString& sRoleName)
{
    if (m_sRoleName == sRoleName)
    {
        return;
    }
    m_sRoleName = sRoleName;
    Q_EMIT roleNameChanged();
    invalidate();
}

QString RoleFilter::subKey() const
{
    return m_sSubKey;
}

void RoleFilter::setSubKey(const QString& sSubKey)
{
    if (m_sSubKey == sSubKey)
    {
        return;
    }
    m_sSubKey = sSubKey;
    Q_EMIT subKeyChanged();
    invalidate();
}

QVariant RoleFilter::sourceData(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const
{
    // The proxy resolves the role name; this method only applies the sub-key to the proxy's
    // result.
    return SubKeyValue::Extract(proxyModel.sourceData(sourceIndex, m_sRoleName), m_sSubKey);
}

} // namespace qqsfpm
