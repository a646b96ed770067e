#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace VRN::Test
{

// Points the home folder and the XDG data, config, cache and state folders at a fresh temporary
// folder while it lives, so that standard paths (documents, generic data) never reach the real
// home. Create it before anything asks for a standard path.
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    QString Path() const;
    QString DocumentsPath() const;
    QString GenericDataPath() const;
    // The environment for a child process that shares this home.
    QProcessEnvironment Environment() const;

private:
    QTemporaryDir m_Folder;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_Previous;
};

} // namespace VRN::Test
