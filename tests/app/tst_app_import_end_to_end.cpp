#include "tests/app/AppEndToEndCase.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/NetworkSandbox.h"

#include <QDir>
#include <QtTest>

#include <sys/inotify.h>

namespace
{

const QString s_sLm60Family = QStringLiteral("LM60 Transmitter");
constexpr int s_iImportWaitMs = 120000;

} // namespace

// The real program importing large packages through its window: a user who leaves the family page
// while the import runs and comes back, and one who quits in the middle of it.
class AppImportEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    // Every entry of the LM60 firmware folder, hidden ones too.
    QStringList TransmitterFolderEntries() const
    {
        return QDir(FirmwareFolder(QStringLiteral("Transmitter")))
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        PrepareWorld();
        for (int n = 1; n <= 3; ++n)
        {
            QVERIFY(!Rig().writeLargePackage(s_sLm60Family, QStringLiteral("1.7.0.%1").arg(n),
                                             QStringLiteral("large-%1.fpk").arg(n), 40)
                         .isEmpty());
        }
        QVERIFY(!Rig().writeLargePackage(s_sLm60Family, QStringLiteral("1.8.0.0"), QStringLiteral("huge.fpk"), 60)
                     .isEmpty());
        QVERIFY(StartApp());
    }

    void cleanupTestCase() { EndWorld(); }

    // Regression: a user who left the family page while the import ran and came back did not get
    // the imported package as the choice, as a user who stays does.
    void LeavingThePageDuringAnImportAndComingBack()
    {
        ShowPage(QStringLiteral("familyButton2"));
        ImportThroughTheDialog({QStringLiteral("large-1.fpk"), QStringLiteral("large-3.fpk"),
                                QStringLiteral("large-2.fpk")});
        ClickOn(QStringLiteral("familyButton3"));
        ClickOn(QStringLiteral("familyButton2"));
        QVERIFY(App().WaitForItem(
            [](const Item_t& item) { return item.sName == "versionText" && item.Text() == "Importing..."; }));
        Grab(QStringLiteral("import-under-way-after-coming-back"));
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), QStringLiteral("1.7.0.3"), s_iImportWaitMs);
        Grab(QStringLiteral("imported-package-chosen-after-coming-back"));
    }

    // Regression: quitting in the middle of the import of a large file went on examining and
    // copying the file to its end inside the program's exit, after the window had gone. The
    // program ends, and nothing of the file is left in the firmware folder.
    void QuittingDuringALargeImportEndsAndLeavesNoPartialFile()
    {
        const QStringList before = TransmitterFolderEntries();
        VRN::Test::FolderEvents reads(Home().Path(), IN_OPEN);
        QVERIFY(reads.IsValid());
        ImportThroughTheDialog({QStringLiteral("huge.fpk")});
        QVERIFY(reads.WaitFor(QStringLiteral("huge.fpk"), 1, 20000));
        App().RequestClose();
        QCOMPARE(App().WaitForExit(), std::optional<int>(0));
        QCOMPARE(TransmitterFolderEntries(), before);
    }
};

QTEST_GUILESS_MAIN(AppImportEndToEndTest)
#include "tst_app_import_end_to_end.moc"
