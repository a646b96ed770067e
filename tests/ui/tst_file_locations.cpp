/*
 * Table-driven checks of FileLocations. Resolve turns a shown folder and typed text into a local
 * file URL, ParentFolder goes up one level, and WithDefaultSuffix appends a suffix. IsFolder,
 * Exists, FileName and LocalPath are checked against real files. Many rows use folder names with
 * #, ? or %, which carry meaning in URL text. Most path checks compare the URL's local file and
 * also the local file of a URL parsed again from its string form, so a lossy string conversion
 * fails. A TemporaryHome made in initTestCase provides the folder that ~ stands for.
 */
#include "Application/Resources/FileLocations.h"
#include "tests/support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using VRN::FileLocations;

// Where the file dialogs' typed paths lead and how they go up, with names that a string-joined
// URL gets wrong.
class TestFileLocations : public QObject
{
    Q_OBJECT

    std::unique_ptr<VRN::Test::TemporaryHome> m_pHome;
    FileLocations m_Locations;

    // Dereferences m_pHome, so it is only usable between initTestCase and cleanupTestCase.
    QString Home() const { return m_pHome->Path(); }

private slots:
    // One home serves every test function; the ~ rows and foldersAndFilesAreToldApart read its
    // path through Home().
    void initTestCase() { m_pHome = std::make_unique<VRN::Test::TemporaryHome>(); }

    void cleanupTestCase() { m_pHome.reset(); }

    void aTypedPathLeadsWhereItSays_data()
    {
        QTest::addColumn<QString>("sFolder");
        QTest::addColumn<QString>("sTyped");
        QTest::addColumn<QString>("sExpected");
        // The home folder stands for "~" in the expectations.
        QTest::newRow("absolute, as typed") << "/home/u" << "/media/stick/site-logs" << "/media/stick/site-logs";
        QTest::newRow("absolute with dots") << "/home/u" << "/media/stick/../card/./x" << "/media/card/x";
        QTest::newRow("relative to the folder shown") << "/home/u" << "logs/site" << "/home/u/logs/site";
        // From /home/u/a#b, .. leads to /home/u, and c?d stays a file name rather than being split
        // off as a query.
        QTest::newRow("relative upwards") << "/home/u/a#b" << "../c?d" << "/home/u/c?d";
        QTest::newRow("a name in a folder with # and ?") << "/home/u/a#b/q?x" << "mylogs.zip"
                                                         << "/home/u/a#b/q?x/mylogs.zip";
        QTest::newRow("the home folder") << "/media" << "~" << "~";
        QTest::newRow("below the home folder") << "/media" << "~/exports/today" << "~/exports/today";
        // Typed text is trimmed, and nothingTypedLeadsNowhere shows that text made only of spaces
        // gives an empty URL.
        QTest::newRow("spaces around are not part of it") << "/home/u" << "  /tmp/x  " << "/tmp/x";
        // Only ~ alone or ~ followed by a slash is expanded; ~old is an ordinary name inside the
        // folder shown.
        QTest::newRow("a name starting with ~ is relative") << "/home/u" << "~old" << "/home/u/~old";
    }

    void aTypedPathLeadsWhereItSays()
    {
        QFETCH(QString, sFolder);
        QFETCH(QString, sTyped);
        QFETCH(QString, sExpected);
        // Expectations starting with ~ are rebuilt on the real home: ~/exports/today becomes
        // Home() plus /exports/today, cleaned, and ~ alone becomes Home() itself.
        if (sExpected.startsWith(QLatin1Char('~')))
            sExpected = QDir::cleanPath(Home() + sExpected.mid(1));
        const QUrl resolved = m_Locations.Resolve(QUrl::fromLocalFile(sFolder), sTyped);
        QVERIFY(resolved.isLocalFile());
        QCOMPARE(resolved.toLocalFile(), sExpected);
        // The URL text the stores receive names the same file.
        QCOMPARE(QUrl(resolved.toString()).toLocalFile(), sExpected);
    }

    void nothingTypedLeadsNowhere()
    {
        // Both empty and all-space text must give an empty URL, not the folder that was passed in.
        QVERIFY(m_Locations.Resolve(QUrl::fromLocalFile(Home()), QString()).isEmpty());
        QVERIFY(m_Locations.Resolve(QUrl::fromLocalFile(Home()), QStringLiteral("   ")).isEmpty());
    }

