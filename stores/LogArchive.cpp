#include "stores/LogArchive.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

namespace VRN
{

namespace
{

constexpr qint64 s_nCopyChunkSize = 64 * 1024;

bool AddFile(QuaZip& zip, const QString& sPath)
{
    QFile source(sPath);
    if (!source.open(QIODevice::ReadOnly))
    {
        qWarning().noquote() << "Cannot read" << sPath << source.errorString();
        return false;
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QFileInfo(sPath).fileName(), sPath)))
    {
        return false;
    }
    bool bCopied = true;
    while (bCopied && !source.atEnd())
    {
        const QByteArray chunk = source.read(s_nCopyChunkSize);
        bCopied = !chunk.isEmpty() && entry.write(chunk) == chunk.size();
    }
    entry.close();
    return bCopied && entry.getZipError() == ZIP_OK;
}

} // namespace

bool LogArchive::Write(const QString& sArchivePath, const QStringList& files)
{
    QSaveFile archiveFile(sArchivePath);
    if (!archiveFile.open(QIODevice::WriteOnly))
    {
        qWarning().noquote() << "Cannot create" << sArchivePath << archiveFile.errorString();
        return false;
    }
    QuaZip zip(&archiveFile);
    // A save file is committed or discarded, never closed: QuaZip must leave it open.
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
    {
        return false;
    }
    const bool bAdded = std::all_of(files.cbegin(), files.cend(),
                                    [&zip](const QString& sPath) { return AddFile(zip, sPath); });
    zip.close();
    if (!bAdded || zip.getZipError() != ZIP_OK)
    {
        return false;
    }
    // Flushed first: a failed flush inside commit() would go unnoticed and the short archive
    // would replace the file already there.
    if (!archiveFile.flush() || !archiveFile.commit())
    {
        qWarning().noquote() << "Cannot write" << sArchivePath << archiveFile.errorString();
        return false;
    }
    return true;
}

} // namespace VRN
