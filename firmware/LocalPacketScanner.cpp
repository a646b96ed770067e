/*
 * Lists one directory's files through the subclass's name filters and, on every Scan, emits an
 * extractor for each file. The extractor's id is formed from the file's absolute path and
 * modification time, and its URL item is set to that path.
 */
#include "firmware/LocalPacketScanner.h"

#include "core/Utils.h"
#include "firmware/PacketExtractorAttributes.h"
#include "firmware/UrlPacketExtractor.h"

#include <QDebug>

namespace VRN
{

LocalPacketScanner::LocalPacketScanner(QObject* pParent) : PacketScanner(pParent), m_Directory(QString())
{
}

LocalPacketScanner::~LocalPacketScanner() = default;

void LocalPacketScanner::SetDirectory(const QDir& directory)
{
    // A missing directory is logged and the previous directory is kept.
    if (!directory.exists())
    {
        Utils::LogWarning({s_sInvalidDirectory, directory.path()});
        return;
    }
    if (directory.path() == m_Directory.path())
    {
        return;
    }
    m_Directory = directory;
    // The filters are applied only here, so they must already be in m_NameFilters; LocalFpkScanner
    // adds its filter in its constructor.
    m_Directory.setNameFilters(m_NameFilters);
}

void LocalPacketScanner::Scan()
{
    if (m_Directory.path() == QStringLiteral("."))
    {
        qDebug() << s_sDirectoryNotSet;
        return;
    }
    // Drops QDir's cached listing, so files added since the last scan appear.
    m_Directory.refresh();
    const QFileInfoList entries = m_Directory.entryInfoList();
    for (const QFileInfo& entry : entries)
    {
        emit PacketExtractorFound(CreateFileExtractor(entry));
    }
}

PacketExtractor::Ptr_t LocalPacketScanner::CreateFileExtractor(const QFileInfo& file)
{
    return CreateFileExtractor(file.absoluteFilePath(), file.lastModified());
}

PacketExtractor::Ptr_t LocalPacketScanner::CreateFileExtractor(const QString& sAbsolutePath, const QDateTime& modified)
{
    const PacketExtractor::Ptr_t pExtractor =
        CreatePacketExtractor(UrlPacketExtractor::FormExtractorId(sAbsolutePath, modified));
    pExtractor->SetValues({AttributeItem::ItemView_t(PacketExtractorAttributes::Item::sUrl, sAbsolutePath)});
    return pExtractor;
}

} // namespace VRN
