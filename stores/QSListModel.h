#pragma once

#include "platform/qsyncable/QSPatchable.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The list model through which the stores show rows to the views. A row is a QVariantMap whose
// entries are its roles; roles are numbered from 256 in the order of the first row's keys and
// grow as later rows bring new keys. Every row that holds the key field ("modelUuid" unless
// told otherwise) is unique by the text of that value: a key index answers look-ups by key
// without a scan, and an operation that would repeat a key changes nothing, silently.
class QSListModel : public QAbstractListModel, public QSPatchable
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static inline const QString s_szModelUuidDefault = QStringLiteral("modelUuid");

    explicit QSListModel(QObject* pParent = nullptr);
    QSListModel(const QString& sKeyField, QObject* pParent = nullptr);
    ~QSListModel() override;

    QString getModelUuidKey() const;
    int count() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList storage() const;
    void setStorage(const QVariantList& list);
    void setRoleNames(const QVariantMap& value);
    void setRoleNames(const QStringList& names);
    void addRoleName(const QString& name);

    bool ModelUuidExist(const QVariantMap& value) const;
    void UpdatelUuidIndexCache(const QVariantMap& value, int iRow);
    void RemoveUuidIndexCache(const QVariantMap& value);
    void ShiftUuidIndexCache(int iFrom, int iDelta);
    QVariantList RemoveDuplicateUuid(const QVariantList& list) const;

    using QObject::setProperty;

public Q_SLOTS:
    void insert(int index, const QVariantList& value) override;
    void move(int from, int to, int count = 1) override;
    void remove(int i, int count = 1) override;
    void set(int index, const QVariantMap& data) override;

    void append(const QVariantMap& value);
    void insert(int index, const QVariantMap& value);
    void clear();
    int indexOf(const QString& field, const QVariant& value) const;
    QVariantMap get(int i) const;
    void setProperty(int index, const QString& property, const QVariant& value);
    void setProperties(int index, const QVariantMap& values);
    QString getRoleName(int role) const;
    int getRole(const QString& roleName) const;

Q_SIGNALS:
    void countChanged();

private:
    bool HasKey(const QVariantMap& value) const;
    QString KeyText(const QVariantMap& value) const;
    bool RowHasKeyText(int iRow, const QString& sKey) const;
    // The map of a row, to change in place (a row that is no map becomes an empty one).
    QVariantMap& RowMap(int iRow);
    int RoleFor(const QString& name);

    QHash<int, QByteArray> m_Roles;
    QHash<QString, int> m_RoleLookup;
    QHash<QString, int> m_KeyIndex;
    QVariantList m_Storage;
    const QString m_sKeyField;
    int m_iHighestRole = Qt::UserRole - 1;
};
