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
    return Utils::QConcat(fileInfo.absoluteFilePath(), Attributes::sWordSeparator, fileInfo.lastModified());
}

bool UrlPacketExtractor::IsConnected()
{
    const QFileInfo fileInfo(GetUrl());
    return fileInfo.exists() && FormExtractorId(fileInfo) == GetId();
}

QString UrlPacketExtractor::GetUrl() const
{
    return GetAttributes()->GetUrl();
}

} // namespace VRN
