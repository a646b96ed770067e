/*
 * Tests a PacketController that watches a folder, reads the .fpk files of its own family and lists
 * each valid package under its packet id. Each test gets a fresh temporary folder and controller
 * through init and cleanup. The controller's PacketAdded and PacketRemoved signals are recorded in
 * order in m_Events, and the scan period is short so that QTRY_ waits end quickly. Packages are
 * written with FpkFixture, usually with one seed per distinct package. Their expected ids are
 * computed here with the same MD4 of the manifest bytes that the extractor uses, so a seed names
 * an id without asking the controller.
 */
#include "firmware/PacketController.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using VRN::PacketController;
using VRN::Test::FpkFixture;

namespace
{
// The manifest inside fixtures/lm60-zipfile.fpk, written there by Python's zipfile
// (fixtures/make_zipfile_fixture.py).
const QByteArray kZipfileManifest =
    "{\"family\": \"LM60 Transmitter\", \"models\": [\"LM60\"], "
    "\"version\": {\"major\": 3, \"minor\": 1, \"rev\": 4, \"build\": 15}, "
    "\"date\": {\"year\": 2024, \"month\": 3, \"day\": 18}, "
    "\"files\": ["
    "{\"type\": \"application\", \"name\": \"fw/main.bin\", \"info\": {\"target\": \"main\", \"version\": \"3.1.4\"}}, "
    "{\"type\": \"application\", \"name\": \"fw/radio.bin\", \"info\": {\"target\": \"radio\", \"version\": \"7.0\"}}, "
    "{\"type\": \"application\", \"name\": \"fw/codec.bin\", \"info\": {\"target\": \"codec\", \"version\": \"1.2\"}}, "
    "{\"type\": \"notes\", \"name\": \"notes.txt\", \"info\": {\"target\": \"none\", \"version\": \"1\"}}"
    "]}";

// Scans often, so tests wait on signals instead of on the 5000 ms default period.
constexpr uint32_t s_dwTestScanPeriod = 20;

// The raw MD4 digest is turned into a QString in the same way as the packet id, so it can be
// compared with the ids in the signals.
QString PacketIdOf(const QByteArray& manifest)
{
    return QString::fromUtf8(QCryptographicHash::hash(manifest, QCryptographicHash::Md4));
}

QString PacketIdOfPackage(const QString& sFamily, int nSeed)
{
    return PacketIdOf(FpkFixture::Manifest(sFamily, FpkFixture::FamilyImages(sFamily, nSeed),
                                           QStringLiteral("1.4.%1").arg(nSeed)));
}
} // namespace

class FwPacketControllerTest : public QObject
{
    Q_OBJECT

private:
    // A pointer rather than a member, so that each test gets a new folder and cleanup can delete
    // it after the controller is gone.
    QScopedPointer<QTemporaryDir> m_pDir;
    PacketController::Ptr_t m_pController;
    // "+id" for PacketAdded, "-id" for PacketRemoved, in the order they came.
    QStringList m_Events;

    QString Path(const QString& sFileName) const { return m_pDir->filePath(sFileName); }

    void StartController(const QString& sFamily)
    {
        MakeController(sFamily);
        WatchFolder();
    }

    void MakeController(const QString& sFamily)
    {
        // The signals are connected before any folder is set, so no event from the first scan is
        // missed.
        m_pController = VRN::Test::MakeFamilyController(sFamily);
        connect(m_pController.data(), &PacketController::PacketAdded, this,
                [this](const QString& sId) { m_Events.append(QLatin1Char('+') + sId); });
        connect(m_pController.data(), &PacketController::PacketRemoved, this,
                [this](const QString& sId) { m_Events.append(QLatin1Char('-') + sId); });
    }

    void WatchFolder()
    {
        // The short period is set before the folder, so scanning of the folder runs at the test
        // period.
        m_pController->SetScannerPeriod(s_dwTestScanPeriod);
        m_pController->SetDirectory(QDir(m_pDir->path()));
    }

    static QString Added(const QString& sId) { return QLatin1Char('+') + sId; }
    static QString Removed(const QString& sId) { return QLatin1Char('-') + sId; }

private Q_SLOTS:
    void init()
    {
        m_pDir.reset(new QTemporaryDir);
        QVERIFY(m_pDir->isValid());
        m_Events.clear();
    }

    void cleanup()
    {
        // The controller is dropped first, and only then is the folder it watched deleted.
        m_pController.reset();
        m_pDir.reset();
    }

    void ListsTheValidPackagesOfItsFamily_data()
    {
        QTest::addColumn<QString>("sFamily");
        for (const QString& sFamily : FpkFixture::Families())
        {
            QTest::newRow(qPrintable(sFamily)) << sFamily;
        }
    }

