/*
 * Names the controls style, with Material as the fallback for controls the style lacks, and adds
 * the resource folders of the style and the shared helper modules to an engine's import path.
 */
#include "Application/Resources/AppStyle.h"

#include <QQmlEngine>
#include <QQuickStyle>

namespace VRN
{

const QString AppStyle::s_szStyle = QStringLiteral("VrnStyle");
const QString AppStyle::s_szFallbackStyle = QStringLiteral("Material");
const QString AppStyle::s_szSharedImportPath = QStringLiteral(":/Utils");
const QString AppStyle::s_szStyleImportPath = QStringLiteral(":/Styles");

void AppStyle::Select()
{
    QQuickStyle::setStyle(s_szStyle);
    QQuickStyle::setFallbackStyle(s_szFallbackStyle);
}

void AppStyle::AddImportPaths(QQmlEngine& engine)
{
    engine.addImportPath(s_szSharedImportPath);
    engine.addImportPath(s_szStyleImportPath);
}

} // namespace VRN
