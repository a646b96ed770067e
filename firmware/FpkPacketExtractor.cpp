/*
 * Reads single entries out of an .fpk ZIP package. ReadEntry runs three steps and stops at the
 * first that fails. OpenArchive checks the file and the archive directory, LocateEntry finds the
 * entry and caps its uncompressed size, and ReadOpenEntry copies the entry and confirms its length
 * and CRC. Each step reports a ReadResult_e, and on any result other than Ok the output bytes are
 * cleared.
 */
#include "firmware/FpkPacketExtractor.h"

#include "core/RegularFile.h"
#include "core/Utils.h"
#include "firmware/ZipDirectoryCheck.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QFile>

namespace VRN
{

FpkPacketExtractor::FpkPacketExtractor(const PacketExtractorAttributes::Ptr_t& pAttributes)
    : UrlPacketExtractor(pAttributes)
{
    // Sets the manifest name that ReadFile and GetManifest look up.
    SetValues({AttributeItem::ItemView_t(PacketExtractorAttributes::Item::sManifest, sManifestFileName)});
}

FpkPacketExtractor::~FpkPacketExtractor() = default;

PacketExtractor::ReadResult_e FpkPacketExtractor::ReadFile(const QString& sName, QByteArray& bytes, EntrySize_t& size)
{
    // The manifest gets the 1 MiB cap and every other entry the 64 MiB image cap; because case is
    // ignored, manifest.JSON also counts as the manifest.
    const bool bManifest = sName.compare(GetAttributes()->GetManifestFileName(), Qt::CaseInsensitive) == 0;
    return ReadEntry(sName, bManifest ? s_qwMaxManifestSize : s_qwMaxImageSize, bytes, size);
}

bool FpkPacketExtractor::GetManifest(QByteArray& bytes)
{
    EntrySize_t size;
    return ReadEntry(GetAttributes()->GetManifestFileName(), s_qwMaxManifestSize, bytes, size) == ReadResult_e::Ok;
}

PacketExtractor::ReadResult_e FpkPacketExtractor::ReadEntry(const QString& sName, uint64_t qwMaxSize,
                                                            QByteArray& bytes, EntrySize_t& size) const
{
    bytes.clear();
    // The directory is checked on the very file that the archive library then reads.
    QFile file(GetUrl());
    QuaZip zip(&file);
    ReadResult_e result = OpenArchive(file, zip);
    // The limit is set before any later step can fail, so the caller always sees the cap that
    // applied; qwSize stays 0 unless the entry is found.
    size = {0, qwMaxSize};
    if (result == ReadResult_e::Ok)
    {
        result = LocateEntry(zip, sName, size);
    }
    if (result == ReadResult_e::Ok)
    {
        result = ReadOpenEntry(zip, sName, static_cast<int64_t>(size.qwSize), bytes);
    }
    if (result != ReadResult_e::Ok)
    {
        bytes.clear();
    }
    return result;
}

PacketExtractor::ReadResult_e FpkPacketExtractor::OpenArchive(QFile& file, QuaZip& zip) const
{
    const QString sPath = GetUrl();
    if (!file.exists())
    {
        Utils::LogWarning({s_sFailedToLoadZip, sPath});
        return ReadResult_e::Missing;
    }
    // Only a regular file: a named pipe under a package's name would hold the reader for ever.
    if (!RegularFile::OpenForReading(file).isEmpty() || !ZipDirectoryCheck::IsConsistent(file) ||
        !zip.open(QuaZip::mdUnzip))
    {
        Utils::LogWarning({s_sFailedToOpenZip, sPath});
        return ReadResult_e::Refused;
    }
    if (zip.getEntriesCount() > s_nMaxArchiveEntries)
    {
        Utils::LogWarning({s_sTooManyEntries, sPath});
        return ReadResult_e::Refused;
    }
    return ReadResult_e::Ok;
}

PacketExtractor::ReadResult_e FpkPacketExtractor::LocateEntry(QuaZip& zip, const QString& sName, EntrySize_t& size)
{
    QuaZipFileInfo64 info;
    if (!zip.setCurrentFile(sName, QuaZip::csInsensitive) || !zip.getCurrentFileInfo(&info))
    {
        Utils::LogWarning({s_sFailedToOpen, sName});
        // With no zip error the name simply is not in the archive (Missing); a library error means
        // the archive itself failed (Refused).
        return zip.getZipError() == UNZ_OK ? ReadResult_e::Missing : ReadResult_e::Refused;
    }
    size.qwSize = info.uncompressedSize;
    // Checked before the buffer is sized; for example, a 70 MiB image against the 64 MiB cap
    // returns TooLarge, with qwSize left at 70 MiB for the caller's report.
    if (size.qwSize > size.qwLimit)
    {
        Utils::LogWarning({s_sFileTooLarge, sName, QString::number(size.qwSize)});
        return ReadResult_e::TooLarge;
    }
    return ReadResult_e::Ok;
}

PacketExtractor::ReadResult_e FpkPacketExtractor::ReadOpenEntry(QuaZip& zip, const QString& sName, int64_t llSize,
                                                                QByteArray& bytes)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
    {
        Utils::LogWarning({s_sFailedToOpen, sName});
        return ReadResult_e::Refused;
    }
    // The buffer takes the declared size up front, and the loop then fills it 64 KiB at a time.
    bytes.resize(static_cast<qsizetype>(llSize));
    int64_t llRead = 0;
    while (llRead < llSize)
    {
        if (Utils::GetAboutToQuitFlag())
        {
            Utils::LogDebug({s_sStoppedByQuit, sName});
            return ReadResult_e::Refused;
        }
        const int64_t llChunk = qMin(s_llReadChunkSize, llSize - llRead);
        const int64_t llGot = file.read(bytes.data() + llRead, llChunk);
        // Zero bytes or an error before the declared size is reached means the entry is shorter
        // than it claims.
        if (llGot <= 0)
        {
            Utils::LogWarning({s_sFailedToRead, sName});
            return ReadResult_e::Refused;
        }
        llRead += llGot;
    }
    // One more byte past the declared size means the entry is longer than stated; closing the
    // entry lets the library report a CRC mismatch through getZipError.
    char cExtra = 0;
    const bool bLonger = file.read(&cExtra, 1) != 0;
    file.close();
    if (bLonger || file.getZipError() != UNZ_OK)
    {
        Utils::LogWarning({s_sIntegrityCheckFailed, sName});
        return ReadResult_e::Refused;
    }
    return ReadResult_e::Ok;
}

} // namespace VRN
