#pragma once

#include "firmware/PacketExtractor.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>

namespace VRN
{

// Watches a place where packages appear. On every tick it offers one fresh extractor per package
// file (PacketExtractorFound) and then asks for the known packages to be checked
// (CheckPacketsExist). The timer runs from construction.
class PacketScanner : public QObject
{
    Q_OBJECT

public:
    static constexpr uint32_t s_dwDefaultPeriod = 5000;

    explicit PacketScanner(QObject* pParent);
    ~PacketScanner() override;

    // Changes the tick period (ms); also the hook through which tests shorten the 5000 ms period.
    void SetPeriod(uint32_t dwPeriod);
    void Start();
    void Stop();
    // Scans at once, on the caller's thread.
    void RequestScan();

    virtual void Scan() = 0;
    virtual PacketExtractor::Ptr_t CreatePacketExtractor(const QString& sExtractorId) = 0;

Q_SIGNALS:
    void PacketExtractorFound(VRN::PacketExtractor::Ptr_t pPacketExtractor);
    void CheckPacketsExist();

protected:
    QStringList m_NameFilters;

private:
    QTimer* m_pTimer;
};

} // namespace VRN
