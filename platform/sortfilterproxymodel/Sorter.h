#pragma once

#include <QModelIndex>
#include <QObject>

namespace qqsfpm
{

class QQmlSortFilterProxyModel;

// Base of the proxy's sorters. The proxy asks its enabled sorters in descending priority
// (equal priorities in list order); the first one that tells two rows apart decides.
class Sorter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(Qt::SortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY sortOrderChanged)
    Q_PROPERTY(int priority READ priority WRITE setPriority NOTIFY priorityChanged)

public:
    explicit Sorter(QObject* pParent = nullptr);
    ~Sorter() override;

    bool enabled() const;
    void setEnabled(bool bEnabled);
    Qt::SortOrder sortOrder() const;
    void setSortOrder(Qt::SortOrder order);
    int priority() const;
    void setPriority(int iPriority);

    // compare, turned round for descending order.
    int compareRows(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                    const QQmlSortFilterProxyModel& proxyModel) const;

Q_SIGNALS:
    void enabledChanged();
    void sortOrderChanged();
    void priorityChanged();
    // The order this sorter gives has changed: the proxy sorts again.
    void invalidated();

protected:
    // Ascending three-way comparison of two source rows: negative, zero or positive.
    virtual int compare(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                        const QQmlSortFilterProxyModel& proxyModel) const = 0;
    void invalidate();

private:
    bool m_bEnabled = true;
    Qt::SortOrder m_SortOrder = Qt::AscendingOrder;
    int m_iPriority = 0;
};

} // namespace qqsfpm
