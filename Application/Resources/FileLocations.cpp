/*
 * Turns typed paths and folder URLs into cleaned "file:" URLs for the dialogs. Each method
 * converts the URL to a local path with QUrl, works on the path with QDir or QFileInfo, and builds
 * a URL again with fromLocalFile.
 */
#include "Application/Resources/FileLocations.h"

#include <QDir>
#include <QFileInfo>

namespace VRN
{

const QString FileLocations::s_szContextName = QStringLiteral("FileLocations");

namespace
{

const QString s_szHome = QStringLiteral("~");
const QString s_szHomePrefix = QStringLiteral("~/");

} // namespace

QUrl FileLocations::Resolve(const QUrl& folder, const QString& sTyped) const
{
    // Surrounding blanks are dropped, so text made only of spaces counts as empty.
    const QString sPath = sTyped.trimmed();
    if (sPath.isEmpty())
        return QUrl();
    if (sPath == s_szHome)
        return QUrl::fromLocalFile(QDir::homePath());
    if (sPath.startsWith(s_szHomePrefix))
        return QUrl::fromLocalFile(QDir::cleanPath(QDir::home().filePath(sPath.mid(s_szHomePrefix.size()))));
    if (QDir::isAbsolutePath(sPath))
        return QUrl::fromLocalFile(QDir::cleanPath(sPath));
    // For example, folder /data and typed "sub/../x" give /data/x.
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(folder.toLocalFile()).filePath(sPath)));
}

QUrl FileLocations::ParentFolder(const QUrl& folder) const
{
    const QString sPath = QDir::cleanPath(folder.toLocalFile());
    // cleanPath drops a trailing slash, so "/a/b/" has the parent "/a".
    if (sPath.isEmpty() || QDir(sPath).isRoot())
        return QUrl();
    return QUrl::fromLocalFile(QFileInfo(sPath).path());
}

QUrl FileLocations::WithDefaultSuffix(const QUrl& file, const QString& sSuffix) const
{
    // Any dot counts as a suffix: "report.v2" stays as it is, while "log" with "csv" becomes
    // "log.csv".
    if (sSuffix.isEmpty() || FileName(file).contains(QLatin1Char('.')))
        return file;
    return QUrl::fromLocalFile(file.toLocalFile() + QLatin1Char('.') + sSuffix);
}

QUrl FileLocations::FolderListUrl(const QUrl& folder) const
{
    if (!folder.isLocalFile())
        return folder;
    QString sPath = folder.toLocalFile();
    // The "%" is replaced first, so the "%" of the later escapes is not encoded twice; "a#b%"
    // becomes "a%23b%25".
    sPath.replace(QLatin1Char('%'), QStringLiteral("%25"))
        .replace(QLatin1Char('#'), QStringLiteral("%23"))
        .replace(QLatin1Char('?'), QStringLiteral("%3F"));
    return QUrl::fromLocalFile(sPath);
}

bool FileLocations::IsFolder(const QUrl& location) const
{
    return location.isLocalFile() && QFileInfo(location.toLocalFile()).isDir();
}

bool FileLocations::Exists(const QUrl& location) const
{
    return location.isLocalFile() && QFileInfo::exists(location.toLocalFile());
}

QString FileLocations::LocalPath(const QUrl& location) const
{
    return QDir::toNativeSeparators(location.toLocalFile());
}

QString FileLocations::FileName(const QUrl& location) const
{
    return QFileInfo(location.toLocalFile()).fileName();
}

} // namespace VRN
