#include "stores/LogArchive.h"

#include "core/RegularFile.h"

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

// Empty when the file went into the archive; otherwise why not.
QString AddFile(QuaZip& zip, const QString& sPath)
{
    QFile source(sPath);
    const QString sRefusal = RegularFile::OpenForReading(source);
    if (!sRefusal.isEmpty())
    {
        qWarning().noquote() << "Cannot read" << sPath << sRefusal;
        return QStringLiteral("%1: %2").arg(QFileInfo(sPath).fileName(), sRefusal);
    }
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QFileInfo(sPath).fileName(), sPath)))
    {
        return LogArchive::s_sArchiveNotWrittenMsg;
    }
    bool bCopied = true;
    while (bCopied && !source.atEnd())
    {
        const QByteArray chunk = source.read(s_nCopyChunkSize);
        bCopied = !chunk.isEmpty() && entry.write(chunk) == chunk.size();
    }
    entry.close();
    return bCopied && entry.getZipError() == ZIP_OK ? QString() : LogArchive::s_sArchiveNotWrittenMsg;
}

// The archive file's own error where it has one: it names a full disk or a size limit.
QString WriteFailure(const QSaveFile& archiveFile, const QString& sFallback)
{
    return archiveFile.error() != QFileDevice::NoError ? archiveFile.errorString() : sFallback;
}

} // namespace

QString LogArchive::Write(const QString& sArchivePath, const QStringList& files)
{
    QSaveFile archiveFile(sArchivePath);
    if (!archiveFile.open(QIODevice::WriteOnly))
    {
        qWarning().noquote() << "Cannot create" << sArchivePath << archiveFile.errorString();
        return archiveFile.errorString();
    }
    QuaZip zip(&archiveFile);
    // A save file is committed or discarded, never closed: QuaZip must leave it open.
    zip.setAutoClose(false);
    if (!zip.open(QuaZip::mdCreate))
    {
        return WriteFailure(archiveFile, s_sArchiveNotWrittenMsg);
    }
    QString sFailure;
    for (const QString& sPath : files)
    {
        sFailure = AddFile(zip, sPath);
        if (!sFailure.isEmpty())
        {
            break;
        }
    }
    zip.close();
    if (sFailure.isEmpty() && zip.getZipError() != ZIP_OK)
    {
        sFailure = s_sArchiveNotWrittenMsg;
    }
    if (!sFailure.isEmpty())
    {
        qWarning().noquote() << "Cannot write" << sArchivePath << WriteFailure(archiveFile, sFailure);
        return WriteFailure(archiveFile, sFailure);
    }
    // Flushed first: a failed flush inside commit() would go unnoticed and the short archive
    // would replace the file already there.
    if (!archiveFile.flush() || !archiveFile.commit())
    {
        qWarning().noquote() << "Cannot write" << sArchivePath << archiveFile.errorString();
        return WriteFailure(archiveFile, s_sArchiveNotWrittenMsg);
    }
    return {};
}

} // namespace VRN
