/*
 * A list model whose rows are QVariantMaps kept in one QVariantList. Role numbers are assigned
 * from Qt::UserRole upward, from the first row's keys and later from any unknown key a change
 * brings. One key field, the constructor's or s_szModelUuidDefault, makes rows unique. m_KeyIndex
 * maps each row's key text to its row number, and every method that adds, removes or reorders rows
 * keeps that cache in step with the row positions and refuses rows whose key is already listed.
 * Each change is wrapped in the matching begin/end notification, and countChanged follows any
 * change in size.
 */
#include "stores/QSListModel.h"

#include <QSet>

QSListModel::QSListModel(QObject* pParent)
    : QSListModel(s_szModelUuidDefault, pParent)
{
}

QSListModel::QSListModel(const QString& sKeyField, QObject* pParent)
    : QAbstractListModel(pParent), m_sKeyField(sKeyField)
{
}

QSListModel::~QSListModel() = default;

QString QSListModel::getModelUuidKey() const
{
    return m_sKeyField;
}

int QSListModel::count() const
{
    return static_cast<int>(m_Storage.size());
}

int QSListModel::rowCount(const QModelIndex&) const
{
    return count();
}

QVariant QSListModel::data(const QModelIndex& index, int role) const
{
    const int iRow = index.row();
    if (iRow < 0 || iRow >= count())
    {
        return QVariant();
    }
    const auto it = m_Roles.constFind(role);
    if (it == m_Roles.cend())
    {
        return QVariant();
    }
    // The type is checked before the cast so the row's map is read in place rather than copied.
    const QVariant& row = m_Storage.at(iRow);
    if (row.typeId() != QMetaType::QVariantMap)
    {
        return QVariant();
    }
    return static_cast<const QVariantMap*>(row.constData())->value(QString::fromUtf8(it.value()));
}

QHash<int, QByteArray> QSListModel::roleNames() const
{
    return m_Roles;
}

QVariantList QSListModel::storage() const
{
    return m_Storage;
}

bool QSListModel::HasKey(const QVariantMap& value) const
{
    return value.contains(m_sKeyField);
}

QString QSListModel::KeyText(const QVariantMap& value) const
{
    return value.value(m_sKeyField).toString();
}

bool QSListModel::ModelUuidExist(const QVariantMap& value) const
{
    // Rows without the key field are never treated as duplicates.
    if (!HasKey(value) || m_KeyIndex.isEmpty())
    {
        return false;
    }
    return m_KeyIndex.contains(KeyText(value));
}

void QSListModel::UpdatelUuidIndexCache(const QVariantMap& value, int iRow)
{
    if (HasKey(value))
    {
        m_KeyIndex.insert(KeyText(value), iRow);
    }
}

void QSListModel::RemoveUuidIndexCache(const QVariantMap& value)
{
    if (HasKey(value))
    {
        m_KeyIndex.remove(KeyText(value));
    }
}

// Moves cached rows at or after iFrom by iDelta. Inserting at row 2 shifts rows 2, 3, 4 to 3, 4,
// 5, which frees row 2 for the new key.
void QSListModel::ShiftUuidIndexCache(int iFrom, int iDelta)
{
    for (auto it = m_KeyIndex.begin(); it != m_KeyIndex.end(); ++it)
    {
        if (it.value() >= iFrom)
        {
            it.value() += iDelta;
        }
    }
}

// Drops map rows whose key is already cached or repeats an earlier row of the list. Rows that are
// not maps, or that have no key, are all kept.
QVariantList QSListModel::RemoveDuplicateUuid(const QVariantList& list) const
{
    QVariantList unique;
    QSet<QString> seen;
    for (const QVariant& item : list)
    {
        const QVariantMap value = item.toMap();
        if (item.typeId() == QMetaType::QVariantMap && HasKey(value))
        {
            const QString sKey = KeyText(value);
            if (m_KeyIndex.contains(sKey) || seen.contains(sKey))
            {
                continue;
            }
            seen.insert(sKey);
        }
        unique.append(item);
    }
    return unique;
}

void QSListModel::setRoleNames(const QVariantMap& value)
{
    setRoleNames(value.keys());
}

// Renumbers from scratch: the names in order get Qt::UserRole, Qt::UserRole+1 and so on. A
// QVariantMap passes its keys sorted.
void QSListModel::setRoleNames(const QStringList& names)
{
    m_Roles.clear();
    m_RoleLookup.clear();
    m_iHighestRole = Qt::UserRole - 1;
    for (const QString& name : names)
    {
        addRoleName(name);
    }
}

void QSListModel::addRoleName(const QString& name)
{
    ++m_iHighestRole;
    m_Roles.insert(m_iHighestRole, name.toUtf8());
    m_RoleLookup.insert(name, m_iHighestRole);
}

