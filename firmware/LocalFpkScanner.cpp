/*
 * A local scanner whose name filter admits only .fpk files, and which hands each file to a new
 * FpkPacketExtractor that carries the given id.
 */
#include "firmware/LocalFpkScanner.h"

#include "firmware/FpkPacketExtractor.h"

namespace VRN
{

LocalFpkScanner::LocalFpkScanner(QObject* pParent) : LocalPacketScanner(pParent)
{
    m_NameFilters.append(sNameFilter);
}

LocalFpkScanner::~LocalFpkScanner() = default;

PacketExtractor::Ptr_t LocalFpkScanner::CreatePacketExtractor(const QString& sExtractorId)
{
    return QSharedPointer<FpkPacketExtractor>::create(
        QSharedPointer<PacketExtractorAttributes>::create(sExtractorId));
}

} // namespace VRN
