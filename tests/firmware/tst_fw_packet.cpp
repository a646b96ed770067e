/*
 * Tests Packet objects that the test kit builds for a family on top of an FPK extractor. Init
 * reads the manifest, parses it, checks it against the family and reads the images the manifest
 * lists. The getters then answer from the data Init kept. One data-driven test fixes the order in
 * which refusals happen: each broken package must log its own reason exactly once, and must not
 * log the reasons of checks that come later. Other tests cover the four-part version text, images
 * being kept after their file is gone, duplicate targets, the attribute tree and the UUID that
 * replaces an empty id.
 */
#include "firmware/FpkPacketExtractor.h"
#include "firmware/Packet.h"
#include "firmware/RecorderFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using VRN::Packet;
using VRN::Test::FpkFixture;
using Image_t = VRN::Test::FpkFixture::Image_t;
using Entry_t = VRN::Test::FpkFixture::Entry_t;

namespace
{
const QString sLm60 = QStringLiteral("LM60 Transmitter");

// PackageEntries puts the manifest entry first and then one entry per image. The refusal rows rely
// on that order when they drop the first entry or change the last one.
QList<Entry_t> Lm60EntriesWith(const QByteArray& manifest)
{
    return FpkFixture::PackageEntries(manifest, FpkFixture::FamilyImages(sLm60));
}
} // namespace

class FwPacketTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_Dir;

    // Every call overwrites the same package.fpk, so each test row starts from its own archive.
    Packet::Ptr_t MakePacket(const QString& sFamily, const QByteArray& archive)
    {
        const QString sPath = m_Dir.filePath(QStringLiteral("package.fpk"));
        // QVERIFY returns from the enclosing function, which here returns a pointer, so the check
        // is wrapped in a void lambda.
        [&] { QVERIFY(FpkFixture::WriteFile(sPath, archive)); }();
        return VRN::Test::MakeFamilyPacket(sFamily, VRN::Test::MakeFpkExtractor(sPath));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_Dir.isValid()); }

    void ValidPackageOfEachFamily_data()
    {
        QTest::addColumn<QString>("sFamily");
        // One row per family, so every family's own required images are checked.
        for (const QString& sFamily : FpkFixture::Families())
        {
            QTest::newRow(qPrintable(sFamily)) << sFamily;
        }
    }

    void ValidPackageOfEachFamily()
    {
        QFETCH(QString, sFamily);
        const Packet::Ptr_t pPacket = MakePacket(sFamily, FpkFixture::ValidPackage(sFamily));
        QVERIFY(pPacket->Init());
        QCOMPARE(pPacket->GetFamily(), sFamily);
        // The fixture's default manifest version "1.4.0" comes back as four parts, with a build
        // number of 0 added.
        QCOMPARE(pPacket->GetVersion(), QStringLiteral("1.4.0.0"));
        const QList<Image_t> images = FpkFixture::FamilyImages(sFamily);
        QCOMPARE(pPacket->GetApplicationBinaries().size(), images.size());
        for (const Image_t& image : images)
        {
            QCOMPARE(pPacket->GetApplicationBinary(image.sTarget), image.data);
            QCOMPARE(pPacket->GetApplicationVersion(image.sTarget), image.sVersion);
        }
        // An unknown target gives an empty binary and an empty version rather than a failure.
        QVERIFY(pPacket->GetApplicationBinary(QStringLiteral("nothing")).isEmpty());
        QVERIFY(pPacket->GetApplicationVersion(QStringLiteral("nothing")).isEmpty());
    }

    // Each row gives the reason that must be logged once, plus the reasons of later checks that
    // must not appear. This shows that Init stops at the first failed step: get the manifest,
    // parse the JSON, check the manifest.
    void RefusalsComeInTheirOrder_data()
    {
        QTest::addColumn<QString>("sFamily");
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("sReason");
        QTest::addColumn<QStringList>("notReached");

        const QList<Image_t> images = FpkFixture::FamilyImages(sLm60);
        const QByteArray manifest = FpkFixture::Manifest(sLm60, images);
        const QString sJson = Packet::s_sInvalidJsonFormat;
        const QString sInvalid = Packet::s_sInvalidManifest;

        // mid(1) drops the manifest entry, so Init fails before any JSON parsing is logged.
        QTest::newRow("no manifest") << sLm60 << FpkFixture::BuildArchive(Lm60EntriesWith(manifest).mid(1))
                                     << Packet::s_sFailedToGetManifest << QStringList{sJson, sInvalid};
        QTest::newRow("bad json") << sLm60 << FpkFixture::BuildArchive(Lm60EntriesWith("{\"family\": "))
                                  << sJson << QStringList{sInvalid};
        // A top-level array is reported as invalid JSON format, not as an invalid manifest, even
        // though it parses.
        QTest::newRow("top-level array") << sLm60 << FpkFixture::BuildArchive(Lm60EntriesWith("[1, 2]")) << sJson
                                         << QStringList{sInvalid};
        // An empty object is also refused at the JSON step, before the manifest checks run.
        QTest::newRow("empty object") << sLm60 << FpkFixture::BuildArchive(Lm60EntriesWith("{}")) << sJson
                                      << QStringList{sInvalid};
        // A Recorder packet is given an LM60 manifest, so the family check must refuse it.
        QTest::newRow("wrong family") << QStringLiteral("Recorder") << FpkFixture::BuildArchive(Lm60EntriesWith(manifest))
                                      << sInvalid << QStringList();
        // The family name is compared case-sensitively: "lm60 transmitter" does not match.
        QTest::newRow("family differing in case")
            << sLm60
            << FpkFixture::BuildArchive(Lm60EntriesWith(FpkFixture::Manifest(QStringLiteral("lm60 transmitter"), images)))
            << sInvalid << QStringList();
        QList<Entry_t> withoutCodec = Lm60EntriesWith(manifest);
        // Drops the last image entry while the manifest still lists it, so a required target has
        // no data.
        withoutCodec.removeLast();
        QTest::newRow("missing required image") << sLm60 << FpkFixture::BuildArchive(withoutCodec) << sInvalid
                                                << QStringList();
        QList<Entry_t> emptyCodec = Lm60EntriesWith(manifest);
        // The entry is still present but holds zero bytes, and an empty required image is refused
        // too.
        emptyCodec.last().data.clear();
        QTest::newRow("empty required image") << sLm60 << FpkFixture::BuildArchive(emptyCodec) << sInvalid
                                              << QStringList();
        // Removing the models key, even when its array is empty, makes the manifest invalid.
        QTest::newRow("no models") << sLm60
                                   << FpkFixture::BuildArchive(Lm60EntriesWith(QByteArray(manifest).replace(
                                          "\"models\": [],", "")))
                                   << sInvalid << QStringList();
        // Manifest writes the version as an object of numbers. Replacing the object with the
        // string "1.4.0" must be refused.
        QTest::newRow("version as text") << sLm60
                                         << FpkFixture::BuildArchive(Lm60EntriesWith(
                                                FpkFixture::Manifest(sLm60, images).replace(
                                                    "{\"major\": 1, \"minor\": 4, \"rev\": 0}", "\"1.4.0\"")))
                                         << sInvalid << QStringList();
        // A corrupted image is never handed to a device, even one for a target nobody requires.
        QList<Image_t> withExtra = images;
        withExtra.append({QStringLiteral("extra"), QStringLiteral("extra.bin"), QByteArray("extra image"), QStringLiteral("1")});
        QList<Entry_t> corruptExtra = FpkFixture::PackageEntries(FpkFixture::Manifest(sLm60, withExtra), withExtra);
        // The manifest lists the extra image and the archive holds it, but with a wrong CRC, so
        // Init fails for a target that no family requires.
        corruptExtra.last().dwCrcOverride = 0xDEADBEEF;
        QTest::newRow("corrupt extra image") << sLm60 << FpkFixture::BuildArchive(corruptExtra) << sInvalid
                                             << QStringList();
        QList<Image_t> many;
        // The loop runs from 0 to s_nMaxFileEntries inclusive, giving one file record more than
        // the limit. For a limit of 3 that would be 4 records. The count is refused before
        // validity is checked, as the row's unreached list shows.
        for (int i = 0; i <= Packet::s_nMaxFileEntries; ++i)
        {
            many.append({QStringLiteral("t%1").arg(i), QStringLiteral("main.bin"), {}, QStringLiteral("1")});
        }
        QTest::newRow("too many file entries") << sLm60
                                               << FpkFixture::BuildArchive(Lm60EntriesWith(FpkFixture::Manifest(sLm60, many)))
                                               << Packet::s_sManifestTooLarge << QStringList{sInvalid};
    }

    void RefusalsComeInTheirOrder()
    {
        QFETCH(QString, sFamily);
        QFETCH(QByteArray, archive);
        QFETCH(QString, sReason);
        QFETCH(QStringList, notReached);
        // The capture starts after the packet is made, so only messages from Init are counted.
        const Packet::Ptr_t pPacket = MakePacket(sFamily, archive);
        VRN::Test::MessageCapture capture;
        QVERIFY(!pPacket->Init());
        QCOMPARE(capture.CountContaining(sReason), 1);
        for (const QString& sLater : notReached)
        {
            QCOMPARE(capture.CountContaining(sLater), 0);
        }
    }

    void VersionTextHasFourParts_data()
    {
        QTest::addColumn<QString>("sManifestVersion");
        QTest::addColumn<QString>("sExpected");
        QTest::newRow("without build") << QStringLiteral("2.10.3") << QStringLiteral("2.10.3.0");
        QTest::newRow("with build") << QStringLiteral("2.10.3.7") << QStringLiteral("2.10.3.7");
        // Parts written as JSON strings are kept as text, so "1b" survives, and the missing build
        // part still becomes 0.
        QTest::newRow("parts as text") << QStringLiteral("\"2\".\"1b\".\"0\"") << QStringLiteral("2.1b.0.0");
    }

    void VersionTextHasFourParts()
    {
        QFETCH(QString, sManifestVersion);
        QFETCH(QString, sExpected);
        const QList<Image_t> images = FpkFixture::FamilyImages(sLm60);
        const Packet::Ptr_t pPacket = MakePacket(
            sLm60, FpkFixture::BuildArchive(FpkFixture::PackageEntries(FpkFixture::Manifest(sLm60, images, sManifestVersion),
                                                                       images)));
        QVERIFY(pPacket->Init());
        QCOMPARE(pPacket->GetVersion(), sExpected);
    }

    void ImagesAreReadOnceAndKept()
    {
        QList<Image_t> images = FpkFixture::FamilyImages(sLm60);
        const QList<Entry_t> entries = FpkFixture::PackageEntries(FpkFixture::Manifest(sLm60, images), images);
        // An extra image the archive lacks: logged once, and the package is still valid.
        images.append({QStringLiteral("extra"), QStringLiteral("missing.bin"), {}, QStringLiteral("1")});
        const QString sPath = m_Dir.filePath(QStringLiteral("kept.fpk"));
        QVERIFY(FpkFixture::WriteFile(sPath, FpkFixture::BuildArchive(
                                                 FpkFixture::PackageEntries(FpkFixture::Manifest(sLm60, images), {}) +
                                                 entries.mid(1))));
        const Packet::Ptr_t pPacket = VRN::Test::MakeFamilyPacket(sLm60, VRN::Test::MakeFpkExtractor(sPath));
        VRN::Test::MessageCapture capture;
        QVERIFY(pPacket->Init());
        // The missing entry is logged once, and Init still succeeds.
        QCOMPARE(capture.CountContaining(VRN::FpkPacketExtractor::s_sFailedToOpen), 1);

        // With the file gone, the getters below must answer from what Init already read.
        QVERIFY(QFile::remove(sPath));
        // Index 0 is the main image and index 2 the codec image, as FamilyImages returns them.
        QCOMPARE(pPacket->GetApplicationBinary(QStringLiteral("main")), images.at(0).data);
        QCOMPARE(pPacket->GetApplicationBinary(QStringLiteral("codec")), images.at(2).data);
        QVERIFY(pPacket->GetApplicationBinary(QStringLiteral("extra")).isEmpty());
        // The counts do not change after the file is deleted: no entry is opened again and the
        // archive is not loaded again.
        QCOMPARE(capture.CountContaining(VRN::FpkPacketExtractor::s_sFailedToOpen), 1);
        QCOMPARE(capture.CountContaining(VRN::FpkPacketExtractor::s_sFailedToLoadZip), 0);
        // Being connected depends on the file, not on the kept images.
        QVERIFY(!pPacket->IsConnected());
    }

    void LaterImageOfATargetWinsEarlierVersionIsReported()
    {
        QList<Image_t> images = FpkFixture::FamilyImages(QStringLiteral("Recorder"));
        // A second manifest record for the same "recorder" target, with other bytes and another
        // version.
        images.append({QStringLiteral("recorder"), QStringLiteral("second.bin"), QByteArray("second image"),
                       QStringLiteral("9.9")});
        const Packet::Ptr_t pPacket = MakePacket(
            QStringLiteral("Recorder"),
            FpkFixture::BuildArchive(FpkFixture::PackageEntries(FpkFixture::Manifest(QStringLiteral("Recorder"), images),
                                                                images)));
        QVERIFY(pPacket->Init());
        // The binary comes from the later record, but the version reported is the one from the
        // earlier record.
        QCOMPARE(pPacket->GetApplicationBinary(QStringLiteral("recorder")), QByteArray("second image"));
        QCOMPARE(pPacket->GetApplicationVersion(QStringLiteral("recorder")), images.at(0).sVersion);
    }

    void ManifestLoadsIntoTheAttributeTree()
    {
        const QList<Image_t> images = FpkFixture::FamilyImages(QStringLiteral("ZARN Gateway"));
        QByteArray manifest = FpkFixture::Manifest(QStringLiteral("ZARN Gateway"), images, QStringLiteral("1.4.0"),
                                                   QStringLiteral("\"notes\": \"first release\""));
        manifest.replace("\"models\": []", "\"models\": [\"GW-1\", \"GW-2\"]");
        // A bare string in the files array is logged as an invalid file, and Init still succeeds.
        manifest.replace("\"files\": [", "\"files\": [\"stray text\", ");
        VRN::Test::MessageCapture capture;
        const Packet::Ptr_t pPacket =
            MakePacket(QStringLiteral("ZARN Gateway"), FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, images)));
        QVERIFY(pPacket->Init());
        QCOMPARE(capture.CountContaining(Packet::s_sInvalidFile), 1);
        const VRN::PacketAttributes::Ptr_t pTree = pPacket->GetAttributes();
        // The tree carries the same id as its packet.
        QCOMPARE(pTree->GetId(), pPacket->GetId());
        // Array items get ids counted from "1" in array order, and each value is addressed by its
        // id under the models key.
        QCOMPARE(pTree->GetIdsList(Packet::Attributes::Item::sModels), (QStringList{"1", "2"}));
        QCOMPARE(pTree->GetValue({{Packet::Attributes::Item::sModels, "2"}}, Packet::Attributes::Item::sModels).toString(),
                 QStringLiteral("GW-2"));
        QCOMPARE(pTree->GetValue(QStringLiteral("notes")).toString(), QStringLiteral("first release"));
        // Date parts are read as sub-items of the date key. The year is the one the fixture writes
        // into every manifest.
        QCOMPARE(pTree->GetSubItemValue(Packet::Attributes::Item::sDate, Packet::Attributes::Item::Date::sYear).toInt(), 2024);
        QCOMPARE(pTree->GetFamily(), QStringLiteral("ZARN Gateway"));
        QCOMPARE(pPacket->GetApplicationBinary(QStringLiteral("main")), images.at(0).data);
        const QVariantMap map = pTree->GetMap();
        // Keys the packet does not know, such as notes, are kept in the map alongside the known
        // ones.
        QVERIFY(map.contains(QStringLiteral("notes")));
        QVERIFY(map.contains(Packet::Attributes::Item::sFiles));
    }

    void EmptyIdIsReplacedByAUuid()
    {
        VRN::Test::MessageCapture capture;
        const QString sPath = m_Dir.filePath(QStringLiteral("uuid.fpk"));
        QVERIFY(FpkFixture::WriteFile(sPath, FpkFixture::ValidPackage(QStringLiteral("Recorder"))));
        const Packet::Ptr_t pPacket = VRN::Test::MakeFamilyPacket(QStringLiteral("Recorder"), VRN::Test::MakeFpkExtractor(sPath));
        // The packet is built directly with an empty id, unlike the test-kit packet above it.
        const auto pAuto = QSharedPointer<VRN::RecorderFwPacket>::create(QString(), VRN::Test::MakeFpkExtractor(sPath));
        QVERIFY(!pAuto->GetId().isEmpty());
        QVERIFY(pAuto->GetId() != pPacket->GetId());
        // Only one auto-UUID log is expected. It comes from the packet built with the empty id,
        // and that id must also differ from the other packet's.
        QCOMPARE(capture.CountContaining(Packet::s_sAutoUuid), 1);
    }
};

QTEST_GUILESS_MAIN(FwPacketTest)
#include "tst_fw_packet.moc"
