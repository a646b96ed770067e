/*
 * Builds FPK firmware packages in memory as ZIP archives and writes them to disk for tests.
 * BuildArchive lays out each entry's local header and data, then the central directory pointing
 * back at those headers, then the end record. Entries may be stored or deflated, and may carry a
 * forced CRC or a declared size to build mismatched or zip64-sized archives. Manifest,
 * FamilyImages and PackageEntries make the contents of one family's package, which ValidPackage
 * joins, and WriteFile puts bytes in place by renaming a finished temporary file.
 */
#include "tests/firmware/FpkFixture.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cstdio>

namespace VRN::Test
{

namespace
{
constexpr uint32_t s_dwLocalHeaderSignature = 0x04034b50;
constexpr uint32_t s_dwCentralHeaderSignature = 0x02014b50;
constexpr uint32_t s_dwEndSignature = 0x06054b50;
constexpr uint32_t s_dwMax32 = 0xFFFFFFFF;
constexpr uint16_t s_wZip64ExtraId = 0x0001;

// Writes the value in little-endian order, as ZIP stores its fields, whatever the host order.
template <typename T>
void Append(QByteArray& bytes, T value)
{
    const T littleEndian = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&littleEndian), sizeof(T));
}

QByteArray RawDeflate(const QByteArray& data)
{
    // qCompress gives a 4-byte length, a 2-byte zlib header, the deflate stream and a 4-byte Adler-32.
    const QByteArray zlib = qCompress(data, 9);
    // For a 30-byte qCompress result this keeps bytes 6 to 25, 20 bytes of raw deflate, which is
    // what ZIP method 8 stores.
    return zlib.mid(6, zlib.size() - 10);
}

// One entry with every field its two headers need; dwOffset is where its local header starts, for
// the central record to point back to.
struct Prepared_t
{
    QByteArray name;
    QByteArray stored;
    uint16_t wMethod;
    uint32_t dwCrc;
    uint64_t qwSize;
    QByteArray extra;
    uint32_t dwOffset;
};

void AppendCommonFields(QByteArray& bytes, const Prepared_t& entry)
{
    // The only extra field ever built is the zip64 one, so its presence decides the version value
    // and the size fields.
    const bool bZip64 = !entry.extra.isEmpty();
    Append<uint16_t>(bytes, bZip64 ? 45 : 20);
    Append<uint16_t>(bytes, 0);
    Append<uint16_t>(bytes, entry.wMethod);
    Append<uint16_t>(bytes, 0x6000);
    Append<uint16_t>(bytes, 0x5872);
    Append<uint32_t>(bytes, entry.dwCrc);
    // With zip64 both 32-bit sizes are set to the maximum, and the real sizes live in the extra
    // field.
    Append<uint32_t>(bytes, bZip64 ? s_dwMax32 : static_cast<uint32_t>(entry.stored.size()));
    Append<uint32_t>(bytes, bZip64 ? s_dwMax32 : static_cast<uint32_t>(entry.qwSize));
    Append<uint16_t>(bytes, static_cast<uint16_t>(entry.name.size()));
    Append<uint16_t>(bytes, static_cast<uint16_t>(entry.extra.size()));
}
} // namespace

QByteArray FpkFixture::BuildArchive(const QList<Entry_t>& entries)
{
    QByteArray archive;
    QList<Prepared_t> prepared;
    for (const Entry_t& entry : entries)
    {
        Prepared_t item;
        item.name = entry.sName.toUtf8();
        // The CRC and declared size come from the uncompressed data, while the stored bytes may be
        // deflated.
        item.stored = entry.bDeflate ? RawDeflate(entry.data) : entry.data;
        item.wMethod = entry.bDeflate ? 8 : 0;
        // An override lets a test build an entry whose CRC does not match its data.
        item.dwCrc = entry.dwCrcOverride.value_or(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()), static_cast<uInt>(entry.data.size()))));
        item.qwSize = entry.qwDeclaredSize.value_or(static_cast<uint64_t>(entry.data.size()));
        // For example, a declared size of 0x100000000 on a small entry forces the 16-byte zip64
        // extra field, holding the declared size and then the stored size.
        if (item.qwSize >= s_dwMax32)
        {
            Append<uint16_t>(item.extra, s_wZip64ExtraId);
            Append<uint16_t>(item.extra, 16);
            Append<uint64_t>(item.extra, item.qwSize);
            Append<uint64_t>(item.extra, static_cast<uint64_t>(item.stored.size()));
        }
        // The offset is taken before the header is appended, so it points at the header's
        // signature.
        item.dwOffset = static_cast<uint32_t>(archive.size());
        Append<uint32_t>(archive, s_dwLocalHeaderSignature);
        AppendCommonFields(archive, item);
        archive.append(item.name).append(item.extra).append(item.stored);
        prepared.append(item);
    }
    // The central directory starts right after the last entry's data.
    const uint32_t dwCentralOffset = static_cast<uint32_t>(archive.size());
    for (const Prepared_t& item : prepared)
    {
        Append<uint32_t>(archive, s_dwCentralHeaderSignature);
        // The central record has one 16-bit field ahead of the fields it shares with the local
        // header.
        Append<uint16_t>(archive, 20);
        AppendCommonFields(archive, item);
        // Three 16-bit and one 32-bit zero fields come before the offset of the entry's local
        // header.
        Append<uint16_t>(archive, 0);
        Append<uint16_t>(archive, 0);
        Append<uint16_t>(archive, 0);
        Append<uint32_t>(archive, 0);
        Append<uint32_t>(archive, item.dwOffset);
        archive.append(item.name).append(item.extra);
    }
    const uint32_t dwCentralSize = static_cast<uint32_t>(archive.size()) - dwCentralOffset;
    // The end record gives the entry count twice, then the central directory's size and start,
    // which a reader uses to find the entries.
    Append<uint32_t>(archive, s_dwEndSignature);
    Append<uint16_t>(archive, 0);
    Append<uint16_t>(archive, 0);
    Append<uint16_t>(archive, static_cast<uint16_t>(prepared.size()));
    Append<uint16_t>(archive, static_cast<uint16_t>(prepared.size()));
    Append<uint32_t>(archive, dwCentralSize);
    Append<uint32_t>(archive, dwCentralOffset);
    Append<uint16_t>(archive, 0);
    return archive;
}

