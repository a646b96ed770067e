/*
 * Checks the QuickFlux dispatch path from an action creator, through middlewares, into a tree of
 * stores. It does this by driving a QML fixture and comparing the entries the fixture writes into
 * root.log. init builds a new engine and fixture for every test and finds the creator by its
 * object name. Each test then invokes one of the creator's signals through the meta-object system
 * and reads the log back with Log. Two tests use QFAppDispatcher, QFStore and QFActionCreator from
 * C++ alone, and one checks that QML and C++ reach the same per-engine AppDispatcher.
 */
#include "platform/quickflux/QFActionCreator.h"
#include "platform/quickflux/QFAppDispatcher.h"
#include "platform/quickflux/QFStore.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <memory>

namespace
{

// A creator with its own actions in QML, two middlewares in front of the stores and a store
// tree bound to the creator. Every step writes one entry into root.log.
const char* const s_szFluxFixture = R"(
import QtQuick 2.15
import QuickFlux 1.1

Item {
    id: root
    property var log: []
    property var held: null
    function record(entry) { log.push(entry) }

    ActionCreator {
        id: actions
        objectName: "actions"
        signal ping(string text)
        signal askFirst(string text)
        signal refused()
        signal routed(int n)
    }

    MiddlewareList {
        applyTarget: actions

        Middleware {
            id: first
            function dispatch(type, message) {
                root.record("first:" + type)
                if (type === "askFirst") {
                    root.held = {type: type, message: message}
                    dialog.start()
                    return
                }
                if (type === "refused")
                    return
                next(type, message)
            }
            Timer {
                id: dialog
                interval: 10
                onTriggered: first.next(root.held.type, root.held.message)
            }
        }

        Middleware {
            filterFunctionEnabled: true
            function routed(message) {
                root.record("second:routed function:" + message.n)
                next("routed", message)
            }
            function dispatch(type, message) {
                root.record("second:" + type)
                next(type, message)
            }
        }
    }

    Store {
        bindSource: actions
        filterFunctionEnabled: true
        redispatchTargets: [target]
        function ping(message) { root.record("parent function:" + message.text) }
        onDispatched: (type, message) => root.record("parent:" + type)

        Store {
            onDispatched: (type, message) => root.record("child A:" + type)
            Store { onDispatched: (type, message) => root.record("child A1:" + type) }
        }
        QtObject {}
        Store { onDispatched: (type, message) => root.record("child B:" + type) }
    }

    Store {
        id: target
        onDispatched: (type, message) => root.record("target:" + type)
    }
}
)";

// Converts the JavaScript array through QJSValue and QVariant on each call, so the result is a
// snapshot: entries pushed later do not show in a list already taken.
QStringList Log(QObject* pRoot)
{
    return pRoot->property("log").value<QJSValue>().toVariant().toStringList();
}

} // namespace

class QuickFluxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first init, so the fixture's QuickFlux import can resolve when a
        // component is created.
        registerQuickFluxQmlTypes();
    }

    void init()
    {
        // A new engine per test keeps the per-engine AppDispatcher and any pending fixture timer
        // from reaching the next test.
        m_pEngine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_pEngine.get());
        component.setData(s_szFluxFixture, QUrl(QStringLiteral("qrc:/FluxFixture.qml")));
        m_pRoot.reset(component.create());
        QVERIFY2(m_pRoot != nullptr, qPrintable(component.errorString()));
        // findChild searches recursively, so it finds the ActionCreator inside the root Item by
        // its objectName.
        m_pActions = m_pRoot->findChild<QObject*>(QStringLiteral("actions"));
        QVERIFY(m_pActions != nullptr);
    }

    void cleanup()
    {
        // The fixture's objects go first because they were created in the engine that is reset
        // next; the members' declaration order gives the same order on destruction.
        m_pRoot.reset();
        m_pEngine.reset();
    }

    void ActionPassesBothMiddlewaresThenTheStoreTreeChildrenFirst()
    {
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "ping", Q_ARG(QString, QStringLiteral("hi"))));
        // Expected order: both middlewares, then the bound store's children depth first with the
        // grandchild A1 before A and the QtObject skipped, then the redispatch target, and only
        // then the parent store itself, whose filter function and dispatched handler both run.
        QCOMPARE(Log(m_pRoot.get()), QStringList({"first:ping", "second:ping", "child A1:ping", "child A:ping",
                                                  "child B:ping", "target:ping", "parent function:hi",
                                                  "parent:ping"}));
    }

    void MiddlewareCanPassAnActionOnAfterADialog()
    {
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "askFirst", Q_ARG(QString, QStringLiteral("q"))));
        // The first middleware parks askFirst and starts a 10 ms timer without calling next, so
        // right after the call only its own entry exists.
        QCOMPARE(Log(m_pRoot.get()), QStringList({"first:askFirst"}));
        // QTRY_VERIFY spins the event loop until the timer calls first.next; the action then
        // resumes at the second middleware, not at the first again.
        QTRY_VERIFY(Log(m_pRoot.get()).contains(QStringLiteral("parent:askFirst")));
        QCOMPARE(Log(m_pRoot.get()).mid(0, 3), QStringList({"first:askFirst", "second:askFirst", "child A1:askFirst"}));
    }

    void MiddlewareThatDoesNotCallNextStopsTheAction()
    {
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "refused"));
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "ping", Q_ARG(QString, QStringLiteral("after"))));
        const QStringList log = Log(m_pRoot.get());
        // A middleware that returns without next ends the action there, and the ping sent right
        // after still reaches the stores.
        QCOMPARE(log.first(), QStringLiteral("first:refused"));
        QVERIFY(!log.contains(QStringLiteral("second:refused")));
        QVERIFY(!log.contains(QStringLiteral("parent:refused")));
        QVERIFY(log.contains(QStringLiteral("parent:ping")));
    }

    void FilterFunctionTakesTheActionInsteadOfDispatch()
    {
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "routed", Q_ARG(int, 7)));
        const QStringList log = Log(m_pRoot.get());
        // With filterFunctionEnabled the second middleware's routed function takes the action and
        // its dispatch is skipped; message.n carries the int argument 7.
        QCOMPARE(log.mid(0, 2), QStringList({"first:routed", "second:routed function:7"}));
        // QStringList::contains compares whole entries, so this does not match the earlier entry
        // that merely begins with second:routed.
        QVERIFY(!log.contains(QStringLiteral("second:routed")));
        QCOMPARE(log.last(), QStringLiteral("parent:routed"));
    }

    void ActionRaisedInAHandlerFollowsTheCurrentOneInOrder()
    {
        QFAppDispatcher dispatcher;
        QFStore store;
        store.bind(&dispatcher);
        QStringList log;
        connect(&store, &QFStore::dispatched, this, [&](const QString& type, const QJSValue&) {
            log << QStringLiteral("begin ") + type;
            if (type == QLatin1String("a"))
            {
                // Actions dispatched while a handler runs are queued: a ends before b begins, and
                // b and c follow in the order they were raised.
                dispatcher.dispatch(QStringLiteral("b"));
                dispatcher.dispatch(QStringLiteral("c"));
            }
            log << QStringLiteral("end ") + type;
        });
        dispatcher.dispatch(QStringLiteral("a"));
        QCOMPARE(log, QStringList({"begin a", "end a", "begin b", "end b", "begin c", "end c"}));
    }

    void ActionRaisedWhileAMiddlewareHoldsAnotherGoesThroughAtOnce()
    {
        // askFirst waits in the first middleware's timer without blocking the queue, so ping
        // passes through completely first and askFirst is the last thing the stores see.
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "askFirst", Q_ARG(QString, QStringLiteral("q"))));
        QVERIFY(QMetaObject::invokeMethod(m_pActions, "ping", Q_ARG(QString, QStringLiteral("meanwhile"))));
        QVERIFY(Log(m_pRoot.get()).contains(QStringLiteral("parent:ping")));
        QVERIFY(!Log(m_pRoot.get()).contains(QStringLiteral("parent:askFirst")));
        QTRY_COMPARE(Log(m_pRoot.get()).last(), QStringLiteral("parent:askFirst"));
    }

    void BindingFollowsTheCreatorsDispatcher()
    {
        QFActionCreator creator;
        auto pFirst = std::make_unique<QFAppDispatcher>();
        QFAppDispatcher second;
        creator.setDispatcher(pFirst.get());
        QFStore store;
        store.bind(&creator);
        QSignalSpy spy(&store, &QFStore::dispatched);

        creator.dispatch(QStringLiteral("one"));
        // The store was bound to the creator, not to a dispatcher, so after the switch it hears
        // the second dispatcher and no longer the first.
        creator.setDispatcher(&second);
        pFirst->dispatch(QStringLiteral("lost"));
        second.dispatch(QStringLiteral("two"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("one"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("two"));

        creator.setDispatcher(pFirst.get());
        // Destroying the dispatcher clears the creator's pointer to it; a dispatch with no
        // dispatcher delivers nothing and the count stays at two.
        pFirst.reset();
        QCOMPARE(creator.dispatcher(), nullptr);
        creator.dispatch(QStringLiteral("nowhere"));
        QCOMPARE(spy.count(), 2);
    }

    void EngineHasOneAppDispatcherThatQmlSees()
    {
        QQmlComponent component(m_pEngine.get());
        component.setData("import QtQml 2.15\nimport QuickFlux 1.0\nQtObject { property var d: AppDispatcher }",
                          QUrl(QStringLiteral("qrc:/Singleton.qml")));
        std::unique_ptr<QObject> pObject(component.create());
        QVERIFY2(pObject != nullptr, qPrintable(component.errorString()));
        // The AppDispatcher seen from QML is the engine's instance, and repeated instance calls
        // return the same object.
        QCOMPARE(pObject->property("d").value<QObject*>(), QFAppDispatcher::instance(m_pEngine.get()));
        QCOMPARE(QFAppDispatcher::instance(m_pEngine.get()), QFAppDispatcher::instance(m_pEngine.get()));
    }

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    std::unique_ptr<QObject> m_pRoot;
    // Not owned: points into the root's object tree and is stale after cleanup until the next
    // init.
    QObject* m_pActions = nullptr;
};

// QTEST_MAIN creates the application object whose event loop the fixture timer and the QTRY macros
// need.
QTEST_MAIN(QuickFluxTest)
#include "tst_quickflux.moc"
