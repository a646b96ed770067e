/*
 * Implements the QML proxy on top of QSortFilterProxyModel. Filters and sorters report changes
 * through invalidated, which only marks a filter or sort pass as pending and calls Schedule.
 * Schedule applies the pending passes at once, or in one queued call when delayed is set, and does
 * nothing between classBegin and componentComplete. filterAcceptsRow and lessThan are the base
 * class's callbacks and read the lists directly, while count follows the row count through the
 * model's own signals. Role names are looked up in a cache of the source's role table, rebuilt
 * when that table changes.
 */
#include "platform/sortfilterproxymodel/QQmlSortFilterProxyModel.h"

#include "platform/sortfilterproxymodel/Filter.h"
#include "platform/sortfilterproxymodel/Sorter.h"

#include <algorithm>

namespace qqsfpm
{

QQmlSortFilterProxyModel::QQmlSortFilterProxyModel(QObject* pParent)
    : QSortFilterProxyModel(pParent)
{
    // Row count changes arrive through these signals, and UpdateCount emits countChanged only when
    // the number really moved.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    {
        connect(this, signal, this, &QQmlSortFilterProxyModel::UpdateCount);
    }
    connect(this, &QAbstractItemModel::modelReset, this, &QQmlSortFilterProxyModel::UpdateCount);
    connect(this, &QAbstractItemModel::layoutChanged, this, &QQmlSortFilterProxyModel::UpdateCount);
    // A new source model may have different roles, so the name cache is dropped and sorting is
    // redone.
    connect(this, &QAbstractProxyModel::sourceModelChanged, this, [this] {
        m_RoleNames.clear();
        m_RoleLookup.clear();
        m_bSortPending = true;
        Schedule();
        UpdateCount();
    });
}

QQmlSortFilterProxyModel::~QQmlSortFilterProxyModel() = default;

int QQmlSortFilterProxyModel::count() const
{
    return rowCount();
}

bool QQmlSortFilterProxyModel::delayed() const
{
    return m_bDelayed;
}

void QQmlSortFilterProxyModel::setDelayed(bool bDelayed)
{
    if (m_bDelayed == bDelayed)
    {
        return;
    }
    m_bDelayed = bDelayed;
    Q_EMIT delayedChanged();
    // Turning delayed off applies at once whatever a queued call would have applied; that queued
    // call still runs later and finds nothing pending.
    if (!bDelayed)
    {
        ApplyPending();
    }
}

void QQmlSortFilterProxyModel::appendSorter(Sorter* pSorter)
{
    if (pSorter == nullptr)
    {
        return;
    }
    m_Sorters.append(pSorter);
    // UniqueConnection stops a sorter appended twice from connecting twice, though the list then
    // holds it twice.
    connect(pSorter, &Sorter::invalidated, this, &QQmlSortFilterProxyModel::OnSortersChanged, Qt::UniqueConnection);
    connect(pSorter, &QObject::destroyed, this, &QQmlSortFilterProxyModel::OnSorterDestroyed, Qt::UniqueConnection);
    OnSortersChanged();
}

void QQmlSortFilterProxyModel::clearSorters()
{
    for (Sorter* pSorter : std::as_const(m_Sorters))
    {
        // Removes every connection from the sorter to the proxy, including the destroyed one, so a
        // cleared sorter's later destruction no longer touches the lists.
        disconnect(pSorter, nullptr, this, nullptr);
    }
    m_Sorters.clear();
    OnSortersChanged();
}

QList<Sorter*> QQmlSortFilterProxyModel::sorters() const
{
    return m_Sorters;
}

void QQmlSortFilterProxyModel::appendFilter(Filter* pFilter)
{
    if (pFilter == nullptr)
    {
        return;
    }
    m_Filters.append(pFilter);
    connect(pFilter, &Filter::invalidated, this, &QQmlSortFilterProxyModel::OnFiltersChanged, Qt::UniqueConnection);
    connect(pFilter, &QObject::destroyed, this, &QQmlSortFilterProxyModel::OnFilterDestroyed, Qt::UniqueConnection);
    OnFiltersChanged();
}

void QQmlSortFilterProxyModel::clearFilters()
{
    for (Filter* pFilter : std::as_const(m_Filters))
    {
        disconnect(pFilter, nullptr, this, nullptr);
    }
    m_Filters.clear();
    OnFiltersChanged();
}

QList<Filter*> QQmlSortFilterProxyModel::filters() const
{
    return m_Filters;
}

void QQmlSortFilterProxyModel::OnSortersChanged()
{
    m_bSortPending = true;
    Schedule();
}

void QQmlSortFilterProxyModel::OnFiltersChanged()
{
    m_bFilterPending = true;
    Schedule();
}