// Unknown names get the next free role, so set() can report a field that the first row lacked.
int QSListModel::RoleFor(const QString& name)
{
    const auto it = m_RoleLookup.constFind(name);
    if (it != m_RoleLookup.cend())
    {
        return it.value();
    }
    addRoleName(name);
    return m_iHighestRole;
}

void QSListModel::append(const QVariantMap& value)
{
    if (ModelUuidExist(value))
    {
        return;
    }
    if (m_Roles.isEmpty())
    {
        setRoleNames(value);
    }
    // The new row's number is the old count, taken before the row is stored.
    const int iRow = count();
    beginInsertRows(QModelIndex(), iRow, iRow);
    UpdatelUuidIndexCache(value, iRow);
    m_Storage.append(value);
    endInsertRows();
    Q_EMIT countChanged();
}

void QSListModel::insert(int index, const QVariantMap& value)
{
    if (index < 0 || index > count() || ModelUuidExist(value))
    {
        return;
    }
    if (m_Roles.isEmpty())
    {
        setRoleNames(value);
    }
    beginInsertRows(QModelIndex(), index, index);
    m_Storage.insert(index, value);
    // Shifted before the new key is cached, so the shift does not move the new row's entry as
    // well.
    ShiftUuidIndexCache(index, 1);
    UpdatelUuidIndexCache(value, index);
    endInsertRows();
    Q_EMIT countChanged();
}

void QSListModel::insert(int index, const QVariantList& value)
{
    if (value.isEmpty())
    {
        return;
    }
    if (value.size() == 1)
    {
        insert(index, value.first().toMap());
        return;
    }
    if (index < 0 || index > count())
    {
        return;
    }
    if (m_Roles.isEmpty())
    {
        setRoleNames(value.first().toMap());
    }
    // Roles are taken from the first element even if it is later dropped as a duplicate.
    const QVariantList rows = RemoveDuplicateUuid(value);
    if (rows.isEmpty())
    {
        return;
    }
    // The rows announced are only those that survive the duplicate check.
    beginInsertRows(QModelIndex(), index, index + static_cast<int>(rows.size()) - 1);
    // Cut and rebuilt rather than inserted one by one, so every appended row is cached at its
    // final position. Inserting [X,Y] at 1 into [A,B] gives [A,X,Y,B], with B recached at 3.
    const QVariantList tail = m_Storage.mid(index);
    m_Storage.resize(index);
    for (const QVariantList* pPart : {&rows, &tail})
    {
        for (const QVariant& row : *pPart)
        {
            UpdatelUuidIndexCache(row.toMap(), count());
            m_Storage.append(row);
        }
    }
    endInsertRows();
    Q_EMIT countChanged();
}

void QSListModel::remove(int i, int count)
{
    if (count < 1 || i < 0 || i + count > this->count())
    {
        return;
    }
    beginRemoveRows(QModelIndex(), i, i + count - 1);
    for (int n = 0; n < count; ++n)
    {
        // The row removed is always at i, because each removal pulls the next row into place.
        RemoveUuidIndexCache(m_Storage.at(i).toMap());
        m_Storage.removeAt(i);
    }
    // Rows after the removed block move up by count. Removing 2 rows at 1 from 5 rows maps the
    // cached 3 and 4 to 1 and 2.
    ShiftUuidIndexCache(i + count, -count);
    endRemoveRows();
    Q_EMIT countChanged();
}

void QSListModel::move(int from, int to, int count)
{
    // A backward move is the forward move of the rows it jumps over.
    if (count > 0 && to < from)
    {
        // For example, move(3,1,2) becomes move(1,3,2): the rows at 1 and 2 step forward past the
        // two moved rows.
        const int iJumped = from - to;
        from = to;
        to += count;
        count = iJumped;
    }
    if (count <= 0 || from == to || from < 0 || to < 0 || from + count > this->count() ||
        to + count > this->count())
    {
        return;
    }
    // In Qt's notation the destination is the pre-move row before which the block lands, to +
    // count for a forward move.
    beginMoveRows(QModelIndex(), from, from + count - 1, QModelIndex(), to + count);
    // The jumped rows come first, then the block. From [A,B,C,D,E,F], move(1,3,2) writes D,E,B,C
    // into rows 1 to 4, so B ends at 3. Only these rows are recached.
    const QVariantList moved = m_Storage.mid(from + count, to - from) + m_Storage.mid(from, count);
    for (int i = 0; i < moved.size(); ++i)
    {
        m_Storage[from + i] = moved.at(i);
        UpdatelUuidIndexCache(moved.at(i).toMap(), from + i);
    }
    endMoveRows();
}