    void goingUpOpensTheFolderAbove_data()
    {
        QTest::addColumn<QString>("sFolder");
        QTest::addColumn<QString>("sParent");
        QTest::newRow("plain") << "/home/u/logs" << "/home/u";
        QTest::newRow("a name with #") << "/home/u/a#b" << "/home/u";
        QTest::newRow("inside a name with #") << "/home/u/a#b/c" << "/home/u/a#b";
        QTest::newRow("inside a name with ?") << "/home/u/q?x/c" << "/home/u/q?x";
        // Here %25 is literal file name text, because fromLocalFile takes a path rather than URL
        // text, and the parent must keep those three characters unchanged.
        QTest::newRow("inside a name with %") << "/home/u/100%25/c" << "/home/u/100%25";
        // The trailing slash still names a#b itself, so going up leads to /home/u, not to a#b.
        QTest::newRow("a trailing slash") << "/home/u/a#b/" << "/home/u";
        // The parent of a folder just under the root is /, while theTopHasNoFolderAbove shows that
        // / itself and an empty URL give an empty URL.
        QTest::newRow("below the top") << "/home" << "/";
    }

    void goingUpOpensTheFolderAbove()
    {
        QFETCH(QString, sFolder);
        QFETCH(QString, sParent);
        const QUrl parent = m_Locations.ParentFolder(QUrl::fromLocalFile(sFolder));
        QCOMPARE(parent.toLocalFile(), sParent);
        QCOMPARE(QUrl(parent.toString()).toLocalFile(), sParent);
    }

    void theTopHasNoFolderAbove()
    {
        QVERIFY(m_Locations.ParentFolder(QUrl::fromLocalFile(QStringLiteral("/"))).isEmpty());
        QVERIFY(m_Locations.ParentFolder(QUrl()).isEmpty());
    }

    void aNameWithoutSuffixGetsTheDefault_data()
    {
        QTest::addColumn<QString>("sFile");
        QTest::addColumn<QString>("sExpected");
        QTest::newRow("no suffix") << "/media/stick/site-logs" << "/media/stick/site-logs.zip";
        // Only the last path component decides whether a suffix is present, so the dot in stick.v2
        // does not count.
        QTest::newRow("a dot in a folder only") << "/media/stick.v2/site-logs" << "/media/stick.v2/site-logs.zip";
        // Any existing suffix is kept as it is, so .tar is not replaced and .zip is not doubled.
        QTest::newRow("its own suffix") << "/media/stick/site-logs.tar" << "/media/stick/site-logs.tar";
        QTest::newRow("the suffix already") << "/media/a#b/logs.zip" << "/media/a#b/logs.zip";
    }

    void aNameWithoutSuffixGetsTheDefault()
    {
        QFETCH(QString, sFile);
        QFETCH(QString, sExpected);
        QCOMPARE(m_Locations.WithDefaultSuffix(QUrl::fromLocalFile(sFile), QStringLiteral("zip")).toLocalFile(),
                 sExpected);
    }

    void foldersAndFilesAreToldApart()
    {
        const QString sFolder = Home() + QStringLiteral("/a#b");
        // Real entries are needed because the expectations depend on what exists on disk; the file
        // name contains ? to check that the name is not cut at a query.
        QVERIFY(QDir().mkpath(sFolder));
        QFile file(sFolder + QStringLiteral("/old?.zip"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QUrl folder = QUrl::fromLocalFile(sFolder);
        const QUrl existing = m_Locations.Resolve(folder, QStringLiteral("old?.zip"));
        const QUrl missing = m_Locations.Resolve(folder, QStringLiteral("new.zip"));
        QVERIFY(m_Locations.IsFolder(folder));
        QVERIFY(m_Locations.Exists(folder));
        QVERIFY(!m_Locations.IsFolder(existing));
        QVERIFY(m_Locations.Exists(existing));
        QVERIFY(!m_Locations.Exists(missing));
        QVERIFY(!m_Locations.IsFolder(missing));
        // A non-local URL is reported as not existing.
        QVERIFY(!m_Locations.Exists(QUrl(QStringLiteral("https://example.invalid/a"))));
        QCOMPARE(m_Locations.FileName(existing), QStringLiteral("old?.zip"));
        // LocalPath returns native separators, so the expected text goes through
        // QDir::toNativeSeparators as well.
        QCOMPARE(m_Locations.LocalPath(existing), QDir::toNativeSeparators(sFolder + QStringLiteral("/old?.zip")));
    }
};

QTEST_GUILESS_MAIN(TestFileLocations)
#include "tst_file_locations.moc"
