#pragma once

#include "firmware/LocalFpkScanner.h"
#include "firmware/PacketController.h"

namespace VRN
{

// A package controller over one local folder of ".fpk" files.
class LocalFwPacketController : public PacketController
{
    Q_OBJECT

public:
    LocalFwPacketController();
    ~LocalFwPacketController() override;

    // Also removes the copies that imports cut off by a crash or a power cut left in the folder.
    void SetDirectory(const QDir& directory) override;
    void SetScannerPeriod(uint32_t dwPeriod) override;
    void StartScanner() override;
    void StopScanner() override;
    void Refresh() override;

protected:
    PacketExtractor::Ptr_t CreateFileExtractor(const QString& sAbsolutePath, const QDateTime& modified) const override;

private:
    QSharedPointer<LocalFpkScanner> m_pScanner;
};

} // namespace VRN