    void ListsTheValidPackagesOfItsFamily()
    {
        QFETCH(QString, sFamily);
        // The other family is always one different from sFamily, so its package is refused rather
        // than listed.
        const QString sOtherFamily = sFamily == QStringLiteral("Recorder") ? QStringLiteral("ZARN Gateway")
                                                                           : QStringLiteral("Recorder");
        QVERIFY(FpkFixture::WriteFile(Path("valid.fpk"), FpkFixture::ValidPackage(sFamily)));
        QVERIFY(FpkFixture::WriteFile(Path("other-family.fpk"), FpkFixture::ValidPackage(sOtherFamily)));
        QVERIFY(FpkFixture::WriteFile(Path("not-a-package.zip"), FpkFixture::ValidPackage(sFamily, 2)));
        VRN::Test::MessageCapture capture;
        StartController(sFamily);

        const QString sId = PacketIdOfPackage(sFamily, 0);
        QTRY_COMPARE(m_Events, QStringList{Added(sId)});
        // The version, the path, the images and the attribute map row all answer for the listed
        // id.
        QCOMPARE(m_pController->GetVersion(sId), QStringLiteral("1.4.0.0"));
        QCOMPARE(m_pController->GetPacketUrl(sId), QFileInfo(Path("valid.fpk")).absoluteFilePath());
        for (const FpkFixture::Image_t& image : FpkFixture::FamilyImages(sFamily))
        {
            QCOMPARE(m_pController->GetApplicationBinary(sId, image.sTarget), image.data);
            QCOMPARE(m_pController->GetApplicationVersion(sId, image.sTarget), image.sVersion);
        }
        QCOMPARE(m_pController->GetApplicationBinaries(sId).size(), FpkFixture::FamilyImages(sFamily).size());
        const QVariantMap row = m_pController->GetAttributesMap(sId);
        // In the attributes map, each item is a map whose "value" key holds the value.
        QCOMPARE(row.value(QStringLiteral("family")).toMap().value(QStringLiteral("value")).toString(), sFamily);
        QCOMPARE(row.value(QStringLiteral("version")).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("1.4.0.0"));

        // The other family's package is refused exactly once.
        QTRY_COMPARE(capture.CountContaining(PacketController::s_sFailedToInitialize), 1);
        // A later file is found by a later scan; the refused one is not examined again meanwhile.
        QVERIFY(FpkFixture::WriteFile(Path("later.fpk"), FpkFixture::ValidPackage(sFamily, 1)));
        QTRY_COMPARE(m_Events.size(), 2);
        QCOMPARE(m_Events.last(), Added(PacketIdOfPackage(sFamily, 1)));
        // The count is still 1 after later scans, so a refused file is not read again while it
        // stays unchanged.
        QCOMPARE(capture.CountContaining(PacketController::s_sFailedToInitialize), 1);
        QVERIFY(!m_pController->IsPacketKnown(PacketIdOfPackage(sFamily, 2)));
    }

    void ListsAPackageWrittenByAnotherZipWriter()
    {
        // Copies in an archive written by another ZIP writer, so the extractor is checked on
        // headers FpkFixture does not produce.
        QVERIFY(QFile::copy(QStringLiteral(VRN_FIRMWARE_FIXTURES "/lm60-zipfile.fpk"), Path("zipfile.fpk")));
        StartController(QStringLiteral("LM60 Transmitter"));
        const QString sId = PacketIdOf(kZipfileManifest);
        QTRY_COMPARE(m_Events, QStringList{Added(sId)});
        // The manifest's version object includes a build part, 15, so all four parts come from the
        // file.
        QCOMPARE(m_pController->GetVersion(sId), QStringLiteral("3.1.4.15"));
        QByteArray main;
        for (int i = 0; i < 256; ++i)
        {
            main.append(static_cast<char>(i));
        }
        // main holds the bytes 0 to 255 in order, repeated 8 times, which is 2048 bytes.
        QCOMPARE(m_pController->GetApplicationBinary(sId, "main"), main.repeated(8));
        QCOMPARE(m_pController->GetApplicationBinary(sId, "radio"), QByteArray("RADIO").repeated(300));
        QCOMPARE(m_pController->GetApplicationBinary(sId, "codec"), QByteArray("\x00\xff", 2).repeated(700));
        QCOMPARE(m_pController->GetApplicationVersion(sId, "radio"), QStringLiteral("7.0"));
        // The notes record's type is not "application", so its target has no binary.
        QVERIFY(m_pController->GetApplicationBinary(sId, "none").isEmpty());
    }

