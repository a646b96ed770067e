#pragma once

#include "firmware/PacketScanner.h"

#include <QDir>

namespace VRN
{

// Scans one local directory. Until a directory is set its path reads "." and a scan finds nothing.
class LocalPacketScanner : public PacketScanner
{
    Q_OBJECT

public:
    static inline const QString s_sInvalidDirectory = QStringLiteral("Invalid scanner directory");
    static inline const QString s_sDirectoryNotSet = QStringLiteral("scan directory is not set");

    explicit LocalPacketScanner(QObject* pParent);
    ~LocalPacketScanner() override;

    void SetDirectory(const QDir& directory);
    void Scan() override;
    // The extractor of one file, as a scan offers it.
    PacketExtractor::Ptr_t CreateFileExtractor(const QFileInfo& file);
    // The extractor of the file at the absolute path as it was at that modification time.
    PacketExtractor::Ptr_t CreateFileExtractor(const QString& sAbsolutePath, const QDateTime& modified);

private:
    QDir m_Directory;
};

} // namespace VRN
