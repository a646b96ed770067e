/*
 * Sets up the environment for a Qt Quick test run of the application's pages. Qt Quick Test calls
 * applicationAvailable once, before any engine exists: it builds a temporary home, a virtual USB
 * root and a rig over it, creates the stores, shortens their scan period, and registers fonts, QML
 * types and the style. qmlEngineAvailable then runs for each test file's engine, publishing the
 * stores and rigs as context properties and binding the app store to the action creator.
 * cleanupTestCase undoes that binding and drops the rig.
 */
#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"
#include "Application/Resources/FileLocations.h"
#include "platform/qsyncable/QSyncableQmlTypes.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "platform/sortfilterproxymodel/SortFilterProxyModelQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/AppActionTypes.h"
#include "stores/AppStore.h"
#include "stores/AppVersion.h"
#include "stores/FamilyStore.h"
#include "stores/LoggerStore.h"
#include "stores/QSListModel.h"
#include "tests/app/AppTestRig.h"
#include "tests/app/LogDiskRig.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

namespace
{

// Devices come and go in tests within a few scanner periods.
constexpr unsigned int s_dwScanPeriod = 50;

} // namespace

// Builds the application's stores and publishes them to each test file's engine as the program
// does, over a temporary home and a folder of virtual USB devices.
class AppPagesSetup : public QObject
{
    Q_OBJECT

public:
    // Keyed list models for the sort header tests, as the stores hand them to the views.
    Q_INVOKABLE QSListModel* createKeyedModel(const QString& sKeyField)
    {
        auto* pModel = new QSListModel(sKeyField);
        // The engine deletes the model once the test script no longer refers to it, so the caller
        // never frees it.
        QJSEngine::setObjectOwnership(pModel, QJSEngine::JavaScriptOwnership);
        return pModel;
    }

public Q_SLOTS:
    void applicationAvailable()
    {
        // qFatal ends the whole run rather than failing one test, since every test depends on
        // these stores.
        if (!VRN::Test::InPrivateNetwork())
            qFatal("The stores scan for devices: run these tests through tools/netns-run.");
        // The rig holds the USB root by reference, so the root is made first; members are
        // destroyed in reverse order, which ends the rig before the root.
        m_pHome = std::make_unique<VRN::Test::TemporaryHome>();
        m_pUsbRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        m_pRig = std::make_unique<VRN::Test::AppTestRig>(*m_pUsbRoot);
        QCoreApplication::setOrganizationName(AppVersion::GetOrganizationName());
        VRN::LoggerStore::GetInstance();
        VRN::AppStore& appStore = VRN::AppStore::GetInstance();
        for (QObject* pStore : {appStore.GetZarnGatewayStore(), appStore.GetLm60TransmitterStore(),
                                appStore.GetCorvidChargeDockStore(), appStore.GetRecorderStore()})
        {
            // qobject_cast yields null for any store that is not a FamilyStore, and that store
            // keeps its own scanner period.
            if (auto* pFamily = qobject_cast<VRN::FamilyStore*>(pStore))
                pFamily->GetDeviceController()->SetScannerPeriod(s_dwScanPeriod);
        }
        VRN::AppFonts::Register();
        registerQuickFluxQmlTypes();
        registerSortFilterProxyModelQmlTypes();
        registerQSyncableQmlTypes();
        VRN::AppStyle::Select();
    }

    void qmlEngineAvailable(QQmlEngine* pEngine)
    {
        VRN::AppStyle::AddImportPaths(*pEngine);
        VRN::AppActionCreator& actionCreator = VRN::AppActionCreator::GetInstance();
        // Runs for each engine, so every test file's QML can reach the action creator's signals.
        actionCreator.registerSignals(pEngine);
        VRN::AppStore& appStore = VRN::AppStore::GetInstance();
        QQmlContext* pContext = pEngine->rootContext();
        pContext->setContextProperty(QStringLiteral("AppVersion"), &m_AppVersion);
        pContext->setContextProperty(QStringLiteral("AppActions"), &actionCreator);
        pContext->setContextProperty(QStringLiteral("ActionTypes"), &m_ActionTypes);
        pContext->setContextProperty(QStringLiteral("AppStore"), &appStore);
        pContext->setContextProperty(QStringLiteral("loggerStore"), &VRN::LoggerStore::GetInstance());
        pContext->setContextProperty(QStringLiteral("CorvidChargeDockStore"), appStore.GetCorvidChargeDockStore());
        pContext->setContextProperty(QStringLiteral("ZarnGatewayStore"), appStore.GetZarnGatewayStore());
        pContext->setContextProperty(QStringLiteral("Lm60TransmitterStore"), appStore.GetLm60TransmitterStore());
        pContext->setContextProperty(QStringLiteral("RecorderStore"), appStore.GetRecorderStore());
        // Published under the name FileLocations defines, so the QML and this setup agree on the
        // name.
        pContext->setContextProperty(VRN::FileLocations::s_szContextName, &m_FileLocations);
        pContext->setContextProperty(QStringLiteral("QmlRig"), m_pRig.get());
        pContext->setContextProperty(QStringLiteral("QmlSetup"), this);
        pContext->setContextProperty(QStringLiteral("LogDiskRig"), &m_LogDiskRig);
        // Binds only after every context property is set on this engine.
        appStore.bind(&actionCreator);
    }

    void cleanupTestCase()
    {
        // Unbinds the store from the action creator before the rig it may use goes away.
        VRN::AppStore::GetInstance().bind(nullptr);
        m_pRig.reset();
    }

private:
    AppVersion m_AppVersion;
    VRN::FileLocations m_FileLocations;
    VRN::AppActionTypes m_ActionTypes;
    std::unique_ptr<VRN::Test::TemporaryHome> m_pHome;
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pUsbRoot;
    std::unique_ptr<VRN::Test::AppTestRig> m_pRig;
    // Published to QML as LogDiskRig.
    VRN::Test::LogDiskRig m_LogDiskRig;
};

// Generates main for the tst_app_pages test run, with AppPagesSetup as its setup object.
QUICK_TEST_MAIN_WITH_SETUP(tst_app_pages, AppPagesSetup)
#include "tst_app_pages.moc"
