/*
 * Checks which types the application's QML style module provides in place of Qt Quick Controls
 * names, and how its Style singleton reads the drop-shadow option. Type lookups compile one-line
 * snippets and compare the class names of the created objects. The shadow test builds a fresh
 * engine per data row, with or without an AppStore context property.
 */
#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"
#include "tests/ui/QmlSnippet.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QtTest>

using VRN::AppStyle;
using VRN::Test::QmlSnippet;

namespace
{

// The type a control name resolves to under the given import, told apart by its class name:
// every QML type has one of its own.
QString ResolvedType(QQmlEngine& engine, const QString& sImport, const QString& sControl)
{
    // For import "QtQuick.Controls" and control "CheckBox", the snippet reads "import
    // QtQuick\nimport QtQuick.Controls\nCheckBox {}".
    const QmlSnippet snippet(engine, QStringLiteral("import QtQuick\nimport %1\n%2 {}").arg(sImport, sControl).toUtf8());
    // When the snippet fails to load, the error text is returned instead, so it shows up in the
    // failing comparison.
    return snippet.Object() ? QString::fromLatin1(snippet.Object()->metaObject()->className()) : snippet.Errors();
}

} // namespace

class TestStyleModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void styleReplacesOnlyItsOwnControls_data();
    void styleReplacesOnlyItsOwnControls();
    void dropShadowFollowsTheApplicationOption_data();
    void dropShadowFollowsTheApplicationOption();

private:
    QQmlEngine* m_pEngine = nullptr;
};

// A warning from QML (a failed binding, a missing type) fails the test.
void TestStyleModule::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
}

void TestStyleModule::initTestCase()
{
    VRN::AppFonts::Register();
    m_pEngine = new QQmlEngine(this);
    // Selecting the style before the snippets load makes the plain QtQuick.Controls import resolve
    // through the chosen style.
    AppStyle::Select();
    AppStyle::AddImportPaths(*m_pEngine);
}

void TestStyleModule::styleReplacesOnlyItsOwnControls_data()
{
    QTest::addColumn<QString>("sControl");
    QTest::addColumn<QString>("sProvider");
    // Rows list the style's own controls, which must come from VrnStyle, and other controls, which
    // must fall through to the Material style's types.
    for (const char* szOwn : {"CheckBox", "ToolTip", "ScrollBar", "TextField"})
        QTest::newRow(szOwn) << QString::fromLatin1(szOwn) << QStringLiteral("VrnStyle");
    for (const char* szOther : {"Button", "Popup", "ComboBox", "ToolBar", "StackView", "Label", "Slider", "Menu"})
        QTest::newRow(szOther) << QString::fromLatin1(szOther) << QStringLiteral("QtQuick.Controls.Material");
}

void TestStyleModule::styleReplacesOnlyItsOwnControls()
{
    QFETCH(QString, sControl);
    QFETCH(QString, sProvider);
    const QString sResolved = ResolvedType(*m_pEngine, QStringLiteral("QtQuick.Controls"), sControl);
    // Resolving through the generic import must match the provider's type and differ from the
    // Basic one, proving the selected style is actually in effect.
    QCOMPARE(sResolved, ResolvedType(*m_pEngine, sProvider, sControl));
    QVERIFY(sResolved != ResolvedType(*m_pEngine, QStringLiteral("QtQuick.Controls.Basic"), sControl));
}

void TestStyleModule::dropShadowFollowsTheApplicationOption_data()
{
    QTest::addColumn<bool>("fStore");
    QTest::addColumn<QVariant>("options");
    QTest::addColumn<bool>("fExpected");
    // Only a real boolean true under --no-shadow turns the shadow off. A missing store, a missing
    // AppOptions, other keys, false and the text "true" all leave it on.
    QTest::newRow("no application store") << false << QVariant() << true;
    QTest::newRow("store without options") << true << QVariant() << true;
    QTest::newRow("option not given") << true << QVariant(QVariantMap{{"--other", true}}) << true;
    QTest::newRow("option true") << true << QVariant(QVariantMap{{"--no-shadow", true}}) << false;
    QTest::newRow("option false") << true << QVariant(QVariantMap{{"--no-shadow", false}}) << true;
    QTest::newRow("option as text") << true << QVariant(QVariantMap{{"--no-shadow", "true"}}) << true;
}

void TestStyleModule::dropShadowFollowsTheApplicationOption()
{
    QFETCH(bool, fStore);
    QFETCH(QVariant, options);
    QFETCH(bool, fExpected);
    // The switch is read once, when the singleton is created: every case needs its own engine.
    QQmlPropertyMap store;
    // An invalid QVariant leaves AppOptions out of the store entirely.
    if (options.isValid())
        store.insert(QStringLiteral("AppOptions"), options);
    QQmlEngine engine;
    AppStyle::AddImportPaths(engine);
    if (fStore)
        engine.rootContext()->setContextProperty(QStringLiteral("AppStore"), &store);
    const QmlSnippet snippet(engine, "import QtQml\nimport VrnStyle\nQtObject { readonly property bool shadow: Style.dropShadowEnabled }");
    QVERIFY2(snippet.Object(), qPrintable(snippet.Errors()));
    QCOMPARE(snippet.Object()->property("shadow").toBool(), fExpected);
}

QTEST_MAIN(TestStyleModule)
#include "tst_style_module.moc"
