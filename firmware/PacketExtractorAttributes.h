#pragma once

#include "core/Attributes.h"

namespace VRN
{

// Where one package source is: the package file and the name of its manifest entry. The tree's
// id is the extractor id.
class PacketExtractorAttributes : public Attributes
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<PacketExtractorAttributes>;

    struct Item
    {
        static inline const QString sUrl = QStringLiteral("url");
        static inline const QString sManifest = QStringLiteral("manifest");
    };

    explicit PacketExtractorAttributes(const QString& sId);
    PacketExtractorAttributes(const PacketExtractorAttributes& other);
    ~PacketExtractorAttributes() override;

    QString GetUrl() const;
    QString GetManifestFileName() const;
    void BuildDefaultItems();
};

} // namespace VRN