namespace
{

// The object is half destroyed: only its address may be compared, never cast to its own type.
template <typename T>
void RemoveAddress(QList<T*>& list, const QObject* pObject)
{
    list.removeIf([pObject](const T* pItem) { return static_cast<const void*>(pItem) == pObject; });
}

} // namespace

void QQmlSortFilterProxyModel::OnSorterDestroyed(QObject* pSorter)
{
    RemoveAddress(m_Sorters, pSorter);
    // The active list is pruned too, because lessThan reads it until ApplySorting rebuilds it.
    RemoveAddress(m_ActiveSorters, pSorter);
    OnSortersChanged();
}

void QQmlSortFilterProxyModel::OnFilterDestroyed(QObject* pFilter)
{
    RemoveAddress(m_Filters, pFilter);
    OnFiltersChanged();
}

void QQmlSortFilterProxyModel::Schedule()
{
    // Before componentComplete the pending flags only accumulate; componentComplete sets both
    // flags and schedules once.
    if (!m_bComplete)
    {
        return;
    }
    if (!m_bDelayed)
    {
        ApplyPending();
        return;
    }
    // Only one call is queued at a time: five changes before the event loop runs still give one
    // ApplyPending.
    if (!m_bApplyQueued)
    {
        m_bApplyQueued = true;
        QMetaObject::invokeMethod(this, &QQmlSortFilterProxyModel::ApplyPending, Qt::QueuedConnection);
    }
}

void QQmlSortFilterProxyModel::ApplyPending()
{
    // Cleared first, so a change made while applying can queue another pass.
    m_bApplyQueued = false;
    if (m_bFilterPending)
    {
        m_bFilterPending = false;
        invalidateFilter();
    }
    if (m_bSortPending)
    {
        m_bSortPending = false;
        ApplySorting();
    }
}

void QQmlSortFilterProxyModel::ApplySorting()
{
    QList<Sorter*> active;
    std::copy_if(m_Sorters.cbegin(), m_Sorters.cend(), std::back_inserter(active),
                 [](const Sorter* pSorter) { return pSorter->enabled(); });
    // Sorts by descending priority, and stable_sort keeps list order among equal priorities. For
    // example, priorities 1, 3, 1 give the order second, first, third.
    std::stable_sort(active.begin(), active.end(),
                     [](const Sorter* pLeft, const Sorter* pRight) { return pLeft->priority() > pRight->priority(); });
    m_ActiveSorters = active;
    if (m_ActiveSorters.isEmpty())
    {
        // Column -1 turns the base class's sorting off, so rows keep their source order.
        sort(-1);
    }
    else if (sortColumn() != 0)
    {
        // Sorting on column 0 makes the base class call lessThan, which asks the active sorters.
        sort(0, Qt::AscendingOrder);
    }
    else
    {
        // Already sorting on column 0, so invalidate makes the base class filter and sort again
        // with the new sorter order.
        invalidate();
    }
}

void QQmlSortFilterProxyModel::UpdateCount()
{
    const int iCount = rowCount();
    if (iCount == m_iCount)
    {
        return;
    }
    m_iCount = iCount;
    Q_EMIT countChanged();
}

int QQmlSortFilterProxyModel::roleForName(const QString& sRoleName) const
{
    if (sourceModel() == nullptr)
    {
        return -1;
    }
    // A keyed list model adds roles as rows bring new keys: the lookup follows its role table.
    const QHash<int, QByteArray> roleNames = sourceModel()->roleNames();
    // The role table is copied and compared on each call; the name lookup is rebuilt only when the
    // table differs.
    if (roleNames != m_RoleNames)
    {
        m_RoleNames = roleNames;
        m_RoleLookup.clear();
        for (auto it = roleNames.cbegin(); it != roleNames.cend(); ++it)
        {
            m_RoleLookup.insert(QString::fromUtf8(it.value()), it.key());
        }
    }
    return m_RoleLookup.value(sRoleName, -1);
}

QVariant QQmlSortFilterProxyModel::sourceData(const QModelIndex& sourceIndex, const QString& sRoleName) const
{
    const int iRole = roleForName(sRoleName);
    // An unknown role name yields an invalid QVariant without reading the row.
    return iRole == -1 ? QVariant() : sourceIndex.data(iRole);
}

QVariantMap QQmlSortFilterProxyModel::get(int iRow) const
{
    QVariantMap row;
    // Any row outside 0 to count minus 1 gives an invalid index, and so an empty map.
    const QModelIndex proxyIndex = index(iRow, 0);
    if (!proxyIndex.isValid())
    {
        return row;
    }
    const QHash<int, QByteArray> names = roleNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
    {
        row.insert(QString::fromUtf8(it.value()), proxyIndex.data(it.key()));
    }
    return row;
}