    void RemovedFileRemovesItsPackage()
    {
        QVERIFY(FpkFixture::WriteFile(Path("a.fpk"), FpkFixture::ValidPackage("Recorder")));
        StartController("Recorder");
        const QString sId = PacketIdOfPackage("Recorder", 0);
        QTRY_COMPARE(m_Events, QStringList{Added(sId)});
        QVERIFY(QFile::remove(Path("a.fpk")));
        // Deleting the file gives a Removed event for the same id, and every getter then answers
        // as for an unknown id.
        QTRY_COMPARE(m_Events, (QStringList{Added(sId), Removed(sId)}));
        QVERIFY(!m_pController->IsPacketKnown(sId));
        QVERIFY(m_pController->GetVersion(sId).isEmpty());
        QVERIFY(m_pController->GetApplicationBinary(sId, "recorder").isEmpty());
    }

    void RewrittenFileReplacesItsPackage_data()
    {
        QTest::addColumn<int>("nNewSeed");
        QTest::newRow("another manifest") << 1;
        // Seed 0 rewrites the same manifest, so the old id is removed and then added again under
        // the same value.
        QTest::newRow("the same manifest") << 0;
    }

    void RewrittenFileReplacesItsPackage()
    {
        QFETCH(int, nNewSeed);
        const QString sFamily = QStringLiteral("WD-Corvid");
        QVERIFY(FpkFixture::WriteFile(Path("dock.fpk"), FpkFixture::ValidPackage(sFamily)));
        StartController(sFamily);
        const QString sOldId = PacketIdOfPackage(sFamily, 0);
        const QString sNewId = PacketIdOfPackage(sFamily, nNewSeed);
        QTRY_COMPARE(m_Events, QStringList{Added(sOldId)});

        QByteArray rewritten = FpkFixture::ValidPackage(sFamily, nNewSeed);
        const QList<FpkFixture::Image_t> newImages = FpkFixture::FamilyImages(sFamily, nNewSeed);
        // The new time is 5 seconds later, so the rewrite is seen even within one clock tick.
        QVERIFY(FpkFixture::WriteFile(Path("dock.fpk"), rewritten, QFileInfo(Path("dock.fpk")).lastModified().addSecs(5)));
        // A rewritten file gives a Removed event for its old package before the Added event for
        // the new one.
        QTRY_COMPARE(m_Events, (QStringList{Added(sOldId), Removed(sOldId), Added(sNewId)}));
        QCOMPARE(m_pController->GetPacketUrl(sNewId), QFileInfo(Path("dock.fpk")).absoluteFilePath());
        QCOMPARE(m_pController->GetApplicationBinary(sNewId, "controller"), newImages.at(0).data);
        QCOMPARE(m_pController->GetVersion(sNewId), QStringLiteral("1.4.%1.0").arg(nNewSeed));
    }

    // Regression: a package whose file was deleted after a scan had read it was listed all the
    // same, and stayed listed until the next scan found its file missing.
    void AFileDeletedWhileItIsReadIsNotListed()
    {
        QVERIFY(FpkFixture::WriteFile(Path("a.fpk"), FpkFixture::ValidPackage("Recorder")));
        MakeController("Recorder");
        // Runs on the pool as the read package is handed over, before the controller's thread
        // takes it.
        const QString sFile = Path("a.fpk");
        // fetchAndAddOrdered returns the previous count, so only the first PacketInitialized
        // deletes the file, even if several fire.
        const auto pHandedOver = QSharedPointer<QAtomicInt>::create();
        connect(m_pController.data(), &PacketController::PacketInitialized, this,
                [sFile, pHandedOver] {
                    if (pHandedOver->fetchAndAddOrdered(1) == 0)
                    {
                        QFile::remove(sFile);
                    }
                },
                Qt::DirectConnection);
        VRN::Test::MessageCapture capture;
        WatchFolder();
        // The wait ends either on the log line for a package replaced before listing or on any
        // event. An event would make the next check fail.
        QTRY_VERIFY(capture.CountContaining(PacketController::s_sReplacedBeforeListing) == 1 || !m_Events.isEmpty());
        QCOMPARE(m_Events, QStringList());
        QVERIFY(!m_pController->IsPacketKnown(PacketIdOfPackage("Recorder", 0)));

        // Written again, the same package is read and listed.
        QVERIFY(FpkFixture::WriteFile(Path("a.fpk"), FpkFixture::ValidPackage("Recorder")));
        // A new write brings back the same id, so the earlier refusal does not block the package.
        QTRY_COMPARE(m_Events, QStringList{Added(PacketIdOfPackage("Recorder", 0))});
    }

