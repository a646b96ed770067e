/*
 * Helpers for store tests: an engine wired to the action creator, the setup a family store gets
 * from the views, package files written into a folder, and readers for row values, folder entries,
 * captured warnings and package-folder scans. They are free functions with no state of their own;
 * ActionEngine and PrepareFamilyStore both go through the action-creator singleton.
 */
#include "tests/support/stores/StoreTestKit.h"

#include "firmware/PacketScanner.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "tests/firmware/FpkFixture.h"

#include <QDir>
#include <QUrl>

namespace VRN::Test
{

namespace
{

// One day in milliseconds (86,400,000), so during a test the package scanner does not rescan the
// folder on its own timer.
constexpr uint32_t s_dwNoFolderRescan = 24 * 3600 * 1000;

} // namespace

std::unique_ptr<QQmlEngine> ActionEngine()
{
    registerQuickFluxQmlTypes();
    auto pEngine = std::make_unique<QQmlEngine>();
    if (!AppActionCreator::GetInstance().registerSignals(pEngine.get()))
    {
        // The engine is dropped here and the caller gets null.
        return nullptr;
    }
    return pEngine;
}

void PrepareFamilyStore(FamilyStore& store, const QString& sFolder)
{
    store.bind(&AppActionCreator::GetInstance());
    store.GetDeviceController()->SetScannerPeriod(s_dwStoreTestScanPeriod);
    store.GetPacketController()->SetScannerPeriod(s_dwNoFolderRescan);
    store.SetDirectory(QDir(sFolder));
}

QString FileUrl(const QString& sPath)
{
    return QUrl::fromLocalFile(sPath).toString();
}

QVariant RowValue(const QVariantMap& row, const QString& sItem)
{
    return row.value(sItem).toMap().value(MapAttributeItem::Item::SubItem::sValue);
}

QString WritePackage(const QString& sFolder, const QString& sName, const QString& sFamily, int nSeed)
{
    const QString sPath = QDir(sFolder).filePath(sName);
    // An empty string tells the caller the file could not be written.
    return FpkFixture::WriteFile(sPath, FpkFixture::ValidPackage(sFamily, nSeed)) ? sPath : QString();
}

QStringList FilesIn(const QString& sFolder)
{
    return QDir(sFolder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList WarningsOf(const MessageCapture& capture)
{
    QStringList warnings;
    for (const MessageCapture::Message_t& message : capture.Messages())
    {
        if (message.type == QtWarningMsg)
        {
            warnings.append(message.sText);
        }
    }
    return warnings;
}

std::unique_ptr<QSignalSpy> WatchFolderScans(const FamilyStore& store)
{
    const auto* pScanner = store.GetPacketController()->findChild<PacketScanner*>();
    // Null when the package controller has no PacketScanner child to watch.
    return pScanner == nullptr ? nullptr
                               : std::make_unique<QSignalSpy>(pScanner, &PacketScanner::PacketExtractorFound);
}

} // namespace VRN::Test
