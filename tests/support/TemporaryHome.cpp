/*
 * Sets HOME and the four XDG base-directory variables to paths inside a QTemporaryDir for the
 * object's lifetime. Each variable's previous value, or its absence, is remembered so the
 * destructor restores it. Environment() gives child processes the same paths. The table below
 * drives all three loops, so a variable added there is set, restored and passed on alike.
 */
#include "tests/support/TemporaryHome.h"

#include <QDir>

namespace VRN::Test
{

namespace
{

// The empty suffix makes HOME the folder itself; the others are subfolders, for example
// XDG_CONFIG_HOME becomes FOLDER/.config.
const QList<QPair<QByteArray, QString>> s_Variables{{"HOME", QString()},
                                                   {"XDG_DATA_HOME", QStringLiteral("/.local/share")},
                                                   {"XDG_CONFIG_HOME", QStringLiteral("/.config")},
                                                   {"XDG_CACHE_HOME", QStringLiteral("/.cache")},
                                                   {"XDG_STATE_HOME", QStringLiteral("/.local/state")}};

} // namespace

TemporaryHome::TemporaryHome() : m_Folder(QDir::tempPath() + QStringLiteral("/vrn-home-XXXXXX"))
{
    for (const auto& [name, sSubPath] : s_Variables)
    {
        // Unset and set-to-empty are kept apart, so a variable that was unset is unset again
        // rather than left empty.
        m_Previous.append({name, qEnvironmentVariableIsSet(name.constData())
                                     ? std::optional<QByteArray>(qgetenv(name.constData()))
                                     : std::nullopt});
        qputenv(name.constData(), (m_Folder.path() + sSubPath).toLocal8Bit());
    }
}

TemporaryHome::~TemporaryHome()
{
    for (const auto& [name, value] : m_Previous)
    {
        if (value.has_value())
        {
            qputenv(name.constData(), *value);
        }
        else
        {
            qunsetenv(name.constData());
        }
    }
}

QString TemporaryHome::Path() const
{
    return m_Folder.path();
}

QString TemporaryHome::DocumentsPath() const
{
    return Path() + QStringLiteral("/Documents");
}

QString TemporaryHome::GenericDataPath() const
{
    return Path() + QStringLiteral("/.local/share");
}

QProcessEnvironment TemporaryHome::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, sSubPath] : s_Variables)
    {
        environment.insert(QString::fromLatin1(name), Path() + sSubPath);
    }
    return environment;
}

} // namespace VRN::Test
