#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"

#include <QQmlEngine>
#include <QtQuickTest>

// Prepares every test file's engine as the application prepares its own: fonts, style and the
// import paths of the style and shared helper modules.
class QmlTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        VRN::AppFonts::Register();
        VRN::AppStyle::Select();
    }

    void qmlEngineAvailable(QQmlEngine* pEngine) { VRN::AppStyle::AddImportPaths(*pEngine); }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_vrn_qml, QmlTestSetup)
#include "tst_vrn_qml.moc"
