/*
 * Starts the application. It creates the application object, registers the fonts, the QML types
 * and the style, publishes the stores and helpers to QML as context properties, and loads
 * main.qml. Once main.qml has loaded, it binds the application store, starts the application and,
 * in builds with the probe, attaches it.
 */
#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"
#include "Application/Resources/FileLocations.h"
#include "core/LoggerHub.h"
#include "platform/qsyncable/QSyncableQmlTypes.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "platform/sortfilterproxymodel/SortFilterProxyModelQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/AppActionTypes.h"
#include "stores/AppStore.h"
#include "stores/AppVersion.h"
#include "stores/LoggerStore.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlError>
#include <QStringList>
#include <QUrl>
#include <QtDebug>

#ifdef VRN_WITH_UI_PROBE
#include "Application/UiProbe.h"
#endif

// The order matters: the stores exist, have loaded the application data and scan for devices
// before any QML runs; the log store takes the messages only once both stores are built; the
// application store hears the actions only once main.qml has loaded.
int main(int argc, char* argv[])
{
    // Set before anything loads QML, so the engine writes and reads no QML cache files on disk.
    qputenv("QML_DISABLE_DISK_CACHE", "true");
    // The application object must exist before fonts are registered and before the engine is
    // built.
    QGuiApplication application(argc, argv);

    AppVersion appVersion;
    QCoreApplication::setOrganizationName(appVersion.GetOrganizationName());
    QCoreApplication::setApplicationVersion(appVersion.GetQtVersion());

    VRN::LoggerStore& loggerStore = VRN::LoggerStore::GetInstance();
    VRN::LoggerHub::Initialize(&loggerStore);

    VRN::AppFonts::Register();
    VRN::AppActionTypes actionTypes;
    VRN::FileLocations fileLocations;
    registerQuickFluxQmlTypes();
    registerSortFilterProxyModelQmlTypes();
    registerQSyncableQmlTypes();

    QQmlApplicationEngine engine;
    VRN::AppStyle::Select();
    // The import paths must be in place before loading, or main.qml's imports of the style and the
    // helpers would fail.
    VRN::AppStyle::AddImportPaths(engine);

    VRN::AppActionCreator& actionCreator = VRN::AppActionCreator::GetInstance();
    actionCreator.registerSignals(&engine);

    QQmlContext* pContext = engine.rootContext();
    VRN::AppStore& appStore = VRN::AppStore::GetInstance();
    QObject* pZarnGatewayStore = appStore.GetZarnGatewayStore();
    QObject* pLm60TransmitterStore = appStore.GetLm60TransmitterStore();
    QObject* pCorvidChargeDockStore = appStore.GetCorvidChargeDockStore();
    QObject* pRecorderStore = appStore.GetRecorderStore();

    // Context properties are set before loading, so main.qml's bindings find them when they are
    // first evaluated.
    pContext->setContextProperty(QStringLiteral("AppVersion"), &appVersion);
    pContext->setContextProperty(QStringLiteral("AppActions"), &actionCreator);
    pContext->setContextProperty(QStringLiteral("ActionTypes"), &actionTypes);
    pContext->setContextProperty(QStringLiteral("AppStore"), &appStore);
    pContext->setContextProperty(QStringLiteral("loggerStore"), &loggerStore);
    pContext->setContextProperty(QStringLiteral("CorvidChargeDockStore"), pCorvidChargeDockStore);
    pContext->setContextProperty(QStringLiteral("ZarnGatewayStore"), pZarnGatewayStore);
    pContext->setContextProperty(QStringLiteral("Lm60TransmitterStore"), pLm60TransmitterStore);
    pContext->setContextProperty(QStringLiteral("RecorderStore"), pRecorderStore);
    pContext->setContextProperty(VRN::FileLocations::s_szContextName, &fileLocations);

    // Without its window the program would run on with nothing to show: say why and stop.
    QStringList loadErrors;
    // The engine reports load errors through warnings; the lambda collects them for the message
    // below.
    const QMetaObject::Connection errorCollector =
        QObject::connect(&engine, &QQmlEngine::warnings, [&loadErrors](const QList<QQmlError>& warnings) {
            for (const QQmlError& warning : warnings)
                loadErrors.append(warning.toString());
        });
    engine.load(QUrl(QStringLiteral("qrc:/Application/Qml/main.qml"), QUrl::TolerantMode));
    // Only the warnings from loading are collected.
    QObject::disconnect(errorCollector);
    // No root object means main.qml or something it needs failed to load; exit code 1 tells the
    // launcher so.
    if (engine.rootObjects().isEmpty())
    {
        qCritical().noquote() << "The main window could not be loaded:" << loadErrors.join(QStringLiteral("; "));
        return 1;
    }

    appStore.bind(&actionCreator);
    // Emitted only after the store is bound and the window exists.
    Q_EMIT actionCreator.StartApplication();
#ifdef VRN_WITH_UI_PROBE
    // Attached after loading, because the probe looks for the loaded root window.
    VRN::UiProbe::AttachIfRequested(engine);
#endif
    // The stack objects published to QML stay alive for all of exec, since main's locals are
    // destroyed only after it returns.
    return QGuiApplication::exec();
}
