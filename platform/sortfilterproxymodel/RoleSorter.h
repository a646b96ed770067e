#pragma once

#include "platform/sortfilterproxymodel/Sorter.h"

#include <QPair>
#include <QVariant>

namespace qqsfpm
{

// Sorts by the value of one role. With subKey set, the role's value is read as a map and its
// entry subKey is what is compared (rows of keyed list models hold most values as maps).
class RoleSorter : public Sorter
{
    Q_OBJECT
    Q_PROPERTY(QString roleName READ roleName WRITE setRoleName NOTIFY roleNameChanged)
    Q_PROPERTY(QString subKey READ subKey WRITE setSubKey NOTIFY subKeyChanged)

public:
    explicit RoleSorter(QObject* pParent = nullptr);
    ~RoleSorter() override;

    QString roleName() const;
    void setRoleName(const QString& sRoleName);
    QString subKey() const;
    void setSubKey(const QString& sSubKey);

    // The two values compared; both invalid when the model has no role of that name.
    QPair<QVariant, QVariant> sourceData(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                                         const QQmlSortFilterProxyModel& proxyModel) const;

Q_SIGNALS:
    void roleNameChanged();
    void subKeyChanged();

protected:
    int compare(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                const QQmlSortFilterProxyModel& proxyModel) const override;

private:
    QString m_sRoleName;
    QString m_sSubKey;
};

} // namespace qqsfpm
