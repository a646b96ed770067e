#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace VRN
{

// What the file dialogs ask of the file system: where a typed path leads, the folder above a
// folder, and whether something is there. Folders and files travel as "file:" URLs built by
// QUrl, so names holding "#", "?" or "%" keep their meaning. Published to QML as
// "FileLocations".
class FileLocations : public QObject
{
    Q_OBJECT

public:
    static const QString s_szContextName;

    using QObject::QObject;

    // Where the typed text leads: a path starting at the home folder ("~" or "~/..."), an
    // absolute path as typed, anything else relative to the folder. Empty text leads nowhere.
    Q_INVOKABLE QUrl Resolve(const QUrl& folder, const QString& sTyped) const;
    // The folder above; empty at the top of the file system.
    Q_INVOKABLE QUrl ParentFolder(const QUrl& folder) const;
    // The file with ".suffix" added when its name has no suffix of its own.
    Q_INVOKABLE QUrl WithDefaultSuffix(const QUrl& file, const QString& sSuffix) const;
    Q_INVOKABLE bool IsFolder(const QUrl& location) const;
    Q_INVOKABLE bool Exists(const QUrl& location) const;
    // The folder as Qt's folder list model must be given it to list that folder: the model
    // reads the local path of its URL as a URL once more, which would cut a name at "#" or "?"
    // and decode "%", so the path goes in percent-encoded.
    Q_INVOKABLE QUrl FolderListUrl(const QUrl& folder) const;
    // The location as the user reads and types it.
    Q_INVOKABLE QString LocalPath(const QUrl& location) const;
    Q_INVOKABLE QString FileName(const QUrl& location) const;
};

} // namespace VRN
