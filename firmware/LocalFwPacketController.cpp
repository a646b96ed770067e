/*
 * Drives a LocalFpkScanner that it owns as a shared child. The scanner's found extractors and
 * existence checks reach the base controller through queued connections, so they are handled on
 * the controller's thread. Calls that set the directory or period, or start or stop the scanner,
 * pass straight to the scanner.
 */
#include "firmware/LocalFwPacketController.h"

#include "core/SharedChild.h"

namespace VRN
{

LocalFwPacketController::LocalFwPacketController() : m_pScanner(QSharedPointer<LocalFpkScanner>::create(nullptr))
{
    AttachSharedChild(m_pScanner, this);
    connect(m_pScanner.data(), &PacketScanner::PacketExtractorFound, this,
            &PacketController::OnPacketExtractorFound, Qt::QueuedConnection);
    connect(m_pScanner.data(), &PacketScanner::CheckPacketsExist, this, &PacketController::OnCheckingPacketsExist,
            Qt::QueuedConnection);
}

LocalFwPacketController::~LocalFwPacketController() = default;

void LocalFwPacketController::SetDirectory(const QDir& directory)
{
    m_pScanner->SetDirectory(directory);
    if (directory.exists())
    {
        // Left-over copies are cleaned only in a folder that exists, just as the scanner ignores a
        // folder that is missing.
        GetImportCopies().RemoveLeftOvers(directory);
    }
}

void LocalFwPacketController::SetScannerPeriod(uint32_t dwPeriod)
{
    m_pScanner->SetPeriod(dwPeriod);
}

void LocalFwPacketController::StartScanner()
{
    m_pScanner->Start();
}

void LocalFwPacketController::StopScanner()
{
    m_pScanner->Stop();
}

PacketExtractor::Ptr_t LocalFwPacketController::CreateFileExtractor(const QString& sAbsolutePath,
                                                                   const QDateTime& modified) const
{
    return m_pScanner->CreateFileExtractor(sAbsolutePath, modified);
}

void LocalFwPacketController::Refresh()
{
    // Known packages are checked before a new scan is requested.
    CheckPacketsExist();
    m_pScanner->RequestScan();
}

} // namespace VRN
