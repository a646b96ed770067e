#include "firmware/PacketExtractor.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/DeviceStoreItem.h"
#include "stores/Lm60TransmitterStore.h"
#include "firmware/FpkPacketExtractor.h"
#include "firmware/ImportCopies.h"
#include "firmware/Packet.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/stores/FailingSync.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/stores/StoreTestKit.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>

using VRN::AppActionCreator;
using VRN::FamilyStore;
using VRN::Lm60TransmitterStore;
using VRN::Test::FpkFixture;
using VRN::Test::FileUrl;
using VRN::Test::FilesIn;
using VRN::Test::FolderEvents;
using VRN::Test::WarningsOf;

namespace
{

const QString s_sFamily = QStringLiteral("LM60 Transmitter");

QByteArray Bytes(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString CopyWarning(const QString& sSource, const QString& sTarget)
{
    return QStringLiteral("Failed to copy file  \"%1\"  to  \"%2\"").arg(sSource, sTarget);
}

// Imports run under this limit: a large package cannot be copied, a plain one can.
constexpr rlim_t s_nFullDiskBytes = 64 * 1024;

QVariantMap Refusal(const QString& sFileName, const QString& sReason)
{
    return {{FamilyStore::ImportRefusal::sFileName, sFileName}, {FamilyStore::ImportRefusal::sReason, sReason}};
}

QString NotCopied(int iErrno)
{
    return FamilyStore::ImportRefusal::sNotCopied.arg(qt_error_string(iErrno));
}

// The package id of a package that VRN::Test::WritePackage writes with the seed.
QString PackageIdOf(int nSeed)
{
    return VRN::PacketExtractor::PacketIdFromManifest(FpkFixture::Manifest(
        s_sFamily, FpkFixture::FamilyImages(s_sFamily, nSeed), QStringLiteral("1.4.%1").arg(nSeed)));
}

} // namespace

// Package files in and out of the LM60 store's firmware folder, through the store's actions.
class FamilyStorePackagesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_pEngine;
    std::unique_ptr<VRN::Test::VirtualUsbRoot> m_pRoot;
    std::unique_ptr<QTemporaryDir> m_pSources;
    std::unique_ptr<QTemporaryDir> m_pFolder;
    std::unique_ptr<Lm60TransmitterStore> m_pStore;
    std::unique_ptr<QSignalSpy> m_pScans;

    QString Source(const QString& sName, int nSeed) const
    {
        return VRN::Test::WritePackage(m_pSources->path(), sName, s_sFamily, nSeed);
    }

    QString Target(const QString& sName) const { return QDir(m_pFolder->path()).filePath(sName); }

