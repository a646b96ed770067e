#pragma once

#include "firmware/LocalPacketScanner.h"

namespace VRN
{

// Offers the ".fpk" files of a local directory, each read through a ZIP extractor.
class LocalFpkScanner : public LocalPacketScanner
{
    Q_OBJECT

public:
    static inline const QString sNameFilter = QStringLiteral("*.fpk");

    explicit LocalFpkScanner(QObject* pParent);
    ~LocalFpkScanner() override;

    PacketExtractor::Ptr_t CreatePacketExtractor(const QString& sExtractorId) override;
};

} // namespace VRN
