#pragma once

#include "platform/sortfilterproxymodel/RoleFilter.h"

namespace qqsfpm
{

// Keeps the rows whose value equals value (numbers compare by value whatever their type);
// without a value every row stays.
class ValueFilter : public RoleFilter
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    explicit ValueFilter(QObject* pParent = nullptr);
    ~ValueFilter() override;

    QVariant value() const;
    void setValue(const QVariant& value);

Q_SIGNALS:
    void valueChanged();

protected:
    bool filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const override;

private:
    QVariant m_Value;
};

} // namespace qqsfpm
