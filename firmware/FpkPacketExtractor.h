#pragma once

#include "firmware/UrlPacketExtractor.h"

#include <cstdint>

class QFile;
class QuaZip;

namespace VRN
{

// A package file that is a ".fpk" ZIP archive. Every read opens the archive afresh and reads one
// whole entry into memory. Entry names are matched without regard to letter case. The archive is
// untrusted: sizes are capped before anything is allocated, entries are read in bounded chunks,
// and an entry counts as read only when it gave exactly its declared size and passed its CRC.
// Once the program has begun to quit, a read stops at its next chunk: large images do not hold up
// the end of the program.
class FpkPacketExtractor : public UrlPacketExtractor
{
    Q_OBJECT

public:
    static inline const QString sManifestFileName = QStringLiteral("Manifest.json");

    static constexpr uint64_t s_qwMaxManifestSize = 1024 * 1024;
    static constexpr uint64_t s_qwMaxImageSize = 64 * 1024 * 1024;
    static constexpr int s_nMaxArchiveEntries = 4096;
    static constexpr int64_t s_llReadChunkSize = 64 * 1024;

    static inline const QString s_sFailedToLoadZip = QStringLiteral("Failed to load the zip file ");
    static inline const QString s_sFailedToOpenZip = QStringLiteral("Failed to open the zip file ");
    static inline const QString s_sTooManyEntries = QStringLiteral("Too many entries in the zip file ");
    static inline const QString s_sFailedToOpen = QStringLiteral("Failed to open the file ");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read the file ");
    static inline const QString s_sFileTooLarge = QStringLiteral("File too large ");
    static inline const QString s_sIntegrityCheckFailed = QStringLiteral("Integrity check failed for the file ");
    static inline const QString s_sStoppedByQuit = QStringLiteral("Quitting: stopped reading the file ");

    explicit FpkPacketExtractor(const PacketExtractorAttributes::Ptr_t& pAttributes);
    ~FpkPacketExtractor() override;

    ReadResult_e ReadFile(const QString& sName, QByteArray& bytes, EntrySize_t& size) override;
    bool GetManifest(QByteArray& bytes) override;

private:
    ReadResult_e ReadEntry(const QString& sName, uint64_t qwMaxSize, QByteArray& bytes, EntrySize_t& size) const;
    ReadResult_e OpenArchive(QFile& file, QuaZip& zip) const;
    static ReadResult_e LocateEntry(QuaZip& zip, const QString& sName, EntrySize_t& size);
    static ReadResult_e ReadOpenEntry(QuaZip& zip, const QString& sName, int64_t llSize, QByteArray& bytes);
};

} // namespace VRN
