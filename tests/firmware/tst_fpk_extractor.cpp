/*
 * Exercises the FPK extractor through the base PacketExtractor interface, on archives that
 * FpkFixture writes into one temporary folder for the whole test case. Each test writes an
 * archive, opens it with the test kit's MakeFpkExtractor and checks three things: the ReadResult_e
 * result, the bytes handed back, and how many times each log line appears in a MessageCapture. The
 * data-driven refusal test pairs each kind of broken archive with the result and log line it must
 * produce. The last two tests cover the packet id, which is taken from the manifest bytes, and
 * whether an extractor still matches its file on disk.
 */
#include "firmware/FpkPacketExtractor.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using VRN::FpkPacketExtractor;
using VRN::PacketExtractor;
using VRN::Test::FpkFixture;
using ReadResult_e = VRN::PacketExtractor::ReadResult_e;

// Lets ReadResult_e values go into a QTest data column and through QFETCH.
Q_DECLARE_METATYPE(ReadResult_e)

class FpkExtractorTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    QString WriteArchive(const QString& sFileName, const QByteArray& bytes)
    {
        const QString sPath = m_Dir.filePath(sFileName);
        // QVERIFY returns from the function it is in, and this helper returns a QString, so the
        // check runs inside a void lambda. A failed write is still recorded, and the path is
        // returned anyway.
        [&] { QVERIFY(FpkFixture::WriteFile(sPath, bytes)); }();
        return sPath;
    }

    static FpkFixture::Entry_t Entry(const QString& sName, const QByteArray& data, bool bDeflate = false)
    {
        // Both optionals are left empty, so the fixture writes the real CRC-32 and the real size.
        return {sName, data, bDeflate, {}, {}};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_Dir.isValid()); }

    void ReadsWholeEntriesWithoutRegardToLetterCase_data()
    {
        QTest::addColumn<bool>("bDeflate");
        QTest::addColumn<QString>("sAskedName");
        QTest::newRow("stored, exact name") << false << QStringLiteral("fw/Main.bin");
        QTest::newRow("stored, other case") << false << QStringLiteral("FW/MAIN.BIN");
        QTest::newRow("deflated, exact name") << true << QStringLiteral("fw/Main.bin");
        QTest::newRow("deflated, other case") << true << QStringLiteral("fw/main.bin");
    }

    void ReadsWholeEntriesWithoutRegardToLetterCase()
    {
        QFETCH(bool, bDeflate);
        QFETCH(QString, sAskedName);
        // Larger than one read chunk, so the entry is assembled from several reads.
        QByteArray image(200 * 1024, '\0');
        for (int i = 0; i < image.size(); ++i)
        {
            // Each byte depends on its position, for example i = 36 gives 252 % 251 = 1, so a
            // chunk joined in the wrong place or dropped makes the comparison fail.
            image[i] = static_cast<char>((i * 7) % 251);
        }
        // The manifest entry is named in mixed case and still comes back from GetManifest. The
        // empty entry checks that GetFile returns true with no bytes, which is different from a
        // missing entry.
        const QString sPath = WriteArchive(QStringLiteral("case.fpk"),
                                           FpkFixture::BuildArchive({Entry(QStringLiteral("manifest.JSON"), "{}", bDeflate),
                                                                     Entry(QStringLiteral("fw/Main.bin"), image, bDeflate),
                                                                     Entry(QStringLiteral("empty.bin"), {}, bDeflate)}));
        const PacketExtractor::Ptr_t pExtractor = VRN::Test::MakeFpkExtractor(sPath);
        QByteArray bytes;
        PacketExtractor::EntrySize_t size;
        // In two of the rows sAskedName differs in case from the stored name, and the read must
        // still return Ok with the whole image.
        QCOMPARE(pExtractor->ReadFile(sAskedName, bytes, size), ReadResult_e::Ok);
        QCOMPARE(bytes, image);
        QVERIFY(pExtractor->GetManifest(bytes));
        QCOMPARE(bytes, QByteArray("{}"));
        QVERIFY(pExtractor->GetFile(QStringLiteral("empty.bin"), bytes));
        QVERIFY(bytes.isEmpty());
    }

    void RefusesUntrustedOrMissingEntries_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("sAskedName");
        QTest::addColumn<ReadResult_e>("expected");
        QTest::addColumn<QString>("sLogLine");

        // The image is 15 characters repeated 100 times, so 1500 bytes.
        const QByteArray image = QByteArray("firmware image ").repeated(100);
        const QString sImage = QStringLiteral("main.bin");
        const auto withEntry = [&](const FpkFixture::Entry_t& entry) {
            return FpkFixture::BuildArchive({Entry(QStringLiteral("Manifest.json"), "{\"a\": 1}"), entry});
        };
        // The override goes into both headers. The stored row and the deflated row must both be
        // refused by the integrity check, not by some earlier step.
        QTest::newRow("stored entry with a wrong CRC")
            << withEntry({sImage, image, false, 0x12345678u, {}}) << sImage << ReadResult_e::Refused
            << FpkPacketExtractor::s_sIntegrityCheckFailed;
        QTest::newRow("deflated entry with a wrong CRC")
            << withEntry({sImage, image, true, 0x12345678u, {}}) << sImage << ReadResult_e::Refused
            << FpkPacketExtractor::s_sIntegrityCheckFailed;
        // 4 GiB is above 0xFFFFFFFF, so the fixture writes the size as a ZIP64 field. The declared
        // size alone must give TooLarge before any data is read.
        QTest::newRow("entry declaring 4 GiB")
            << withEntry({sImage, image, false, {}, 4ull * 1024 * 1024 * 1024}) << sImage << ReadResult_e::TooLarge
            << FpkPacketExtractor::s_sFileTooLarge;
        QTest::newRow("image just above its cap")
            << withEntry({sImage, image, true, {}, FpkPacketExtractor::s_qwMaxImageSize + 1}) << sImage
            << ReadResult_e::TooLarge << FpkPacketExtractor::s_sFileTooLarge;
        // Spaces deflate to very little, so the archive stays small while its declared size is one
        // byte over the manifest cap.
        QTest::newRow("manifest above its cap")
            << FpkFixture::BuildArchive({Entry(QStringLiteral("Manifest.json"),
                                               QByteArray(FpkPacketExtractor::s_qwMaxManifestSize + 1, ' '), true)})
            << QStringLiteral("Manifest.json") << ReadResult_e::TooLarge << FpkPacketExtractor::s_sFileTooLarge;
        // The entry declares 2000 bytes but holds 1500. That is under the cap, so the result is a
        // failed read (Refused) rather than TooLarge.
        QTest::newRow("entry declaring more bytes than it holds")
            << withEntry({sImage, image, false, {}, static_cast<uint64_t>(image.size()) + 500}) << sImage
            << ReadResult_e::Refused << FpkPacketExtractor::s_sFailedToRead;
        const QByteArray valid = FpkFixture::ValidPackage(QStringLiteral("ZARN Gateway"));
        // Cutting the archive in half removes its central directory, so the archive cannot be
        // opened at all.
        QTest::newRow("truncated archive") << valid.left(valid.size() / 2) << QStringLiteral("Manifest.json")
                                           << ReadResult_e::Refused << FpkPacketExtractor::s_sFailedToOpenZip;
        // Only a local-header signature is present, and no directory follows it.
        QTest::newRow("not an archive") << QByteArray("PK\x03\x04 nothing else") << QStringLiteral("Manifest.json")
                                        << ReadResult_e::Refused << FpkPacketExtractor::s_sFailedToOpenZip;
        QByteArray stretched = valid;
        // The first central-directory record belongs to the first entry, Manifest.json.
        const qsizetype nRecord = stretched.indexOf("PK\x01\x02");
        // In a ZIP central-directory record, bytes 30 and 31 hold the extra-field length. Setting
        // them to 0xFFFF declares 65535 bytes, which runs past the end of the file.
        stretched[nRecord + 30] = '\xff';
        stretched[nRecord + 31] = '\xff';
        QTest::newRow("directory record whose extra field reaches past the file")
            << stretched << QStringLiteral("Manifest.json") << ReadResult_e::Refused
            << FpkPacketExtractor::s_sFailedToOpenZip;
        QTest::newRow("entry not in the archive") << valid << QStringLiteral("radio.bin") << ReadResult_e::Missing
                                                  << FpkPacketExtractor::s_sFailedToOpen;
    }

    void RefusesUntrustedOrMissingEntries()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, sAskedName);
        QFETCH(ReadResult_e, expected);
        QFETCH(QString, sLogLine);
        const PacketExtractor::Ptr_t pExtractor = VRN::Test::MakeFpkExtractor(WriteArchive(QStringLiteral("bad.fpk"), archive));
        VRN::Test::MessageCapture capture;
        // The buffer starts out non-empty to check that a failed ReadFile clears it and leaves no
        // stale bytes.
        QByteArray bytes("left over");
        PacketExtractor::EntrySize_t size;
        QCOMPARE(pExtractor->ReadFile(sAskedName, bytes, size), expected);
        QVERIFY(bytes.isEmpty());
        // Exactly one matching log line is expected: one line per refusal, with no repeats.
        QCOMPARE(capture.CountContaining(sLogLine), 1);
        // A size refused is told with the limit it passes, for the user's message.
        if (expected == ReadResult_e::TooLarge)
        {
            const bool bManifest = sAskedName == QStringLiteral("Manifest.json");
            // Which limit is reported depends on the asked name: the manifest has its own cap, and
            // every other entry is held to the image cap.
            QCOMPARE(size.qwLimit, bManifest ? FpkPacketExtractor::s_qwMaxManifestSize : FpkPacketExtractor::s_qwMaxImageSize);
            QVERIFY(size.qwSize > size.qwLimit);
        }
    }

    void MissingArchiveIsMissing()
    {
        // The archive exists when the extractor is made and is deleted before the read. A vanished
        // file must give Missing with the load failure logged, not Refused.
        const QString sPath = WriteArchive(QStringLiteral("gone.fpk"), FpkFixture::ValidPackage(QStringLiteral("Recorder")));
        const PacketExtractor::Ptr_t pExtractor = VRN::Test::MakeFpkExtractor(sPath);
        QVERIFY(QFile::remove(sPath));
        VRN::Test::MessageCapture capture;
        QByteArray bytes;
        PacketExtractor::EntrySize_t size;
        QCOMPARE(pExtractor->ReadFile(QStringLiteral("recorder.bin"), bytes, size), ReadResult_e::Missing);
        QCOMPARE(capture.CountContaining(FpkPacketExtractor::s_sFailedToLoadZip), 1);
    }

    void PacketIdIsTheMd4OfTheManifestBytes()
    {
        const QByteArray manifest = "{\"family\": \"Recorder\"}";
        const auto archiveWith = [&](const QByteArray& bytes) {
            return FpkFixture::BuildArchive({Entry(QStringLiteral("Manifest.json"), bytes, true)});
        };
        const QString sFirst = WriteArchive(QStringLiteral("one.fpk"), archiveWith(manifest));
        const QString sSecond = WriteArchive(QStringLiteral("two.fpk"), archiveWith(manifest));
        const QString sSpaced = WriteArchive(QStringLiteral("three.fpk"), archiveWith(manifest + ' '));

        // The expected id is the raw MD4 digest of the manifest bytes, turned into a QString with
        // fromUtf8.
        const QString sExpected = QString::fromUtf8(QCryptographicHash::hash(manifest, QCryptographicHash::Md4));
        QCOMPARE(VRN::Test::MakeFpkExtractor(sFirst)->GetPacketId(), sExpected);
        // A second extractor on the same file must give the same id, so the id does not change
        // between extractors.
        QCOMPARE(VRN::Test::MakeFpkExtractor(sFirst)->GetPacketId(), sExpected);
        QCOMPARE(VRN::Test::MakeFpkExtractor(sSecond)->GetPacketId(), sExpected);
        // A single trailing space in the manifest changes the id, so the id follows the exact
        // bytes and not the parsed JSON.
        QVERIFY(VRN::Test::MakeFpkExtractor(sSpaced)->GetPacketId() != sExpected);
        QCOMPARE(PacketExtractor::PacketIdFromManifest(manifest), sExpected);

        const QString sNoManifest = WriteArchive(QStringLiteral("four.fpk"),
                                                 FpkFixture::BuildArchive({Entry(QStringLiteral("main.bin"), "x")}));
        const QString sEmptyId = VRN::Test::MakeFpkExtractor(sNoManifest)->GetPacketId();
        QVERIFY(!sEmptyId.isEmpty());
        // With no manifest entry, the id is the MD4 of no bytes, which is still a non-empty
        // string.
        QCOMPARE(sEmptyId, QString::fromUtf8(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md4)));
    }

    void IsConnectedOnlyToTheVersionOfTheFileItWasMadeFor()
    {
        const QString sPath = WriteArchive(QStringLiteral("version.fpk"), FpkFixture::ValidPackage(QStringLiteral("Recorder")));
        const PacketExtractor::Ptr_t pExtractor = VRN::Test::MakeFpkExtractor(sPath);
        QVERIFY(pExtractor->IsConnected());
        // The rewrite is stamped 10 seconds later, so the change shows in the modification time
        // even if it happens within one clock tick.
        QVERIFY(FpkFixture::WriteFile(sPath, FpkFixture::ValidPackage(QStringLiteral("Recorder"), 1),
                                      QFileInfo(sPath).lastModified().addSecs(10)));
        // The extractor made earlier now refuses to count as connected. A new extractor on the
        // rewritten file does count, and after removal no extractor does.
        QVERIFY(!pExtractor->IsConnected());
        QVERIFY(VRN::Test::MakeFpkExtractor(sPath)->IsConnected());
        QVERIFY(QFile::remove(sPath));
        QVERIFY(!VRN::Test::MakeFpkExtractor(sPath)->IsConnected());
    }
};

QTEST_GUILESS_MAIN(FpkExtractorTest)
#include "tst_fpk_extractor.moc"