void QSListModel::clear()
{
    if (m_Storage.isEmpty())
    {
        return;
    }
    beginRemoveRows(QModelIndex(), 0, count() - 1);
    m_Storage.clear();
    m_KeyIndex.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

int QSListModel::indexOf(const QString& field, const QVariant& value) const
{
    if (field == m_sKeyField)
    {
        // The key field is answered from the cache; the bounds check keeps a stale entry from
        // yielding a row outside the list.
        const int iRow = m_KeyIndex.value(value.toString(), -1);
        return iRow >= 0 && iRow < count() ? iRow : -1;
    }
    // Other fields are scanned in order, and the first equal value wins.
    for (int i = 0; i < count(); ++i)
    {
        const QVariantMap row = m_Storage.at(i).toMap();
        const auto it = row.constFind(field);
        if (it != row.cend() && it.value() == value)
        {
            return i;
        }
    }
    return -1;
}

QVariantMap QSListModel::get(int i) const
{
    if (i < 0 || i >= count())
    {
        return QVariantMap();
    }
    return m_Storage.at(i).toMap();
}

bool QSListModel::RowHasKeyText(int iRow, const QString& sKey) const
{
    const QVariant& row = m_Storage.at(iRow);
    if (row.typeId() != QMetaType::QVariantMap)
    {
        return false;
    }
    const QVariantMap& value = *static_cast<const QVariantMap*>(row.constData());
    return HasKey(value) && KeyText(value) == sKey;
}

QVariantMap& QSListModel::RowMap(int iRow)
{
    QVariant& row = m_Storage[iRow];
    if (row.typeId() != QMetaType::QVariantMap)
    {
        row = QVariantMap();
    }
    // A row that was not a map is replaced by an empty one, so the reference always points into a
    // stored map.
    return *static_cast<QVariantMap*>(row.data());
}

void QSListModel::set(int index, const QVariantMap& data)
{
    if (index < 0 || index > count())
    {
        return;
    }
    // A key held by another row is refused; its own key at this row is allowed.
    if (ModelUuidExist(data) && m_KeyIndex.value(KeyText(data)) != index)
    {
        return;
    }
    // An index one past the end appends, with append's own duplicate check.
    if (index == count())
    {
        append(data);
        return;
    }
    QVariantMap& row = RowMap(index);
    // The old key is uncached first because the merged data may change it; it is recached
    // afterwards.
    RemoveUuidIndexCache(row);
    QList<int> changedRoles;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
    {
        const auto current = row.constFind(it.key());
        // Unchanged values are skipped, so only roles whose value actually changed are reported.
        if (current != row.cend() && current.value() == it.value())
        {
            continue;
        }
        changedRoles.append(RoleFor(it.key()));
        row.insert(it.key(), it.value());
    }
    UpdatelUuidIndexCache(row, index);
    const QModelIndex changed = this->index(index);
    Q_EMIT dataChanged(changed, changed, changedRoles);
}

void QSListModel::setProperties(int index, const QVariantMap& values)
{
    if (index < 0 || index >= count())
    {
        return;
    }
    const auto key = values.constFind(m_sKeyField);
    // The key field may be given only with the row's current value; it is never written here.
    // Other fields are all reported as changed, even when equal.
    if (key != values.cend() && !RowHasKeyText(index, key.value().toString()))
    {
        return;
    }
    QVariantMap& row = RowMap(index);
    QList<int> changedRoles;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
    {
        if (it.key() == m_sKeyField)
        {
            continue;
        }
        changedRoles.append(RoleFor(it.key()));
        row.insert(it.key(), it.value());
    }
    const QModelIndex changed = this->index(index);
    Q_EMIT dataChanged(changed, changed, changedRoles);
}

void QSListModel::setProperty(int index, const QString& property, const QVariant& value)
{
    setProperties(index, {{property, value}});
}

QString QSListModel::getRoleName(int role) const
{
    return QString::fromUtf8(m_Roles.value(role));
}

int QSListModel::getRole(const QString& roleName) const
{
    return m_RoleLookup.value(roleName, -1);
}

void QSListModel::setStorage(const QVariantList& list)
{
    if (m_Roles.isEmpty() && !list.isEmpty())
    {
        setRoleNames(list.first().toMap());
    }
    const int iPreviousCount = count();
    beginResetModel();
    // Cleared before the duplicate check, which would otherwise drop every row whose key was
    // already listed.
    m_KeyIndex.clear();
    m_Storage = RemoveDuplicateUuid(list);
    for (int i = 0; i < count(); ++i)
    {
        UpdatelUuidIndexCache(m_Storage.at(i).toMap(), i);
    }
    endResetModel();
    if (count() != iPreviousCount)
    {
        Q_EMIT countChanged();
    }
}