bool FpkFixture::WriteFile(const QString& sPath, const QByteArray& bytes)
{
    // An invalid time means the file keeps whatever modification time the write gives it.
    return WriteFile(sPath, bytes, QDateTime());
}

bool FpkFixture::WriteFile(const QString& sPath, const QByteArray& bytes, const QDateTime& modified)
{
    // Written under another name and renamed into place, so a scanner running meanwhile never
    // sees a half-written archive or the file between its write and its new time.
    const QString sPartPath = sPath + QStringLiteral(".part");
    {
        QFile file(sPartPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        {
            return false;
        }
        // Flushing first puts the buffered bytes on disk before the time is set, so closing the
        // file does not move the modification time again.
        if (modified.isValid() && (!file.flush() || !file.setFileTime(modified, QFileDevice::FileModificationTime)))
        {
            return false;
        }
    }
    // The QFile was closed on leaving the scope above, so the rename moves a complete file.
    return std::rename(QFile::encodeName(sPartPath).constData(), QFile::encodeName(sPath).constData()) == 0;
}

QByteArray FpkFixture::Manifest(const QString& sFamily, const QList<Image_t>& images, const QString& sVersion,
                                const QString& sExtra)
{
    const QStringList parts = sVersion.split(QLatin1Char('.'));
    QString sVersionObject = QStringLiteral("{\"major\": %1, \"minor\": %2, \"rev\": %3%4}")
                                 .arg(parts.value(0), parts.value(1), parts.value(2),
                                      parts.size() > 3 ? QStringLiteral(", \"build\": %1").arg(parts.value(3)) : QString());
    QStringList files;
    for (const Image_t& image : images)
    {
        files.append(QStringLiteral("{\"type\": \"application\", \"name\": \"%1\", \"info\": {\"target\": \"%2\", "
                                    "\"version\": \"%3\"}}")
                         .arg(image.sName, image.sTarget, image.sVersion));
    }
    // sExtra is raw JSON text added as further top-level members after the files list; the date
    // and the empty models list are fixed.
    return QStringLiteral("{\n  \"family\": \"%1\",\n  \"models\": [],\n  \"version\": %2,\n  \"date\": {\"year\": 2024, "
                          "\"month\": 3, \"day\": 18},\n  \"files\": [%3]%4\n}\n")
        .arg(sFamily, sVersionObject, files.join(QStringLiteral(", ")),
             sExtra.isEmpty() ? QString() : QStringLiteral(",\n  ") + sExtra)
        .toUtf8();
}

// For example, "LM60 Transmitter" with seed 3 gives main, radio and codec, each with a .bin file
// name, versions 2.0.3, 2.1.3 and 2.2.3, and data such as "main image 0 seed 3 " repeated 40
// times. Any family not named here gets the controller, controller-hub and charge-slot-hub
// targets.
QList<FpkFixture::Image_t> FpkFixture::FamilyImages(const QString& sFamily, int nSeed)
{
    QStringList targets;
    if (sFamily == QStringLiteral("ZARN Gateway"))
    {
        targets = {QStringLiteral("main")};
    }
    else if (sFamily == QStringLiteral("Recorder"))
    {
        targets = {QStringLiteral("recorder")};
    }
    else if (sFamily == QStringLiteral("LM60 Transmitter"))
    {
        targets = {QStringLiteral("main"), QStringLiteral("radio"), QStringLiteral("codec")};
    }
    else
    {
        targets = {QStringLiteral("controller"), QStringLiteral("controller-hub"), QStringLiteral("charge-slot-hub")};
    }
    QList<Image_t> images;
    for (int i = 0; i < targets.size(); ++i)
    {
        const QByteArray data = QStringLiteral("%1 image %2 seed %3 ").arg(targets.at(i)).arg(i).arg(nSeed).toUtf8().repeated(40);
        images.append({targets.at(i), targets.at(i) + QStringLiteral(".bin"), data, QStringLiteral("2.%1.%2").arg(i).arg(nSeed)});
    }
    return images;
}

QList<FpkFixture::Entry_t> FpkFixture::PackageEntries(const QByteArray& manifest, const QList<Image_t>& images)
{
    // The manifest goes first, and every entry is deflated with no CRC or size override.
    QList<Entry_t> entries{{QStringLiteral("Manifest.json"), manifest, true, {}, {}}};
    for (const Image_t& image : images)
    {
        entries.append({image.sName, image.data, true, {}, {}});
    }
    return entries;
}

QByteArray FpkFixture::ValidPackage(const QString& sFamily, int nSeed)
{
    const QList<Image_t> images = FamilyImages(sFamily, nSeed);
    // The package version is 1.4 followed by the seed, so different seeds give different manifests
    // and images.
    return BuildArchive(PackageEntries(Manifest(sFamily, images, QStringLiteral("1.4.%1").arg(nSeed)), images));
}

QStringList FpkFixture::Families()
{
    // The last name matches no branch in FamilyImages and takes its default targets.
    return {QStringLiteral("ZARN Gateway"), QStringLiteral("Recorder"), QStringLiteral("LM60 Transmitter"),
            QStringLiteral("WD-Corvid")};
}

} // namespace VRN::Test
