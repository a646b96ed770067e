#include "tests/app/AppEndToEndCase.h"
#include "tests/support/FolderEvents.h"
#include "tests/support/NetworkSandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/inotify.h>

namespace
{

const QString s_sLm60Family = QStringLiteral("LM60 Transmitter");
constexpr int s_iImportWaitMs = 120000;
// A package imported again is listed anew; whether its row is back before the import's report
// depends on the folder scan, so each case runs this often.
constexpr int s_nImportsAgain = 5;

} // namespace

// The real program importing large packages through its window: a user who leaves the family page
// while the import runs and comes back, and one who quits in the middle of it.
class AppImportEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    static QString AgainFile(const QString& sVersion) { return QStringLiteral("again-%1.fpk").arg(sVersion); }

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
        for (const QString& sVersion : {QStringLiteral("3.1.0.0"), QStringLiteral("3.2.0.0")})
            QVERIFY(!Rig().writePackage(s_sLm60Family, sVersion, AgainFile(sVersion)).isEmpty());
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

    // Regression: a package imported again from the same file is listed anew, its row leaving
    // and coming back, and the picker then showed "Select Version" while the store kept a choice.
    // Imported again, the chosen package stays the choice and another listed one becomes it; a
    // page made anew, which shows what the store keeps, shows the same.
    void ImportingAListedPackageAgainShowsTheStoresChoice()
    {
        const QString s31 = QStringLiteral("3.1.0.0");
        const QString s32 = QStringLiteral("3.2.0.0");
        ShowPage(QStringLiteral("familyButton2"));
        ImportThroughTheDialog({AgainFile(s31), AgainFile(s32)});
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), s32, s_iImportWaitMs);
        for (const bool bOther : {false, true})
        {
            for (int iRound = 0; iRound < s_nImportsAgain; ++iRound)
            {
                const QString sChosen = PickerText();
                const QString sImported = bOther ? (sChosen == s31 ? s32 : s31) : sChosen;
                const QString sTarget = FirmwareFolder(QStringLiteral("Transmitter")) + "/" + AgainFile(sImported);
                const QDateTime before = QFileInfo(sTarget).lastModified();
                ImportThroughTheDialog({AgainFile(sImported)});
                QTRY_COMPARE(App().ItemsNamed(QStringLiteral("fileDialogTitle")).size(), 0);
                // The copy has replaced the file, and the import has ended.
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(sTarget).lastModified() != before, s_iImportWaitMs);
                QTRY_VERIFY_WITH_TIMEOUT(PickerText() != QStringLiteral("Importing..."), s_iImportWaitMs);
                QTRY_COMPARE(PickerText(), sImported);
                ShowPage(QStringLiteral("familyButton4"));
                ShowPage(QStringLiteral("familyButton2"));
                QTRY_COMPARE(PickerText(), sImported);
            }
        }
        Grab(QStringLiteral("imported-again-chosen"));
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
