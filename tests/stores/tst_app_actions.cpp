/*
 * Checks the action types and the action creator. It tests the type names and their values, and
 * that writing a type property changes the shared static member. It also tests that the creator's
 * signals list each message key as a parameter. Finally, it checks that an action emitted from C++
 * and the same call made from QML reach a bound QFStore as the same dispatched type and message.
 * initTestCase builds one engine, exposes the creator and a types object to QML and binds the
 * store; every test uses these, and cleanupTestCase unbinds the store before the engine goes.
 */
#include "platform/quickflux/QFStore.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/AppActionTypes.h"

#include <QJSValueIterator>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using VRN::AppActionCreator;
using VRN::AppActionTypes;

namespace
{

// The AppActionTypes properties in declaration order. Each property's name and its value must both
// equal its entry here.
const QStringList s_ActionNames = {"SetStoreConfigRequest", "CheckForAppUpdate", "StartAppUpdate",
                                   "NotifyAppUpdateAvailable", "StartUpload", "ImportFirwarePackets",
                                   "DeleteFirmwarePacket", "StartApplication", "CloseApplication",
                                   "ExportLogs"};

// Collects the property names of a JS object in the order the iterator gives them; callers sort
// the result before comparing it with the sorted keys of a QVariantMap.
QStringList Keys(const QJSValue& message)
{
    QStringList keys;
    QJSValueIterator it(message);
    while (it.hasNext())
    {
        it.next();
        keys << it.name();
    }
    return keys;
}

} // namespace

class AppActionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The QML types are registered before the engine exists, and the creator's signals are
        // registered with that engine before any test calls them from QML.
        registerQuickFluxQmlTypes();
        m_pEngine = std::make_unique<QQmlEngine>();
        QVERIFY(AppActionCreator::GetInstance().registerSignals(m_pEngine.get()));
        m_pEngine->rootContext()->setContextProperty(QStringLiteral("AppActions"), &AppActionCreator::GetInstance());
        m_pEngine->rootContext()->setContextProperty(QStringLiteral("ActionTypes"), &m_Types);
        // Binding the store to the creator makes every action the creator emits arrive at the
        // store's dispatched signal, which the emission test spies on.
        m_Store.bind(&AppActionCreator::GetInstance());
    }

    void cleanupTestCase()
    {
        // Undoes initTestCase in reverse order: the store stops listening before the engine is
        // destroyed.
        m_Store.bind(nullptr);
        m_pEngine.reset();
    }

    void TypesHoldTheTenNamesInOrder()
    {
        const QMetaObject& meta = AppActionTypes::staticMetaObject;
        QStringList properties;
        QStringList values;
        // Starting at propertyOffset skips the inherited objectName, so only the properties
        // AppActionTypes declares itself are counted.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        {
            properties << QString::fromLatin1(meta.property(i).name());
            values << meta.property(i).read(&m_Types).toString();
        }
        QCOMPARE(properties, s_ActionNames);
        QCOMPARE(values, s_ActionNames);
        // The static member, the property and the QML lookup through the context all give the same
        // text.
        QCOMPARE(AppActionTypes::ImportFirwarePackets, QStringLiteral("ImportFirwarePackets"));
        QCOMPARE(QQmlExpression(m_pEngine->rootContext(), nullptr, "ActionTypes.ImportFirwarePackets").evaluate(),
                 QVariant(QStringLiteral("ImportFirwarePackets")));
    }

    void WritingATypeReplacesItForEveryUser()
    {
        // setProperty returns true only for a declared, writable property, so this also proves
        // ExportLogs is one. Writing it changes the static member every user reads, and the second
        // write puts the name back for the tests that follow.
        QVERIFY(m_Types.setProperty("ExportLogs", QStringLiteral("ExportLogsRenamed")));
        QCOMPARE(AppActionTypes::ExportLogs, QStringLiteral("ExportLogsRenamed"));
        QVERIFY(m_Types.setProperty("ExportLogs", QStringLiteral("ExportLogs")));
        QCOMPARE(AppActionTypes::ExportLogs, QStringLiteral("ExportLogs"));
    }

    void CreatorDeclaresOneSignalPerActionWithTheMessageKeysAsParameters()
    {
        const QMetaObject& meta = AppActionCreator::staticMetaObject;
        QStringList signatures;
        // From methodOffset on, every method must be a signal, so the creator declares no slots or
        // invokable methods of its own.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        {
            const QMetaMethod method = meta.method(i);
            QVERIFY(method.methodType() == QMetaMethod::Signal);
            QStringList parameters;
            for (int p = 0; p < method.parameterCount(); ++p)
            {
                // Parameter names become the message keys; for example, "StartUpload(QString
                // storeId, ...)" ties the first argument to the key storeId.
                parameters << QString::fromLatin1(method.parameterTypeName(p) + ' ' + method.parameterNames().at(p));
            }
            signatures << QString::fromLatin1(method.name()) + '(' + parameters.join(", ") + ')';
        }
        // Signals are in declaration order, which differs from the type list: StartApplication and
        // CloseApplication come before ImportFirwarePackets here.
        QCOMPARE(signatures,
                 QStringList({"SetStoreConfigRequest(QString szStoreId, QString szItem, QVariant value)",
                              "CheckForAppUpdate()", "StartAppUpdate()", "NotifyAppUpdateAvailable()",
                              "StartUpload(QString storeId, QString manifestUuid, QStringList devicesList)",
                              "StartApplication()", "CloseApplication()",
                              "ImportFirwarePackets(QString storeId, QStringList fileUrlStrings)",
                              "DeleteFirmwarePacket(QString storeId, QString manifestUuid, QString version)",
                              "ExportLogs()"}));
        // GetInstance gives the same object on every call, so the tests and QML share one creator.
        QCOMPARE(&AppActionCreator::GetInstance(), &AppActionCreator::GetInstance());
    }

    void EmissionFromCodeAndCallFromQmlGiveTheSameAction_data()
    {
        QTest::addColumn<std::function<void(AppActionCreator&)>>("emitAction");
        QTest::addColumn<QString>("qmlCall");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariantMap>("message");

        // One data row: how to emit the action from C++, the matching QML call text, and the
        // expected type and message.
        auto row = [](const char* szName, const std::function<void(AppActionCreator&)>& emitAction,
                      const char* szQmlCall, const QString& type, const QVariantMap& message) {
            QTest::newRow(szName) << emitAction << QString::fromLatin1(szQmlCall) << type << message;
        };
        // The config value is a QVariant, so a number, a map and an empty text are each checked to
        // arrive unchanged.
        row(
            "config with a number", [](AppActionCreator& a) { a.SetStoreConfigRequest("s", "item", 7); },
            "AppActions.SetStoreConfigRequest('s', 'item', 7)", "SetStoreConfigRequest",
            {{"szStoreId", "s"}, {"szItem", "item"}, {"value", 7}});
        row(
            "config with a map",
            [](AppActionCreator& a) { a.SetStoreConfigRequest("s", "item", QVariantMap{{"k", "v"}}); },
            "AppActions.SetStoreConfigRequest('s', 'item', {k: 'v'})", "SetStoreConfigRequest",
            {{"szStoreId", "s"}, {"szItem", "item"}, {"value", QVariantMap{{"k", "v"}}}});
        row(
            "config with an empty text", [](AppActionCreator& a) { a.SetStoreConfigRequest("s", "item", ""); },
            "AppActions.SetStoreConfigRequest('s', 'item', '')", "SetStoreConfigRequest",
            {{"szStoreId", "s"}, {"szItem", "item"}, {"value", ""}});
        row(
            "upload", [](AppActionCreator& a) { a.StartUpload("lm", "uuid-1", {"D1", "D2"}); },
            "AppActions.StartUpload('lm', 'uuid-1', ['D1', 'D2'])", "StartUpload",
            {{"storeId", "lm"}, {"manifestUuid", "uuid-1"}, {"devicesList", QVariantList{"D1", "D2"}}});
        // An empty list must still arrive as a JS array, which the array check in the test
        // confirms.
        row(
            "import", [](AppActionCreator& a) { a.ImportFirwarePackets("gw", {}); },
            "AppActions.ImportFirwarePackets('gw', [])", "ImportFirwarePackets",
            {{"storeId", "gw"}, {"fileUrlStrings", QVariantList()}});
        row(
            "delete", [](AppActionCreator& a) { a.DeleteFirmwarePacket("rec", "u", "1.2.3.4"); },
            "AppActions.DeleteFirmwarePacket('rec', 'u', '1.2.3.4')", "DeleteFirmwarePacket",
            {{"storeId", "rec"}, {"manifestUuid", "u"}, {"version", "1.2.3.4"}});
        // Parameterless signals carry an empty message, so each of them expects no keys.
        const QList<std::pair<const char*, void (AppActionCreator::*)()>> parameterless = {
            {"CheckForAppUpdate", &AppActionCreator::CheckForAppUpdate},
            {"StartAppUpdate", &AppActionCreator::StartAppUpdate},
            {"NotifyAppUpdateAvailable", &AppActionCreator::NotifyAppUpdateAvailable},
            {"StartApplication", &AppActionCreator::StartApplication},
            {"CloseApplication", &AppActionCreator::CloseApplication},
            {"ExportLogs", &AppActionCreator::ExportLogs}};
        for (const auto& [szName, signal] : parameterless)
        {
            const QByteArray qmlCall = QByteArray("AppActions.") + szName + "()";
            // The init-capture copies the member pointer because a lambda cannot capture a
            // structured binding before C++20.
            row(szName, [signal = signal](AppActionCreator& a) { (a.*signal)(); }, qmlCall.constData(),
                QString::fromLatin1(szName), {});
        }
    }

    void EmissionFromCodeAndCallFromQmlGiveTheSameAction()
    {
        QFETCH(std::function<void(AppActionCreator&)>, emitAction);
        QFETCH(QString, qmlCall);
        QFETCH(QString, type);
        QFETCH(QVariantMap, message);

        // The spy is made before either call, so it records both dispatches in order: first the
        // C++ one, then the QML one.
        QSignalSpy spy(&m_Store, &QFStore::dispatched);
        emitAction(AppActionCreator::GetInstance());
        QQmlExpression expression(m_pEngine->rootContext(), nullptr, qmlCall);
        expression.evaluate();
        // A QML error such as an unknown function shows up here with its text, rather than as a
        // missing second dispatch.
        QVERIFY2(!expression.hasError(), qPrintable(expression.error().toString()));

        // Exactly one dispatch from each side; a third would mean one call dispatched twice.
        QCOMPARE(spy.count(), 2);
        for (const QList<QVariant>& action : std::as_const(spy))
        {
            QCOMPARE(action.at(0).toString(), type);
            const QJSValue received = action.at(1).value<QJSValue>();
            QVERIFY(received.isObject());
            QStringList keys = Keys(received);
            keys.sort();
            QCOMPARE(keys, message.keys());
            for (auto it = message.cbegin(); it != message.cend(); ++it)
            {
                const QJSValue value = received.property(it.key());
                // Lists must reach QML as JS arrays (for example devicesList ['D1', 'D2']), not as
                // plain objects. ConvertJSObjects then turns nested objects back into QVariantMap
                // and arrays into QVariantList for the value comparison.
                QCOMPARE(value.isArray(), it.value().typeId() == QMetaType::QVariantList);
                QCOMPARE(value.toVariant(QJSValue::ConvertJSObjects), it.value());
            }
        }
    }

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    // The instance exposed to QML as ActionTypes; its properties read and write the static
    // members.
    AppActionTypes m_Types;
    // Bound to the creator during the whole run; the emission test spies on its dispatched signal.
    QFStore m_Store;
};

QTEST_MAIN(AppActionsTest)
#include "tst_app_actions.moc"
