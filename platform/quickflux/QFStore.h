#pragma once

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>

class QFActionCreator;
class QFAppDispatcher;

// A store of the Flux flow. dispatch hands an action first to each child that is itself a store
// (in child order, each doing the same, so depth first), then to the redispatch targets, then,
// when filterFunctionEnabled is set, to a function named after the action's type, and last
// emits dispatched. So handlers connected to dispatched run for the children before the parent.
class QFStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<QObject> children READ childrenList)
    Q_PROPERTY(QQmlListProperty<QFStore> redispatchTargets READ redispatchTargetsList)
    Q_PROPERTY(bool filterFunctionEnabled READ filterFunctionEnabled WRITE setFilterFunctionEnabled NOTIFY
                   filterFunctionEnabledChanged)
    Q_PROPERTY(QObject* bindSource READ bindSource WRITE bind NOTIFY bindSourceChanged)
    Q_CLASSINFO("DefaultProperty", "children")

public:
    explicit QFStore(QObject* pParent = nullptr);
    ~QFStore() override;

    bool filterFunctionEnabled() const;
    void setFilterFunctionEnabled(bool bEnabled);

    QList<QFStore*> redispatchTargets() const;
    void setRedispatchTargets(const QList<QFStore*>& targets);

    QObject* bindSource() const;
    // An action creator (whose dispatcher is followed when it changes) or a dispatcher; the
    // dispatcher's dispatched then reaches dispatch. Null unbinds.
    Q_INVOKABLE void bind(QObject* pSource);

    QQmlListProperty<QObject> childrenList();
    QQmlListProperty<QFStore> redispatchTargetsList();

public Q_SLOTS:
    void dispatch(const QString& type, const QJSValue& message = QJSValue());

Q_SIGNALS:
    void dispatched(const QString& type, const QJSValue& message);
    void filterFunctionEnabledChanged();
    void bindSourceChanged();

private:
    void BindDispatcher(QFAppDispatcher* pDispatcher);

    static void AppendChild(QQmlListProperty<QObject>* pList, QObject* pChild);
    static qsizetype ChildCount(QQmlListProperty<QObject>* pList);
    static QObject* ChildAt(QQmlListProperty<QObject>* pList, qsizetype index);
    static void AppendTarget(QQmlListProperty<QFStore>* pList, QFStore* pTarget);
    static qsizetype TargetCount(QQmlListProperty<QFStore>* pList);
    static QFStore* TargetAt(QQmlListProperty<QFStore>* pList, qsizetype index);
    static void ClearTargets(QQmlListProperty<QFStore>* pList);

    bool m_bFilterFunctionEnabled = false;
    QList<QPointer<QFStore>> m_RedispatchTargets;
    QPointer<QObject> m_pBindSource;
    QMetaObject::Connection m_DispatcherConnection;
    QMetaObject::Connection m_CreatorConnection;
};
