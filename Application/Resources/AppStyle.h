#pragma once

#include <QString>

class QQmlEngine;

namespace VRN
{

// The application's Qt Quick Controls style and the QML import paths of its style and shared
// helper modules, which live in the resources.
class AppStyle
{
public:
    static const QString s_szStyle;
    static const QString s_szFallbackStyle;
    static const QString s_szSharedImportPath;
    static const QString s_szStyleImportPath;

    // Selects the style for the whole process; must run once, before any QML that imports the
    // controls is loaded.
    static void Select();

    // Makes both modules importable by the engine.
    static void AddImportPaths(QQmlEngine& engine);
};

} // namespace VRN
