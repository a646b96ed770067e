/*
 * Ties an extractor to one version of a file. Its id joins the file's absolute path and its
 * modification time, and IsConnected recomputes that id to see whether the file is unchanged.
 */
#include "firmware/UrlPacketExtractor.h"

#include "core/Attributes.h"
#include "core/Utils.h"

namespace VRN
{

UrlPacketExtractor::UrlPacketExtractor(const PacketExtractorAttributes::Ptr_t& pAttributes)
    : PacketExtractor(pAttributes)
{
}

UrlPacketExtractor::~UrlPacketExtractor() = default;

QString UrlPacketExtractor::FormExtractorId(const QFileInfo& fileInfo)
{
    return FormExtractorId(fileInfo.absoluteFilePath(), fileInfo.lastModified());
}

QString UrlPacketExtractor::FormExtractorId(const QString& sAbsolutePath, const QDateTime& modified)
{
    // For example, a file /p/a.zip modified at time T gives "/p/a.zip", then the word separator,
    // then T; rewriting the file changes T and so the id.
    return Utils::QConcat(sAbsolutePath, Attributes::sWordSeparator, modified);
}

bool UrlPacketExtractor::IsConnected()
{
    const QFileInfo fileInfo(GetUrl());
    // The existence check comes first; a file that was replaced at the same path still fails the
    // test, because its new modification time gives a different id.
    return fileInfo.exists() && FormExtractorId(fileInfo) == GetId();
}

QString UrlPacketExtractor::GetUrl() const
{
    return GetAttributes()->GetUrl();
}

} // namespace VRN
