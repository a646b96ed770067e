/*
 * Runs the QML quick tests for the platform modules. Setup registers the QuickFlux,
 * SortFilterProxyModel and QSyncable QML types when the test application becomes available. When
 * an engine is created, it exposes its KeyedModels member as the context property "KeyedModels",
 * so QML test files can create keyed QSListModel instances by calling create with a key field
 * name.
 */
#include "platform/qsyncable/QSyncableQmlTypes.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "platform/sortfilterproxymodel/SortFilterProxyModelQmlTypes.h"
#include "stores/QSListModel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Hands QML a fresh keyed list model, as the stores hand theirs to the views.
class KeyedModels : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE QSListModel* create(const QString& sKeyField)
    {
        auto* pModel = new QSListModel(sKeyField);
        // JavaScript ownership lets the engine's collector delete each returned model once QML
        // drops every reference, so repeated create calls do not pile up models.
        QJSEngine::setObjectOwnership(pModel, QJSEngine::JavaScriptOwnership);
        return pModel;
    }
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        registerQuickFluxQmlTypes();
        registerSortFilterProxyModelQmlTypes();
        registerQSyncableQmlTypes();
    }

    void qmlEngineAvailable(QQmlEngine* pEngine)
    {
        pEngine->rootContext()->setContextProperty(QStringLiteral("KeyedModels"), &m_Models);
    }

private:
    KeyedModels m_Models;
};

QUICK_TEST_MAIN_WITH_SETUP(qml_platform_modules, Setup)
#include "tst_qml_platform_modules.moc"