    void SameManifestInTwoFilesGivesOnePackage()
    {
        VRN::Test::MessageCapture capture;
        const QByteArray package = FpkFixture::ValidPackage("ZARN Gateway");
        QVERIFY(FpkFixture::WriteFile(Path("copy-1.fpk"), package));
        QVERIFY(FpkFixture::WriteFile(Path("copy-2.fpk"), package));
        StartController("ZARN Gateway");
        const QString sId = PacketIdOfPackage("ZARN Gateway", 0);
        // Both copies give the same id. The second is logged as already existing, and only one
        // Added event is emitted.
        QTRY_COMPARE(capture.CountContaining(PacketController::s_sAlreadyExists), 1);
        QCOMPARE(m_Events, QStringList{Added(sId)});

        // Deleting the listed copy the way the store does: the package goes at once, and the
        // other copy takes its place at the next scan.
        const QString sListed = m_pController->GetPacketUrl(sId);
        QVERIFY(QFile::remove(sListed));
        // Refresh removes the package without waiting, as the comparison made at once checks. The
        // remaining copy is then added by a later scan under the same id and a different path.
        m_pController->Refresh();
        QCOMPARE(m_Events, (QStringList{Added(sId), Removed(sId)}));
        QTRY_COMPARE(m_Events, (QStringList{Added(sId), Removed(sId), Added(sId)}));
        QVERIFY(!m_pController->GetPacketUrl(sId).isEmpty());
        QVERIFY(m_pController->GetPacketUrl(sId) != sListed);
    }

    void BrokenArchivesAreRefusedAndTheirNeighboursListed()
    {
        const QString sFamily = QStringLiteral("ZARN Gateway");
        const QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(sFamily, 3);
        const QByteArray manifest = FpkFixture::Manifest(sFamily, images, QStringLiteral("1.4.3"));
        QList<FpkFixture::Entry_t> badCrc = FpkFixture::PackageEntries(manifest, images);
        badCrc.last().dwCrcOverride = 0x0BADC0DE;
        // A trailing space gives this manifest an id of its own, and the last entry declares 4
        // GiB.
        QList<FpkFixture::Entry_t> huge = FpkFixture::PackageEntries(manifest + ' ', images);
        huge.last().qwDeclaredSize = 4ull * 1024 * 1024 * 1024;
        const QByteArray valid = FpkFixture::ValidPackage(sFamily);
        QVERIFY(FpkFixture::WriteFile(Path("bad-crc.fpk"), FpkFixture::BuildArchive(badCrc)));
        QVERIFY(FpkFixture::WriteFile(Path("huge.fpk"), FpkFixture::BuildArchive(huge)));
        // Dropping the last 30 bytes cuts into the end-of-central-directory record at the file's
        // tail.
        QVERIFY(FpkFixture::WriteFile(Path("truncated.fpk"), valid.left(valid.size() - 30)));
        QVERIFY(FpkFixture::WriteFile(Path("valid.fpk"), valid));

        VRN::Test::MessageCapture capture;
        StartController(sFamily);
        // Three files are refused: the wrong CRC, the oversized entry and the truncated archive.
        // The valid neighbour is still listed.
        QTRY_COMPARE(capture.CountContaining(PacketController::s_sFailedToInitialize), 3);
        QTRY_COMPARE(m_Events, QStringList{Added(PacketIdOfPackage(sFamily, 0))});
        // The seed-3 manifest with the bad CRC never becomes a known package.
        QVERIFY(!m_pController->IsPacketKnown(PacketIdOf(manifest)));
    }

    void ScannerTakesExistingFoldersAndFpkFilesOnly()
    {
        QVERIFY(FpkFixture::WriteFile(Path("upper.FPK"), FpkFixture::ValidPackage("Recorder", 1)));
        QVERIFY(FpkFixture::WriteFile(Path("package.fpk.bak"), FpkFixture::ValidPackage("Recorder", 2)));
        VRN::Test::MessageCapture capture;
        StartController("Recorder");
        // A missing folder is logged as invalid. The events that follow still come from the
        // original folder, so the invalid folder does not replace it.
        m_pController->SetDirectory(QDir(Path("missing")));
        QCOMPARE(capture.CountContaining(QStringLiteral("Invalid scanner directory")), 1);
        // The upper-case .FPK extension is accepted, while .fpk.bak is not.
        QTRY_COMPARE(m_Events, QStringList{Added(PacketIdOfPackage("Recorder", 1))});
        QVERIFY(FpkFixture::WriteFile(Path("later.fpk"), FpkFixture::ValidPackage("Recorder", 3)));
        QTRY_COMPARE(m_Events.size(), 2);
        QVERIFY(!m_pController->IsPacketKnown(PacketIdOfPackage("Recorder", 2)));
    }

