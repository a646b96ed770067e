#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QQmlListProperty>
#include <QQmlParserStatus>
#include <QSortFilterProxyModel>
#include <QVariantMap>

namespace qqsfpm
{

class Filter;
class Sorter;

// The QML sort and filter proxy ("SortFilterProxyModel"): a row stays when every enabled filter
// accepts it, and rows are ordered by the enabled sorters in descending priority, equal
// priorities in list order; rows that all sorters find equal keep their source order. With
// delayed set, changes of sorters and filters are applied once on a later pass of the event
// loop, however many arrive before it.
class QQmlSortFilterProxyModel : public QSortFilterProxyModel, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool delayed READ delayed WRITE setDelayed NOTIFY delayedChanged)
    Q_PROPERTY(QQmlListProperty<qqsfpm::Filter> filters READ filtersList)
    Q_PROPERTY(QQmlListProperty<qqsfpm::Sorter> sorters READ sortersList)

public:
    explicit QQmlSortFilterProxyModel(QObject* pParent = nullptr);
    ~QQmlSortFilterProxyModel() override;

    int count() const;
    bool delayed() const;
    void setDelayed(bool bDelayed);

    // The proxy does not own its sorters and filters; a destroyed one leaves the list.
    void appendSorter(Sorter* pSorter);
    void clearSorters();
    QList<Sorter*> sorters() const;
    void appendFilter(Filter* pFilter);
    void clearFilters();
    QList<Filter*> filters() const;

    QQmlListProperty<Filter> filtersList();
    QQmlListProperty<Sorter> sortersList();

    // The source model's number for a role name; -1 when it has none.
    int roleForName(const QString& sRoleName) const;
    QVariant sourceData(const QModelIndex& sourceIndex, const QString& sRoleName) const;

    // A proxy row's roles by name; an empty map outside the rows.
    Q_INVOKABLE QVariantMap get(int iRow) const;
    // The proxy row that shows a source row; -1 when it is filtered out or does not exist.
    Q_INVOKABLE int mapFromSource(int iSourceRow) const;
    using QSortFilterProxyModel::mapFromSource;

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void countChanged();
    void delayedChanged();

protected:
    bool filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const override;

private:
    void OnSortersChanged();
    void OnFiltersChanged();
    void OnSorterDestroyed(QObject* pSorter);
    void OnFilterDestroyed(QObject* pFilter);
    void Schedule();
    void ApplyPending();
    void ApplySorting();
    void UpdateCount();

    static void AppendSorter(QQmlListProperty<Sorter>* pList, Sorter* pSorter);
    static qsizetype SorterCount(QQmlListProperty<Sorter>* pList);
    static Sorter* SorterAt(QQmlListProperty<Sorter>* pList, qsizetype index);
    static void ClearSorters(QQmlListProperty<Sorter>* pList);
    static void AppendFilter(QQmlListProperty<Filter>* pList, Filter* pFilter);
    static qsizetype FilterCount(QQmlListProperty<Filter>* pList);
    static Filter* FilterAt(QQmlListProperty<Filter>* pList, qsizetype index);
    static void ClearFilters(QQmlListProperty<Filter>* pList);

    QList<Sorter*> m_Sorters;
    // The enabled sorters in the order they are asked: priority first, then list order.
    QList<Sorter*> m_ActiveSorters;
    QList<Filter*> m_Filters;
    bool m_bDelayed = false;
    bool m_bComplete = true;
    bool m_bSortPending = false;
    bool m_bFilterPending = false;
    bool m_bApplyQueued = false;
    int m_iCount = 0;
    mutable QHash<int, QByteArray> m_RoleNames;
    mutable QHash<QString, int> m_RoleLookup;
};

} // namespace qqsfpm
