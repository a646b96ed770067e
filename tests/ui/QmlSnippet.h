#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;

namespace VRN::Test
{

// Builds one object from QML text in an engine; on failure the object is null and Errors()
// tells why.
class QmlSnippet
{
public:
    QmlSnippet(QQmlEngine& engine, const QByteArray& qml);

    QObject* Object() const { return m_pObject.get(); }
    const QString& Errors() const { return m_sErrors; }

private:
    std::unique_ptr<QObject> m_pObject;
    QString m_sErrors;
};

} // namespace VRN::Test
