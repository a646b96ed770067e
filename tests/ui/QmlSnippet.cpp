/*
 * Compiles the QML text under the name snippet.qml and keeps the created object, or the
 * component's error text when creation fails.
 */
#include "tests/ui/QmlSnippet.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace VRN::Test
{

QmlSnippet::QmlSnippet(QQmlEngine& engine, const QByteArray& qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("snippet.qml")));
    m_pObject.reset(component.create());
    if (!m_pObject)
        m_sErrors = component.errorString();
}

} // namespace VRN::Test
