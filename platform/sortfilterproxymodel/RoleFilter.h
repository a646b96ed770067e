#pragma once

#include "platform/sortfilterproxymodel/Filter.h"

#include <QVariant>

namespace qqsfpm
{

// Base of the filters that test the value of one role. With subKey set, the role's value is
// read as a map and its entry subKey is what is tested.
class RoleFilter : public Filter
{
    Q_OBJECT
    Q_PROPERTY(QString roleName READ roleName WRITE setRoleName NOTIFY roleNameChanged)
    Q_PROPERTY(QString subKey READ subKey WRITE setSubKey NOTIFY subKeyChanged)

public:
    explicit RoleFilter(QObject* pParent = nullptr);
    ~RoleFilter() override;

    QString roleName() const;
    void setRoleName(const QString& sRoleName);
    QString subKey() const;
    void setSubKey(const QString& sSubKey);

    // The value tested; invalid when the model has no role of that name.
    QVariant sourceData(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const;

Q_SIGNALS:
    void roleNameChanged();
    void subKeyChanged();

private:
    QString m_sRoleName;
    QString m_sSubKey;
};

} // namespace qqsfpm
