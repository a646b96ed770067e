/*
 * Declares the range filter, a role filter with four QML properties: a lower and an upper bound,
 * and for each bound whether a value equal to it passes. filterRow is the override that decides
 * whether a source row stays, and it reads the row's value through the role filter's sourceData.
 * The bounds are QVariants, so any type that QVariant holds can serve as a limit.
 */
#pragma once

#include "platform/sortfilterproxymodel/RoleFilter.h"

namespace qqsfpm
{

// Keeps the rows whose value lies between the bounds; a bound left unset does not limit, and
// each bound is inclusive unless told otherwise.
class RangeFilter : public RoleFilter
{
    Q_OBJECT
    Q_PROPERTY(QVariant minimumValue READ minimumValue WRITE setMinimumValue NOTIFY minimumValueChanged)
    Q_PROPERTY(bool minimumInclusive READ minimumInclusive WRITE setMinimumInclusive NOTIFY
                   minimumInclusiveChanged)
    Q_PROPERTY(QVariant maximumValue READ maximumValue WRITE setMaximumValue NOTIFY maximumValueChanged)
    Q_PROPERTY(bool maximumInclusive READ maximumInclusive WRITE setMaximumInclusive NOTIFY
                   maximumInclusiveChanged)

public:
    explicit RangeFilter(QObject* pParent = nullptr);
    ~RangeFilter() override;

    QVariant minimumValue() const;
    void setMinimumValue(const QVariant& value);
    bool minimumInclusive() const;
    void setMinimumInclusive(bool bInclusive);
    QVariant maximumValue() const;
    void setMaximumValue(const QVariant& value);
    bool maximumInclusive() const;
    void setMaximumInclusive(bool bInclusive);

Q_SIGNALS:
    void minimumValueChanged();
    void minimumInclusiveChanged();
    void maximumValueChanged();
    void maximumInclusiveChanged();

protected:
    bool filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const override;

private:
    // Takes the member to change, its new value and, as a pointer to a member function, the signal
    // that announces the change, so one template serves both the QVariant bounds and the bool
    // flags.
    template <typename T>
    void Set(T& member, const T& value, void (RangeFilter::*changed)());

    // Default-constructed and therefore invalid, which means there is no lower bound until one is
    // set.
    QVariant m_MinimumValue;
    bool m_bMinimumInclusive = true;
    // Invalid by default in the same way, which means there is no upper bound.
    QVariant m_MaximumValue;
    bool m_bMaximumInclusive = true;
};

} // namespace qqsfpm