int QQmlSortFilterProxyModel::mapFromSource(int iSourceRow) const
{
    if (sourceModel() == nullptr)
    {
        return -1;
    }
    // A missing source row gives an invalid source index, which maps to an invalid proxy index
    // whose row is -1; a filtered-out row gives -1 the same way.
    return mapFromSource(sourceModel()->index(iSourceRow, 0)).row();
}

void QQmlSortFilterProxyModel::classBegin()
{
    // QML calls this before setting properties, so sorters and filters appended while the
    // component is built cause no pass until componentComplete.
    m_bComplete = false;
}

void QQmlSortFilterProxyModel::componentComplete()
{
    m_bComplete = true;
    m_bFilterPending = true;
    m_bSortPending = true;
    Schedule();
}

bool QQmlSortFilterProxyModel::filterAcceptsRow(int iSourceRow, const QModelIndex& sourceParent) const
{
    // Filters look at column 0 of the source row. all_of is true for an empty list, so with no
    // filters every row is kept.
    const QModelIndex sourceIndex = sourceModel()->index(iSourceRow, 0, sourceParent);
    return std::all_of(m_Filters.cbegin(), m_Filters.cend(),
                       [&](const Filter* pFilter) { return pFilter->filterAcceptsRow(sourceIndex, *this); });
}

bool QQmlSortFilterProxyModel::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
{
    // The first sorter that finds a difference decides; zero means equal, and the next sorter is
    // asked.
    for (const Sorter* pSorter : m_ActiveSorters)
    {
        const int iOrder = pSorter->compareRows(sourceLeft, sourceRight, *this);
        if (iOrder != 0)
        {
            return iOrder < 0;
        }
    }
    // Rows that every sorter finds equal fall back to source order: source rows 4 and 7 keep 4
    // before 7.
    return sourceLeft.row() < sourceRight.row();
}

QQmlListProperty<Sorter> QQmlSortFilterProxyModel::sortersList()
{
    return QQmlListProperty<Sorter>(this, nullptr, &QQmlSortFilterProxyModel::AppendSorter,
                                    &QQmlSortFilterProxyModel::SorterCount, &QQmlSortFilterProxyModel::SorterAt,
                                    &QQmlSortFilterProxyModel::ClearSorters);
}

QQmlListProperty<Filter> QQmlSortFilterProxyModel::filtersList()
{
    return QQmlListProperty<Filter>(this, nullptr, &QQmlSortFilterProxyModel::AppendFilter,
                                    &QQmlSortFilterProxyModel::FilterCount, &QQmlSortFilterProxyModel::FilterAt,
                                    &QQmlSortFilterProxyModel::ClearFilters);
}

void QQmlSortFilterProxyModel::AppendSorter(QQmlListProperty<Sorter>* pList, Sorter* pSorter)
{
    // Appending from QML goes through appendSorter, so it makes the same connections and sort pass
    // as an append from C++.
    static_cast<QQmlSortFilterProxyModel*>(pList->object)->appendSorter(pSorter);
}

qsizetype QQmlSortFilterProxyModel::SorterCount(QQmlListProperty<Sorter>* pList)
{
    return static_cast<QQmlSortFilterProxyModel*>(pList->object)->m_Sorters.size();
}

Sorter* QQmlSortFilterProxyModel::SorterAt(QQmlListProperty<Sorter>* pList, qsizetype index)
{
    return static_cast<QQmlSortFilterProxyModel*>(pList->object)->m_Sorters.value(index);
}

void QQmlSortFilterProxyModel::ClearSorters(QQmlListProperty<Sorter>* pList)
{
    static_cast<QQmlSortFilterProxyModel*>(pList->object)->clearSorters();
}

void QQmlSortFilterProxyModel::AppendFilter(QQmlListProperty<Filter>* pList, Filter* pFilter)
{
    static_cast<QQmlSortFilterProxyModel*>(pList->object)->appendFilter(pFilter);
}

qsizetype QQmlSortFilterProxyModel::FilterCount(QQmlListProperty<Filter>* pList)
{
    return static_cast<QQmlSortFilterProxyModel*>(pList->object)->m_Filters.size();
}

Filter* QQmlSortFilterProxyModel::FilterAt(QQmlListProperty<Filter>* pList, qsizetype index)
{
    return static_cast<QQmlSortFilterProxyModel*>(pList->object)->m_Filters.value(index);
}

void QQmlSortFilterProxyModel::ClearFilters(QQmlListProperty<Filter>* pList)
{
    static_cast<QQmlSortFilterProxyModel*>(pList->object)->clearFilters();
}

} // namespace qqsfpm