    // A valid package with an extra image far larger than the file-size limit of a full disk.
    QString LargeSource(const QString& sFolder, const QString& sName) const
    {
        QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(s_sFamily, 7);
        images.append({"extra", "extra.bin", VRN::Test::RandomBytes(4 * s_nFullDiskBytes, 7), "1.0"});
        const QString sPath = QDir(sFolder).filePath(sName);
        const QByteArray manifest = FpkFixture::Manifest(s_sFamily, images);
        return FpkFixture::WriteFile(sPath, FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, images)))
                   ? sPath
                   : QString();
    }

    // Raises the import as the page does and waits until it has gone through every file.
    bool Import(const QStringList& urls)
    {
        AppActionCreator::GetInstance().ImportFirwarePackets(Lm60TransmitterStore::s_szThisStoreId, urls);
        return QTest::qWaitFor([this] { return !m_pStore->IsImporting(); });
    }

    // The package id the store keeps as the family's chosen version.
    QString ChosenVersion() const
    {
        const QString sKey = VRN::DeviceStoreItem::s_szSelectedFirmwareVersion;
        return VRN::Test::RowValue({{sKey, m_pStore->GetAttributeModel()->value(sKey)}}, sKey).toString();
    }

    QStringList PackageIds() const
    {
        QStringList ids;
        const QSListModel* pModel = m_pStore->GetFirmwarePacketModel();
        for (int i = 0; i < pModel->count(); ++i)
        {
            ids.append(pModel->get(i).value(VRN::Store::s_szModelUuid).toString());
        }
        return ids;
    }

    // The package id the package controller reads from a file.
    QString ImportAndWaitForRow(const QString& sSource)
    {
        const int nRows = m_pStore->GetFirmwarePacketModel()->count();
        if (!Import({FileUrl(sSource)}) || !QTest::qWaitFor([&] { return m_pStore->GetFirmwarePacketModel()->count() == nRows + 1; }))
        {
            return QString();
        }
        return PackageIds().last();
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        m_pEngine = VRN::Test::ActionEngine();
        QVERIFY(m_pEngine);
    }

    void cleanupTestCase() { m_pEngine.reset(); }

    void init()
    {
        m_pRoot = std::make_unique<VRN::Test::VirtualUsbRoot>();
        m_pSources = std::make_unique<QTemporaryDir>();
        m_pFolder = std::make_unique<QTemporaryDir>();
        m_pStore = std::make_unique<Lm60TransmitterStore>();
        VRN::Test::PrepareFamilyStore(*m_pStore, m_pFolder->path());
        m_pScans = VRN::Test::WatchFolderScans(*m_pStore);
        QVERIFY(m_pScans);
    }

    void cleanup()
    {
        m_pScans.reset();
        m_pStore.reset();
        m_pRoot.reset();
    }

    // Several files at once: each is imported or named with its reason, in one report.
    void ImportCopiesTheGoodFilesWarnsOnceAndRefreshesOnce()
    {
        const QString sFirst = Source("first.fpk", 1);
        const QString sSecond = Source("second.fpk", 2);
        // Too large for the full disk: its copy fails.
        const QString sFailing = LargeSource(m_pSources->path(), "failing.fpk");
        const QString sMissing = m_pSources->filePath("missing.fpk");
        QVERIFY(!sFailing.isEmpty());
        QSignalSpy refusals(m_pStore.get(), &FamilyStore::importFailed);
        VRN::Test::MessageCapture capture;
        {
            const VRN::Test::FileSizeLimit fullDisk(s_nFullDiskBytes);
            QVERIFY(fullDisk.IsSet());
            QVERIFY(Import({FileUrl(sFirst), "https://example.com/remote.fpk", FileUrl(sMissing), FileUrl(sFailing),
                    FileUrl(sSecond)}));
        }

        QCOMPARE(WarningsOf(capture), QStringList{CopyWarning(sFailing, Target("failing.fpk"))});
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList({"first.fpk", "second.fpk"}));
        QCOMPARE(Bytes(Target("first.fpk")), Bytes(sFirst));
        QCOMPARE(refusals.count(), 1);
        QCOMPARE(refusals.first().first().toList(),
                 QVariantList({Refusal("https://example.com/remote.fpk", FamilyStore::ImportRefusal::sNotLocal),
                               Refusal(sMissing, FamilyStore::ImportRefusal::sMissing),
                               Refusal(sFailing, NotCopied(EFBIG))}));
        // One refresh: each file of the folder looked at once.
        QCOMPARE(m_pScans->count(), 2);
        QTRY_COMPARE(m_pStore->GetFirmwarePacketModel()->count(), 2);
    }

    // Regression: a package of another family was copied silently, then never listed, out of
    // the user's reach, and refused at every start.
    void ImportRefusesWhatTheFamilyCannotListBeforeCopying_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("gateway package")
            << "gateway.fpk"
            << FamilyStore::ImportRefusal::sOtherFamily.arg(QStringLiteral("ZARN Gateway"), s_sFamily);
        QTest::newRow("not an archive") << "notes.fpk" << FamilyStore::ImportRefusal::sNotAPackage;
        QTest::newRow("image missing") << "incomplete.fpk" << FamilyStore::ImportRefusal::sInvalid;
        // Regression: refused as incomplete or damaged, which sent the user after a broken download.
        QTest::newRow("image above its limit")
            << "large.fpk"
            << QStringLiteral("The firmware image \"codec.bin\" is 64.00 MiB (67108865 bytes), larger than the "
                              "limit of 64.00 MiB (67108864 bytes) for one image.");
        QTest::newRow("images together above their limit")
            << "larger.fpk"
            << QStringLiteral("The firmware images together are larger than the limit of 128.00 MiB (134217728 bytes) "
                              "for one package.");
        QTest::newRow("folder") << "folder.fpk" << FamilyStore::ImportRefusal::sNotAPackage;
        QTest::newRow("named pipe") << "pipe.fpk" << FamilyStore::ImportRefusal::sNotAPackage;
    }

    void ImportRefusesWhatTheFamilyCannotListBeforeCopying()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString sPath = m_pSources->filePath(name);
        QList<FpkFixture::Image_t> incomplete = FpkFixture::FamilyImages(s_sFamily);
        incomplete.removeLast();
        const QMap<QString, std::function<bool()>> writers{
            {"gateway.fpk", [&] { return FpkFixture::WriteFile(sPath, FpkFixture::ValidPackage("ZARN Gateway")); }},
            {"notes.fpk", [&] { return FpkFixture::WriteFile(sPath, "release notes"); }},
            {"incomplete.fpk",
             [&] {
                 const QByteArray manifest = FpkFixture::Manifest(s_sFamily, incomplete);
                 return FpkFixture::WriteFile(
                     sPath, FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, incomplete)));
             }},
            {"large.fpk",
             [&] {
                 const QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(s_sFamily);
                 QList<FpkFixture::Entry_t> entries =
                     FpkFixture::PackageEntries(FpkFixture::Manifest(s_sFamily, images), images);
                 entries.last().qwDeclaredSize = VRN::FpkPacketExtractor::s_qwMaxImageSize + 1;
                 return FpkFixture::WriteFile(sPath, FpkFixture::BuildArchive(entries));
             }},
            {"larger.fpk",
             [&] {
                 QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(s_sFamily);
                 const qsizetype nThird = static_cast<qsizetype>(VRN::Packet::s_qwMaxImagesSize / 3) + 1;
                 for (const QString& sPart : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
                 {
                     images.append({sPart, sPart + ".bin", QByteArray(nThird, '\0'), "1.0"});
                 }
                 const QByteArray manifest = FpkFixture::Manifest(s_sFamily, images);
                 return FpkFixture::WriteFile(
                     sPath, FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, images)));
             }},
            {"folder.fpk", [&] { return QDir().mkpath(sPath); }},
            {"pipe.fpk", [&] { return mkfifo(QFile::encodeName(sPath).constData(), 0600) == 0; }},
        };
        QVERIFY(writers.value(name)());
        QSignalSpy refusals(m_pStore.get(), &FamilyStore::importFailed);
        QVERIFY(Import({FileUrl(sPath)}));

        QCOMPARE(FilesIn(m_pFolder->path()), QStringList());
        QCOMPARE(m_pScans->count(), 0);
        QCOMPARE(refusals.count(), 1);
        QCOMPARE(refusals.first().first().toList(), QVariantList{Refusal(sPath, reason)});
    }

    void ImportOfNothingUsableChangesNothing_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("empty list") << QStringList();
        QTest::newRow("remote and missing files")
            << QStringList({"https://example.com/remote.fpk", "file:///no/such/folder/x.fpk", "not a url"});
    }

    void ImportOfNothingUsableChangesNothing()
    {
        QFETCH(QStringList, urls);
        QSignalSpy refusals(m_pStore.get(), &FamilyStore::importFailed);
        VRN::Test::MessageCapture capture;
        QVERIFY(Import(urls));
        QCOMPARE(WarningsOf(capture), QStringList());
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList());
        QCOMPARE(m_pScans->count(), 0);
        // Every file named is reported, in one go.
        QCOMPARE(refusals.count(), urls.isEmpty() ? 0 : 1);
        if (!urls.isEmpty())
        {
            QCOMPARE(refusals.first().first().toList().size(), urls.size());
        }
    }

    void ImportReplacesAFileOfTheSameName()
    {
        const QString sOld = ImportAndWaitForRow(Source("update.fpk", 1));
        QVERIFY(!sOld.isEmpty());
        QTemporaryDir elsewhere;
        const QString sNewSource = VRN::Test::WritePackage(elsewhere.path(), "update.fpk", s_sFamily, 2);
        m_pScans->clear();
        VRN::Test::MessageCapture capture;
        QVERIFY(Import({FileUrl(sNewSource)}));

        QCOMPARE(WarningsOf(capture), QStringList());
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList({"update.fpk"}));
        QCOMPARE(Bytes(Target("update.fpk")), Bytes(sNewSource));
        QCOMPARE(m_pScans->count(), 1);
        // The package read from the old file goes with it; the new file's package takes its place.
        QTRY_VERIFY(PackageIds().size() == 1 && PackageIds().first() != sOld);
        QCOMPARE(m_pStore->GetPacketController()->GetPacketUrl(PackageIds().first()),
                 QFileInfo(Target("update.fpk")).absoluteFilePath());
    }

    void FailedReplacementKeepsTheOldPackage_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("error");
        QTest::newRow("full disk") << true << EFBIG;
        // Regression: the copy was only handed to the system before it replaced the package of
        // its name, so a power cut could leave that name holding what the disk never received.
        // Now it must reach the disk first, and a disk that fails it keeps the old package.
        QTest::newRow("copy not on the storage device") << false << EIO;
    }

    // The copy fails and says why, and the file already there stays.
    void FailedReplacementKeepsTheOldPackage()
    {
        QFETCH(bool, fullDisk);
        QFETCH(int, error);
        const QString sOld = ImportAndWaitForRow(Source("update.fpk", 1));
        QVERIFY(!sOld.isEmpty());
        const QByteArray oldBytes = Bytes(Target("update.fpk"));
        QTemporaryDir elsewhere;
        const QString sFailing = fullDisk ? LargeSource(elsewhere.path(), "update.fpk")
                                          : VRN::Test::WritePackage(elsewhere.path(), "update.fpk", s_sFamily, 2);
        QVERIFY(!sFailing.isEmpty());
        m_pScans->clear();
        QSignalSpy refusals(m_pStore.get(), &FamilyStore::importFailed);
        VRN::Test::MessageCapture capture;
        {
            std::optional<VRN::Test::FileSizeLimit> diskLimit;
            std::optional<VRN::Test::FailingSync> failingDisk;
            if (fullDisk)
            {
                QVERIFY(diskLimit.emplace(s_nFullDiskBytes).IsSet());
            }
            else
            {
                failingDisk.emplace(VRN::ImportCopies::s_sPrefix);
            }
            QVERIFY(Import({FileUrl(sFailing)}));
            QCOMPARE(failingDisk ? failingDisk->Refused() : 1, 1);
        }
        QCOMPARE(refusals.count(), 1);
        QCOMPARE(refusals.first().first().toList(), QVariantList{Refusal(sFailing, NotCopied(error))});

        QCOMPARE(WarningsOf(capture), QStringList{CopyWarning(sFailing, Target("update.fpk"))});
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList({"update.fpk"}));
        QCOMPARE(Bytes(Target("update.fpk")), oldBytes);
        QCOMPARE(m_pScans->count(), 0);
        QCOMPARE(PackageIds(), QStringList{sOld});
        QCOMPARE(m_pStore->GetPacketController()->GetPacketUrl(sOld), QFileInfo(Target("update.fpk")).absoluteFilePath());
    }

    void ImportOfTheFolderOwnFileKeepsIt()
    {
        const QString sPackage = ImportAndWaitForRow(Source("update.fpk", 1));
        QVERIFY(!sPackage.isEmpty());
        const QByteArray bytes = Bytes(Target("update.fpk"));
        m_pScans->clear();
        VRN::Test::MessageCapture capture;
        QVERIFY(Import({FileUrl(Target("update.fpk")), FileUrl(m_pFolder->path() + "/../" +
                                                        QFileInfo(m_pFolder->path()).fileName() + "/update.fpk")}));

        QCOMPARE(WarningsOf(capture), QStringList());
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList({"update.fpk"}));
        QCOMPARE(Bytes(Target("update.fpk")), bytes);
        QCOMPARE(m_pScans->count(), 0);
        QCOMPARE(PackageIds(), QStringList{sPackage});
    }

    // Regression for the target's file calls: the rename into place went through the system's
    // 8-bit code page, which turns letters it lacks into "?" or a look-alike. Names from any script,
    // in the source's folder, the file and the firmware folder itself, land under their own name,
    // and the file of a look-alike name stays as it was.
    void NamesFromAnyScriptAreImportedUnderTheirOwnName()
    {
        const QString sFolder = QDir(m_pFolder->path()).filePath(QStringLiteral("Прошивка 固件"));
        QVERIFY(QDir().mkpath(sFolder));
        m_pStore->SetDirectory(QDir(sFolder));
        const QString sSources = m_pSources->filePath(QStringLiteral("Фирмваре"));
        QVERIFY(QDir().mkpath(sSources));
        const QStringList names{QStringLiteral("fw_l.fpk"), QStringLiteral("fw_ł.fpk"), QStringLiteral("пакет ł 中.fpk")};
        for (int i = 0; i < names.size(); ++i)
        {
            const QString sSource = VRN::Test::WritePackage(sSources, names.at(i), s_sFamily, i + 1);
            QVERIFY2(!ImportAndWaitForRow(sSource).isEmpty(), qPrintable(names.at(i)));
            QCOMPARE(ChosenVersion(), PackageIdOf(i + 1));
        }

        QStringList inFolder = FilesIn(sFolder);
        inFolder.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(inFolder, expected);
        QCOMPARE(PackageIds(), QStringList({PackageIdOf(1), PackageIdOf(2), PackageIdOf(3)}));
        for (int i = 0; i < names.size(); ++i)
        {
            const QString sTarget = QDir(sFolder).filePath(names.at(i));
            QCOMPARE(m_pStore->GetPacketController()->GetPacketUrl(PackageIdOf(i + 1)), sTarget);
            QCOMPARE(Bytes(sTarget), FpkFixture::ValidPackage(s_sFamily, i + 1));
        }
    }

    // Regression: the page took each imported package in turn, so the last one listed became the
    // choice, in whatever order the folder scan and the pool happened to list them.
    void MultiFileImportReportsTheNewestWhateverTheOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("seeds");
        // Versions 1.4.<seed>: 1.4.10 is the newest, though its text sorts before 1.4.9.
        QTest::newRow("newest first") << QStringList({"b.fpk", "a.fpk", "c.fpk"}) << QList<int>({10, 9, 2});
        QTest::newRow("newest last") << QStringList({"a.fpk", "b.fpk", "c.fpk"}) << QList<int>({9, 2, 10});
        QTest::newRow("newest between") << QStringList({"c.fpk", "a.fpk", "b.fpk"}) << QList<int>({2, 10, 9});
    }

    void MultiFileImportReportsTheNewestWhateverTheOrder()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, seeds);
        QVERIFY(VRN::Test::WritePackage(m_pFolder->path(), "dropped-in.fpk", s_sFamily, 20).size() > 0);
        m_pStore->GetPacketController()->Refresh();
        QTRY_COMPARE(m_pStore->GetFirmwarePacketModel()->count(), 1);
        QStringList urls;
        for (qsizetype i = 0; i < names.size(); ++i)
        {
            urls.append(FileUrl(Source(names.at(i), seeds.at(i))));
        }
        QStringList rowsAtReport;
        connect(m_pStore.get(), &FamilyStore::packetImported, this, [&](const QString&) { rowsAtReport = PackageIds(); });
        QSignalSpy imported(m_pStore.get(), &FamilyStore::packetImported);

        QVERIFY(Import(urls));
        QTRY_COMPARE(m_pStore->GetFirmwarePacketModel()->count(), 4);
        QTRY_COMPARE(imported.count(), 1);
        const QString sReported = imported.first().first().toString();
        QCOMPARE(m_pStore->GetFirmwareVersion(sReported), QStringLiteral("1.4.10.0"));
        // Reported once its row is there for the page to choose.
        QVERIFY(rowsAtReport.contains(sReported));
        QCOMPARE(imported.count(), 1);
    }

    // Regression: the firmware folder removed while the program runs made every later import
    // fail with "No such file or directory" until a restart.
    void ImportAfterTheFirmwareFolderWasRemovedSucceeds()
    {
        QVERIFY(!ImportAndWaitForRow(Source("first.fpk", 1)).isEmpty());
        QVERIFY(QDir(m_pFolder->path()).removeRecursively());
        m_pStore->GetPacketController()->Refresh();
        QTRY_COMPARE(m_pStore->GetFirmwarePacketModel()->count(), 0);

        QSignalSpy refusals(m_pStore.get(), &FamilyStore::importFailed);
        const QString sImported = ImportAndWaitForRow(Source("second.fpk", 2));
        QVERIFY(!sImported.isEmpty());
        QCOMPARE(refusals.count(), 0);
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList{"second.fpk"});
        QCOMPARE(m_pStore->GetFirmwareVersion(sImported), QStringLiteral("1.4.2.0"));
        // The folder scan goes on in the folder made again.
        QVERIFY(VRN::Test::WritePackage(m_pFolder->path(), "dropped-in.fpk", s_sFamily, 3).size() > 0);
        m_pStore->GetPacketController()->Refresh();
        QTRY_COMPARE(m_pStore->GetFirmwarePacketModel()->count(), 2);
    }

    // Regression: large packages from a slow stick froze the window: every file was examined and
    // copied on its thread. The outcome reaches the page as before: each file named with why it
    // was not taken, the others listed.
    void ImportExaminesAndCopiesOffTheWindowsThread()
    {
        QList<FpkFixture::Image_t> incomplete = FpkFixture::FamilyImages(s_sFamily);
        incomplete.removeLast();
        const QString sDamaged = m_pSources->filePath("damaged.fpk");
        QVERIFY(FpkFixture::WriteFile(sDamaged, FpkFixture::BuildArchive(FpkFixture::PackageEntries(
                                                    FpkFixture::Manifest(s_sFamily, incomplete), incomplete))));
        const QString sFailing = LargeSource(m_pSources->path(), "failing.fpk");
        const QString sGood = Source("good.fpk", 1);
        QSignalSpy refusals(m_pStore.get(), &FamilyStore::importFailed);
        QSignalSpy importing(m_pStore.get(), &FamilyStore::importingChanged);
        VRN::Test::MessageCapture capture;
        {
            const VRN::Test::FileSizeLimit fullDisk(s_nFullDiskBytes);
            QVERIFY(fullDisk.IsSet());
            AppActionCreator::GetInstance().ImportFirwarePackets(
                Lm60TransmitterStore::s_szThisStoreId, {FileUrl(sDamaged), FileUrl(sFailing), FileUrl(sGood)});
            // Under way once the action is handled; the page shows it.
            QVERIFY(m_pStore->IsImporting());
            QCOMPARE(importing.count(), 1);
            QTRY_VERIFY(!m_pStore->IsImporting());
        }
        QCOMPARE(importing.count(), 2);

        QVERIFY(WarningsOf(capture).contains(CopyWarning(sFailing, Target("failing.fpk"))));
        for (const VRN::Test::MessageCapture::Message_t& message : capture.Messages())
        {
            if (message.type == QtWarningMsg)
            {
                QVERIFY2(message.pThread != QThread::currentThread(), qPrintable(message.sText));
            }
        }
        QCOMPARE(refusals.count(), 1);
        QCOMPARE(refusals.first().first().toList(),
                 QVariantList({Refusal(sDamaged, FamilyStore::ImportRefusal::sInvalid),
                               Refusal(sFailing, NotCopied(EFBIG))}));
        QTRY_COMPARE(m_pStore->GetFirmwarePacketModel()->count(), 1);
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList{"good.fpk"});
    }

    // The source is read once, to copy it; the copy in the firmware folder is examined under
    // another name and listed without being read again.
    void ImportReadsTheSourceOnceAndTheListedCopyNever()
    {
        const QString sSource = Source("update.fpk", 1);
        FolderEvents sourceOpens(m_pSources->path(), IN_OPEN | IN_CLOSE_NOWRITE);
        FolderEvents folderOpens(m_pFolder->path(), IN_OPEN | IN_CLOSE_NOWRITE);
        QVERIFY(sourceOpens.IsValid() && folderOpens.IsValid());

        QVERIFY(!ImportAndWaitForRow(sSource).isEmpty());
        m_pStore->GetPacketController()->Refresh();
        QCoreApplication::processEvents();
        QTRY_VERIFY(m_pStore->GetPacketController()->GetPacketUrl(PackageIds().first()).endsWith("update.fpk"));

        QCOMPARE(sourceOpens.Names(IN_OPEN), QStringList{"update.fpk"});
        const QStringList opened = folderOpens.Names(IN_OPEN);
        QVERIFY2(!opened.contains("update.fpk"), qPrintable(opened.join(", ")));
    }

    // Regression: the window's thread took a package's file (path and modification time) from
    // whatever lay at the target when it came to list it. Of two imports queued one after the
    // other that brought different packages under one name, the first was listed with the
    // second's file, and removing the first removed the second's file.
    void QueuedImportsUnderOneNameListTheFileInTheFolder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        const QString sFirst = VRN::Test::WritePackage(first.path(), "update.fpk", s_sFamily, 1);
        const QString sSecond = VRN::Test::WritePackage(second.path(), "update.fpk", s_sFamily, 2);
        FolderEvents arrivals(m_pFolder->path(), IN_MOVED_TO | IN_CREATE);
        QVERIFY(arrivals.IsValid());

        AppActionCreator::GetInstance().ImportFirwarePackets(Lm60TransmitterStore::s_szThisStoreId, {FileUrl(sFirst)});
        AppActionCreator::GetInstance().ImportFirwarePackets(Lm60TransmitterStore::s_szThisStoreId, {FileUrl(sSecond)});
        // Both files are in place before the window's thread hears of either.
        QVERIFY(arrivals.WaitFor("update.fpk", 2, 20000));
        QTRY_VERIFY(!m_pStore->IsImporting());

        QTRY_COMPARE(PackageIds(), QStringList{PackageIdOf(2)});
        QCOMPARE(Bytes(Target("update.fpk")), Bytes(sSecond));
        const auto pController = m_pStore->GetPacketController();
        QCOMPARE(pController->GetPacketUrl(PackageIdOf(2)), QFileInfo(Target("update.fpk")).absoluteFilePath());
        QCOMPARE(pController->GetPacketUrl(PackageIdOf(1)), QString());

        AppActionCreator::GetInstance().DeleteFirmwarePacket(Lm60TransmitterStore::s_szThisStoreId, PackageIdOf(1),
                                                             "1.4.1");
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList{"update.fpk"});
        AppActionCreator::GetInstance().DeleteFirmwarePacket(Lm60TransmitterStore::s_szThisStoreId, PackageIdOf(2),
                                                             "1.4.2");
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList());
        QTRY_COMPARE(PackageIds(), QStringList());
    }

    // Regression: a source still being written (a download) was examined in one state and copied
    // in another, so the package listed held other images than its file. Here the source is
    // replaced by another package as soon as the import has read it once.
    void ASourceChangedDuringItsImportIsListedAsItsCopyHolds()
    {
        const auto package = [](int nSeed) {
            QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(s_sFamily, nSeed);
            images.append({"extra", "extra.bin", VRN::Test::RandomBytes(4 << 20, static_cast<quint32>(nSeed)), "1.0"});
            const QByteArray manifest = FpkFixture::Manifest(s_sFamily, images, QStringLiteral("1.5.%1").arg(nSeed));
            return std::make_pair(FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, images)),
                                  VRN::PacketExtractor::PacketIdFromManifest(manifest));
        };
        const auto [original, originalId] = package(1);
        const auto [replacement, replacementId] = package(2);
        const QString sSource = m_pSources->filePath("download.fpk");
        const QString sReplacement = m_pSources->filePath("download.part");
        QVERIFY(FpkFixture::WriteFile(sSource, original));
        QVERIFY(FpkFixture::WriteFile(sReplacement, replacement));

        FolderEvents reads(m_pSources->path(), IN_CLOSE_NOWRITE);
        QVERIFY(reads.IsValid());
        std::atomic<bool> bReplaced = false;
        std::thread download([&] {
            if (reads.WaitFor("download.fpk", 1, 20000))
            {
                bReplaced = std::rename(QFile::encodeName(sReplacement).constData(),
                                        QFile::encodeName(sSource).constData()) == 0;
            }
        });
        const bool bImported = Import({FileUrl(sSource)});
        download.join();
        QVERIFY(bImported);
        QVERIFY(bReplaced);
        QCOMPARE(Bytes(sSource), replacement);

        QTRY_COMPARE(PackageIds().size(), 1);
        const QString sListed = PackageIds().first();
        const QByteArray inFolder = Bytes(Target("download.fpk"));
        QVERIFY(inFolder == original || inFolder == replacement);
        QCOMPARE(sListed, inFolder == original ? originalId : replacementId);
        const auto pController = m_pStore->GetPacketController();
        QCOMPARE(pController->GetVersion(sListed), inFolder == original ? "1.5.1.0" : "1.5.2.0");
        QCOMPARE(pController->GetApplicationBinary(sListed, "extra"),
                 VRN::Test::RandomBytes(4 << 20, inFolder == original ? 1 : 2));
    }

    // Regression: one slot held the package to report once its row came; the next import's end
    // cleared it, so a queued import's report was lost and the picker did not move to it. Each
    // import's newest package also becomes the family's chosen version.
    void QueuedImportsEachReportTheirNewest()
    {
        QSignalSpy imported(m_pStore.get(), &FamilyStore::packetImported);
        QStringList chosenAtReport;
        connect(m_pStore.get(), &FamilyStore::packetImported, this,
                [&](const QString&) { chosenAtReport.append(ChosenVersion()); });
        FolderEvents arrivals(m_pFolder->path(), IN_MOVED_TO | IN_CREATE);
        QVERIFY(arrivals.IsValid());
        const QList<QStringList> imports{{FileUrl(Source("a.fpk", 3)), FileUrl(Source("b.fpk", 4))},
                                         {FileUrl(Source("c.fpk", 6))},
                                         {FileUrl(Source("d.fpk", 5))}};
        for (const QStringList& urls : imports)
        {
            AppActionCreator::GetInstance().ImportFirwarePackets(Lm60TransmitterStore::s_szThisStoreId, urls);
        }
        // Every file is in place before the window's thread hears of any.
        QVERIFY(arrivals.WaitFor("d.fpk", 1, 20000));
        QTRY_COMPARE(imported.count(), 3);
        QTRY_VERIFY(!m_pStore->IsImporting());

        QCOMPARE(QStringList({imported.at(0).first().toString(), imported.at(1).first().toString(),
                              imported.at(2).first().toString()}),
                 QStringList({PackageIdOf(4), PackageIdOf(6), PackageIdOf(5)}));
        QCOMPARE(chosenAtReport, QStringList({PackageIdOf(4), PackageIdOf(6), PackageIdOf(5)}));
        QCOMPARE(PackageIds().size(), 4);
    }

    void DeletionRemovesAKnownPackageOnly()
    {
        const QString sKept = ImportAndWaitForRow(Source("kept.fpk", 1));
        const QString sDeleted = ImportAndWaitForRow(Source("deleted.fpk", 2));
        QVERIFY(!sKept.isEmpty() && !sDeleted.isEmpty());
        m_pScans->clear();

        AppActionCreator::GetInstance().DeleteFirmwarePacket(Lm60TransmitterStore::s_szThisStoreId, "no-such-package",
                                                             "1.4.0");
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList({"deleted.fpk", "kept.fpk"}));
        QCOMPARE(m_pScans->count(), 0);

        AppActionCreator::GetInstance().DeleteFirmwarePacket(Lm60TransmitterStore::s_szThisStoreId, sDeleted, "1.4.0");
        QCOMPARE(FilesIn(m_pFolder->path()), QStringList({"kept.fpk"}));
        QCOMPARE(m_pScans->count(), 1);
        QTRY_COMPARE(PackageIds(), QStringList{sKept});
    }

    void PackageRowsHoldTheManifestAndTheId()
    {
        const QString sPackage = ImportAndWaitForRow(Source("update.fpk", 1));
        const QVariantMap row = m_pStore->GetFirmwarePacketModel()->get(0);
        QVariantMap manifest = row;
        QCOMPARE(manifest.take(VRN::Store::s_szModelUuid), QVariant(sPackage));
        QCOMPARE(manifest, m_pStore->GetPacketController()->GetAttributesMap(sPackage));
        QCOMPARE(VRN::Test::RowValue(row, "version").toString(), m_pStore->GetFirmwareVersion(sPackage));
    }
};

QTEST_GUILESS_MAIN(FamilyStorePackagesTest)
#include "tst_family_store_packages.moc"
