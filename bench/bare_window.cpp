#include "Application/UiProbe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>

// The yardstick of the program's start: an empty Qt Quick window of the program's size, watched
// through the same probe, so both report their first frame the same way.
int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { width: 1000; height: 700; visible: true }");
    if (engine.rootObjects().isEmpty())
        return 1;
    VRN::UiProbe::AttachIfRequested(engine);
    return QGuiApplication::exec();
}
