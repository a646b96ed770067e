#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace VRN::Test
{

// Writes ".fpk" archives byte by byte, so tests can also make the broken ones a real archive
// never holds: a wrong CRC, a declared size that the data does not have, a 4 GiB entry.
class FpkFixture
{
public:
    struct Entry_t
    {
        QString sName;
        QByteArray data;
        bool bDeflate = false;
        // Written into both headers in place of the real CRC-32.
        std::optional<uint32_t> dwCrcOverride;
        // Written as the uncompressed size in both headers (as a ZIP64 field above 4 GiB - 1).
        std::optional<uint64_t> qwDeclaredSize;
    };

    struct Image_t
    {
        QString sTarget;
        QString sName;
        QByteArray data;
        QString sVersion;
    };

    static QByteArray BuildArchive(const QList<Entry_t>& entries);
    static bool WriteFile(const QString& sPath, const QByteArray& bytes);
    // Writes the file (under another name, then renamed into place) and sets its modification
    // time, so a rewrite is told apart from the original even within one clock tick. An invalid
    // time leaves the time of the write.
    static bool WriteFile(const QString& sPath, const QByteArray& bytes, const QDateTime& modified);

    // A manifest text in the shape of a real one; sExtra is spliced into the top-level object.
    static QByteArray Manifest(const QString& sFamily, const QList<Image_t>& images,
                               const QString& sVersion = QStringLiteral("1.4.0"), const QString& sExtra = QString());
    // The images a valid package of the family needs; the bytes differ per target and seed.
    static QList<Image_t> FamilyImages(const QString& sFamily, int nSeed = 0);
    // A whole valid package of the family: "Manifest.json" and one deflated entry per image.
    static QByteArray ValidPackage(const QString& sFamily, int nSeed = 0);
    static QList<Entry_t> PackageEntries(const QByteArray& manifest, const QList<Image_t>& images);
    static QStringList Families();
};

} // namespace VRN::Test
