#include "core/Utils.h"
#include "stores/AppActionCreator.h"
#include "stores/Lm60TransmitterStore.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/stores/StoreTestKit.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/inotify.h>

using VRN::Lm60TransmitterStore;
using VRN::Test::FpkFixture;

// The about-to-quit flag can never be cleared, so quitting during an import has its own process.
class FamilyStoreImportQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    // Regression: quitting in the middle of the import of a large file went on examining and
    // copying the file to its end inside the program's exit. The import stops within a chunk and
    // leaves nothing behind in the firmware folder.
    void QuittingStopsAnImportAndLeavesNoPartialFile()
    {
        const std::unique_ptr<QQmlEngine> pEngine = VRN::Test::ActionEngine();
        QVERIFY(pEngine);
        const VRN::Test::VirtualUsbRoot root;
        QTemporaryDir sources;
        QTemporaryDir folder;
        const QString sFamily = QStringLiteral("LM60 Transmitter");
        QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(sFamily);
        images.append({"extra", "extra.bin", VRN::Test::RandomBytes(60 << 20, 1), "1.0"});
        const QString sSource = sources.filePath("large.fpk");
        const QByteArray manifest = FpkFixture::Manifest(sFamily, images);
        QVERIFY(FpkFixture::WriteFile(sSource, FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, images))));
        auto pStore = std::make_unique<Lm60TransmitterStore>();
        VRN::Test::PrepareFamilyStore(*pStore, folder.path());
        VRN::Test::FolderEvents reads(sources.path(), IN_OPEN);
        QVERIFY(reads.IsValid());

        VRN::AppActionCreator::GetInstance().ImportFirwarePackets(Lm60TransmitterStore::s_szThisStoreId,
                                                                  {VRN::Test::FileUrl(sSource)});
        QVERIFY(reads.WaitFor("large.fpk", 1, 20000));
        // What QCoreApplication emits when its event loop ends.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(VRN::Utils::GetAboutToQuitFlag());
        // The store goes as at the program's exit, once the import under way has stopped.
        pStore.reset();

        QCOMPARE(VRN::Test::FilesIn(folder.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(FamilyStoreImportQuitTest)
#include "tst_family_store_import_quit.moc"