    // Setting the folder clears what imports cut off left in it, but never a copy an import of
    // this program is still writing, however long its source keeps it waiting.
    void SettingTheFolderRemovesLeftOverImportCopiesThatNoImportHolds()
    {
        StartController("Recorder");
        VRN::ImportCopies& copies = m_pController->GetImportCopies();
        // Hold returns the path of a new import copy in the folder. Both copies get the
        // import-copy prefix.
        const QString sHeld = copies.Hold(m_pDir->path());
        const QString sReleased = copies.Hold(m_pDir->path());
        // Backdating both copies to twice the left-over age makes both count as left over by age
        // alone.
        const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-2 * VRN::ImportCopies::s_nLeftOverAfterSeconds);
        for (const QString& sCopy : {sHeld, sReleased})
        {
            QVERIFY(QFileInfo(sCopy).fileName().startsWith(VRN::ImportCopies::s_sPrefix));
            QVERIFY(FpkFixture::WriteFile(sCopy, "part of a package", longAgo));
        }
        copies.Release(sReleased);

        // Setting the folder deletes only the released copy. The held copy survives until it is
        // released and the folder is set again.
        m_pController->SetDirectory(QDir(m_pDir->path()));
        QVERIFY(QFileInfo::exists(sHeld));
        QVERIFY(!QFileInfo::exists(sReleased));
        copies.Release(sHeld);
        m_pController->SetDirectory(QDir(m_pDir->path()));
        QVERIFY(!QFileInfo::exists(sHeld));
    }

    // Regression: log lines wrote a package id as its raw digest bytes ("\u007F..."), and the
    // path of a refused file ran into its modification time.
    void LogLinesWritePackageIdsAndPathsReadably()
    {
        const QString sFamily = QStringLiteral("ZARN Gateway");
        QVERIFY(FpkFixture::WriteFile(Path("valid.fpk"), FpkFixture::ValidPackage(sFamily)));
        QVERIFY(FpkFixture::WriteFile(Path("other.fpk"), FpkFixture::ValidPackage(QStringLiteral("Recorder"))));
        VRN::Test::MessageCapture capture;
        StartController(sFamily);
        const QString sId = PacketIdOfPackage(sFamily, 0);
        QTRY_COMPARE(m_Events, QStringList{Added(sId)});
        QTRY_COMPARE(capture.CountContaining(PacketController::s_sFailedToInitialize), 1);

        // The readable form of an id is the hex of its UTF-8 bytes, and PacketIdText must produce
        // the same text.
        const QString sIdText = QString::fromLatin1(sId.toUtf8().toHex());
        QCOMPARE(VRN::PacketExtractor::PacketIdText(sId), sIdText);
        QCOMPARE(capture.Logged(VRN::Test::MessageCapture::Debug, {PacketController::s_sPacketAdded, sIdText}), 1);
        const QFileInfo other(Path("other.fpk"));
        // The time is written in QVariant's text form of the modification time, as a separate part
        // of the message from the path.
        const QString sOtherTime = QVariant(other.lastModified()).toString();
        QCOMPARE(capture.Logged(VRN::Test::MessageCapture::Warning,
                                {VRN::Packet::s_sInvalidManifest, other.absoluteFilePath(), sOtherTime}),
                 1);
        for (const VRN::Test::MessageCapture::Message_t& message : capture.Messages())
        {
            QVERIFY2(!message.sText.contains(QStringLiteral("\\u")), qPrintable(message.sText));
        }
    }

    void UnknownIdsGiveEmptyAnswers()
    {
        StartController("Recorder");
        VRN::Test::MessageCapture capture;
        QVERIFY(m_pController->GetVersion("unknown").isEmpty());
        QVERIFY(m_pController->GetApplicationBinary("unknown", "recorder").isEmpty());
        QVERIFY(m_pController->GetApplicationVersion("unknown", "recorder").isEmpty());
        QVERIFY(m_pController->GetApplicationBinaries("unknown").isEmpty());
        QVERIFY(m_pController->GetPacketUrl("unknown").isEmpty());
        QVERIFY(m_pController->GetAttributes("unknown").isNull());
        QVERIFY(m_pController->GetAttributesMap("unknown").isEmpty());
        // All seven queries give empty answers, and exactly two of them log the unknown-packet
        // line.
        QCOMPARE(capture.CountContaining(PacketController::s_sUnknownPacket), 2);
    }
};

QTEST_GUILESS_MAIN(FwPacketControllerTest)
#include "tst_fw_packet_controller.moc"
