#pragma once

#include "firmware/PacketExtractor.h"

#include <QFileInfo>

namespace VRN
{

// A package that is one file at the "url" path.
class UrlPacketExtractor : public PacketExtractor
{
    Q_OBJECT

public:
    explicit UrlPacketExtractor(const PacketExtractorAttributes::Ptr_t& pAttributes);
    ~UrlPacketExtractor() override;

    // The extractor id of one version of a file: its absolute path and its modification time,
    // apart, so a rewritten file gets a new id and a log line tells the path from the time.
    static QString FormExtractorId(const QFileInfo& fileInfo);
    static QString FormExtractorId(const QString& sAbsolutePath, const QDateTime& modified);

    // True while the file this extractor was made for is still there: a file exists at the path
    // and it has not been rewritten since (its id is still this extractor's id).
    bool IsConnected() override;

    QString GetUrl() const;
};

} // namespace VRN
