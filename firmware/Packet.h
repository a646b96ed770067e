#pragma once

#include "core/AttributeItem.h"
#include "firmware/PacketAttributes.h"
#include "firmware/PacketExtractor.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace VRN
{

// One firmware package in memory: its manifest as an attribute tree, the extractor that reads
// its file, and its firmware images. Each device family derives a class that names its family
// and the image targets it requires.
//
// The images are read from the archive once, while the package is examined, and kept: a device
// asking for an image never causes the archive to be read again.
class Packet : public QObject
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<Packet>;
    // Image target -> image bytes.
    using Binaries_t = QMap<QString, QByteArray>;

    // Why the images of a package were refused for their size: the image too large (its entry
    // name) with its size and the limit for one image, or, with no image named, the limit that
    // the images together pass.
    struct Oversize_t
    {
        QString sImage;
        uint64_t qwSize = 0;
        uint64_t qwLimit = 0;
    };

    struct Attributes
    {
        struct Item
        {
            static inline const QString sModels = QStringLiteral("models");
            static inline const QString sFiles = QStringLiteral("files");
            static inline const QString sVersion = QStringLiteral("version");
            static inline const QString sDate = QStringLiteral("date");

            struct Version
            {
                static inline const QString sMajor = QStringLiteral("major");
                static inline const QString sMinor = QStringLiteral("minor");
                static inline const QString sRevision = QStringLiteral("rev");
                static inline const QString sBuild = QStringLiteral("build");
            };

            struct Date
            {
                static inline const QString sYear = QStringLiteral("year");
                static inline const QString sMonth = QStringLiteral("month");
                static inline const QString sDay = QStringLiteral("day");
            };

            struct File
            {
                static inline const QString sType = QStringLiteral("type");
                static inline const QString sName = QStringLiteral("name");
                static inline const QString sInfo = QStringLiteral("info");

                struct Type
                {
                    static inline const QString sApplication = QStringLiteral("application");
                };

                struct Info
                {
                    static inline const QString sTarget = QStringLiteral("target");
                    static inline const QString sVersion = QStringLiteral("version");
                };
            };
        };
    };

    // Bounds on what an untrusted manifest may make us build and read.
    static constexpr int s_nMaxFileEntries = 64;
    static constexpr int s_nMaxListElements = 1024;
    static constexpr uint64_t s_qwMaxImagesSize = 128 * 1024 * 1024;

    static inline const QString s_sAutoUuid = QStringLiteral("Packet created with auto uuid");
    static inline const QString s_sFailedToGetManifest = QStringLiteral("Failed to get manifest");
    static inline const QString s_sFailedToOpenManifest = QStringLiteral("Failed to open manifest");
    static inline const QString s_sInvalidJsonFormat = QStringLiteral("Invalid json format manifest");
    static inline const QString s_sManifestTooLarge = QStringLiteral("Too many list elements in manifest");
    static inline const QString s_sInvalidManifest = QStringLiteral("Invalid manifest");
    static inline const QString s_sInvalidJsonStructure =
        QStringLiteral("Invalid json structure to be imported to packet attributes");
    static inline const QString s_sInvalidFile = QStringLiteral("Invalid File");
    static inline const QString s_sImagesTooLarge = QStringLiteral("Images of the packet too large");

    Packet(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor);
    explicit Packet(const PacketExtractor::Ptr_t& pPacketExtractor);
    ~Packet() override;

    // Loads the manifest, checks it (images included) and forms the version text.
    virtual bool Init();
    // The rules every family shares: the required keys and the required parts of "version" and "date".
    virtual bool Validate();
    // True while the file this package was read from is still there, unchanged.
    virtual bool IsConnected();
    virtual QString GetFamily() const = 0;

    QString GetId() const;
    QVariant GetValue(const QString& sName) const;
    PacketAttributes::Ptr_t GetAttributes() const;
    QString GetVersion() const;
    QVariant GetPacketExtractorValue(const QString& sName) const;
    PacketExtractorAttributes::Ptr_t GetPacketExtractorAttributes() const;
    QString GetPacketExtractorId() const;
    PacketExtractor::Ptr_t GetPacketExtractor() const;
    // The package read through one extractor now stands for the same bytes in another file (its
    // file renamed): the images already read are kept, the file behind the package is the other.
    void SetPacketExtractor(const PacketExtractor::Ptr_t& pPacketExtractor);

    Binaries_t GetApplicationBinaries();
    // Set once an image was refused for its size.
    std::optional<Oversize_t> GetOversize() const;
    QByteArray GetApplicationBinary(const QString& sTarget);
    QString GetApplicationVersion(const QString& sTarget) const;

protected:
    void LoadMap(const AttributeItem::NestedItems_t& path, const QVariant& value);
    bool ValidateFile(const QString& sFileId) const;
    void UpdateFirmwareVersionAttribute();
    // The family rules: the base rules, the family text and a non-empty image for every required
    // target. All of them are evaluated.
    bool ValidateFamily(const QStringList& requiredTargets);

private:
    bool IsWithinBounds(const QVariantMap& manifest) const;
    static int CountListElements(const QVariant& value);
    QStringList GetApplicationFileIds() const;
    void ReadApplicationBinaries();

    PacketAttributes::Ptr_t m_pAttributes;
    PacketExtractor::Ptr_t m_pPacketExtractor;
    Binaries_t m_Images;
    bool m_bImagesRead = false;
    // False once an image entry was refused (too large, short, failing its checksum): such a
    // package is refused as a whole.
    bool m_bImagesIntact = true;
    std::optional<Oversize_t> m_Oversize;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::Packet::Ptr_t)
