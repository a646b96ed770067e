#include "Application/Resources/AppFonts.h"
#include "Application/Resources/AppStyle.h"
#include "Application/UiProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace
{

constexpr int s_nRows = 50;

} // namespace

// The floor of the program's frame time while the pointer moves over its rows: a window of the
// program's size that shows only rows drawn like the program's, as many as the load benchmark's
// Corvid page lists, with the program's fonts and style, watched through the same probe.
int main(int argc, char* argv[])
{
    qputenv("QML_DISABLE_DISK_CACHE", "true");
    QGuiApplication application(argc, argv);
    VRN::AppFonts::Register();
    QQmlApplicationEngine engine;
    VRN::AppStyle::Select();
    VRN::AppStyle::AddImportPaths(engine);
    engine.setInitialProperties({{QStringLiteral("rowCount"), s_nRows}});
    engine.load(QUrl(QStringLiteral("qrc:/bench/qml/BareRows.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    VRN::UiProbe::AttachIfRequested(engine);
    return QGuiApplication::exec();
}
