#include "tests/app/AppEndToEndCase.h"
#include "tests/support/NetworkSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

// The real program started in a home whose data file is a named pipe: it refuses the pipe as
// its data file and shows its window.
class AppStartEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    QString m_sDataFile;

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        PrepareWorld();
        const QString sDataFolder = Home().GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility");
        QVERIFY(QDir().mkpath(sDataFolder));
        m_sDataFile = sDataFolder + QStringLiteral("/KXDataFile.kxd");
        QCOMPARE(mkfifo(QFile::encodeName(m_sDataFile).constData(), 0600), 0);
    }

    void cleanupTestCase() { EndWorld(); }

    // Regression: the start opened the pipe and waited for a writer for ever, before any window.
    void ANamedPipeInPlaceOfTheDataFileLeavesTheStartGoingOn()
    {
        QVERIFY(StartApp());
        QCOMPARE(App().Window().value("title").toString(), QStringLiteral("VRN Update Utility"));
        QVERIFY(App().WaitForItem(QStringLiteral("instructionalPane")).has_value());
        Grab(QStringLiteral("start-with-a-pipe-as-data-file"));
        // Refused, not read and not replaced.
        QVERIFY(!QFileInfo(m_sDataFile).isFile());
        QVERIFY(QFileInfo::exists(m_sDataFile));
    }
};

QTEST_GUILESS_MAIN(AppStartEndToEndTest)
#include "tst_app_start_end_to_end.moc"
