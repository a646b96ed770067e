// The maintenance tool is a small shell script of this test, put beside the test executable (in a
// folder of its own) where the application looks for the tool.
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/AppStore.h"
#include "stores/MaintenanceTool.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TemporaryHome.h"

#include <QFutureWatcherBase>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <memory>

using VRN::AppActionCreator;
using VRN::AppStore;
using VRN::MaintenanceTool;
using VRN::Test::MessageCapture;

namespace
{

// Prints an updates list naming one update. Rows append further commands after it, so the list is
// already printed before any later exit, crash or hang.
const QString s_sUpdateList =
    QStringLiteral("printf '<updates>\\n <update name=\"VRN Update Utility\" version=\"1.0.0.2\" size=\"1024\"/>\\n"
                   "</updates>\\n'");
// Marker value: a row whose script equals it writes no tool, so the check finds no file.
const QString s_sMissing = QStringLiteral("(missing)");

// Returns an empty array when the file cannot be opened, so a missing calls or pid file reads as
// no content instead of failing.
QByteArray ReadFile(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened with truncation and every byte was written; a short write counts as
// failure.
bool WriteFile(const QString& sPath, const QByteArray& content)
{
    QFile file(sPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

AppStore& Store()
{
    return AppStore::GetInstance();
}

// Finds the store's watcher by type, so its finished signal marks the end of a background check;
// initTestCase requires it to exist.
QFutureWatcherBase* Watcher()
{
    return Store().findChild<QFutureWatcherBase*>();
}

// Matches a substring of any captured message, so a row can name a fragment such as "exit code 3".
bool HasMessageContaining(const MessageCapture& capture, const QString& sText)
{
    const auto messages = capture.Messages();
    return std::any_of(messages.cbegin(), messages.cend(),
                       [&](const MessageCapture::Message_t& message) { return message.sText.contains(sText); });
}

} // namespace

class AppUpdateCheckTest : public QObject
{
    Q_OBJECT

private:
    VRN::Test::TemporaryHome m_Home;
    // Holds the files the scripts write (calls, gate, pid, args, cwd, ppid); cleanup removes them
    // after each test.
    QTemporaryDir m_Files;
    // Lives for the whole test case: registerSignals gets it in initTestCase, and it is destroyed
    // only after the store is unbound.
    std::unique_ptr<QQmlEngine> m_pEngine;

    QString File(const char* szName) const { return m_Files.filePath(QString::fromLatin1(szName)); }

    // Every start of the tool leaves its arguments as one line of the calls file.
    void WriteTool(const QString& sBody, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner |
                                                                          QFile::ExeOwner)
    {
        // Each "%1" becomes the scratch folder, so "'%1/pid'" turns into a path inside m_Files.
        const QString sBodyHere = QString(sBody).replace(QStringLiteral("%1"), m_Files.path());
        // The echo runs before the body, so a tool that later crashes or hangs still records its
        // arguments.
        const QString sScript = QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n%2\n").arg(File("calls"), sBodyHere);
        QVERIFY(WriteFile(MaintenanceTool::GetPath(), sScript.toUtf8()));
        // The default permissions include owner execute; AToolThatCannotBeStartedNamesNoUpdate
        // leaves it out so the start fails.
        QVERIFY(QFile::setPermissions(MaintenanceTool::GetPath(), permissions));
    }

    // One entry per tool start. Empty lines are dropped, so a missing file gives an empty list.
    QStringList Calls() const { return QString::fromUtf8(ReadFile(File("calls"))).split('\n', Qt::SkipEmptyParts); }

    // The spy is attached before the request, so a check that ends quickly is not missed; the test
    // waits up to 60 s.
    void Check()
    {
        QSignalSpy finished(Watcher(), &QFutureWatcherBase::finished);
        AppActionCreator::GetInstance().CheckForAppUpdate();
        QVERIFY(finished.wait(60000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Removes any tool left by an earlier run, so the store starts with no update found.
        QFile::remove(MaintenanceTool::GetPath());
        registerQuickFluxQmlTypes();
        m_pEngine = std::make_unique<QQmlEngine>();
        QVERIFY(AppActionCreator::GetInstance().registerSignals(m_pEngine.get()));
        // Binding lets CheckForAppUpdate reach the store; cleanupTestCase unbinds it before the
        // engine is reset.
        Store().bind(&AppActionCreator::GetInstance());
        QVERIFY(Watcher() != nullptr);
        QVERIFY(!Store().isAppUpdateAvailble());
    }

    void cleanupTestCase()
    {
        Store().bind(nullptr);
        m_pEngine.reset();
    }

    void cleanup()
    {
        QFile::remove(MaintenanceTool::GetPath());
        for (const char* szName : {"calls", "gate", "pid", "args", "cwd", "ppid"})
        {
            QFile::remove(File(szName));
        }
        // Restores the default time-out, which the hang row lowers to 2000 ms.
        MaintenanceTool::SetCheckTimeout(MaintenanceTool::s_nDefaultCheckTimeoutMs);
    }

    void ToolLiesBesideTheExecutable()
    {
        QCOMPARE(MaintenanceTool::GetPath(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/maintenancetool"));
    }

    void OnlyANamedUpdateFromAToolThatEndedWellCounts_data()
    {
        // Columns: the script body, a time-out in ms (0 keeps the default), the expected flag, and
        // a log fragment (empty skips the log check).
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("reason");

        QTest::newRow("update listed") << s_sUpdateList << 0 << true << "";
        QTest::newRow("log lines before the list")
            << "echo '[0] Fetching repositories'\n" + s_sUpdateList << 0 << true << "";
        QTest::newRow("nothing printed") << "exit 0" << 0 << false << "names no update";
        QTest::newRow("a note that nothing is new")
            << "echo 'There are currently no updates available.'" << 0 << false << "names no update";
        QTest::newRow("an empty list") << "echo '<updates></updates>'" << 0 << false << "names no update";
        QTest::newRow("an error") << "echo 'Cannot retrieve remote tree' >&2\necho 'Error'\nexit 1" << 0 << false
                                  << "reported an error, exit code 1 Cannot retrieve remote tree";
        // A full list does not count when the tool then exits non-zero.
        QTest::newRow("a list, then an error") << s_sUpdateList + "\nexit 3" << 0 << false << "exit code 3";
        QTest::newRow("a crash") << s_sUpdateList + "\nkill -SEGV $$" << 0 << false << "crashed";
        // The script stores its pid and execs sleep, so the pid file names the hanging process
        // that the 2000 ms time-out must stop.
        QTest::newRow("a hang past the time-out") << s_sUpdateList + "\necho $$ > '%1/pid'\nexec sleep 600" << 2000
                                                  << false << "did not end within 2000 ms and was stopped";
        QTest::newRow("missing") << s_sMissing << 0 << false << "/maintenancetool does not exist.";
    }

    void OnlyANamedUpdateFromAToolThatEndedWellCounts()
    {
        QFETCH(QString, script);
        QFETCH(int, timeoutMs);
        QFETCH(bool, available);
        QFETCH(QString, reason);
        if (script != s_sMissing)
        {
            WriteTool(script);
        }
        if (timeoutMs > 0)
        {
            MaintenanceTool::SetCheckTimeout(timeoutMs);
        }
        // The store is shared across rows, so the flag starts from the previous row's result.
        const bool bBefore = Store().isAppUpdateAvailble();
        QSignalSpy changed(&Store(), &AppStore::isAppUpdateAvailableChanged);
        MessageCapture capture;

        Check();
        QCOMPARE(Store().isAppUpdateAvailble(), available);
        QCOMPARE(Store().property("isAppUpdateAvailble"), QVariant(available));
        // For example, "an error" follows "a note" (both false): no signal. The first row turns
        // false into true: one signal.
        QCOMPARE(changed.count(), bBefore != available ? 1 : 0);
        if (!reason.isEmpty())
        {
            QVERIFY2(HasMessageContaining(capture, reason), qPrintable(reason));
        }
        // A missing tool must never be called; otherwise there is exactly one start with
        // --checkupdates.
        QCOMPARE(Calls(), script == s_sMissing ? QStringList() : QStringList({"--checkupdates"}));
        if (timeoutMs > 0)
        {
            // The tool was stopped, not left running.
            const pid_t pid = ReadFile(File("pid")).trimmed().toInt();
            QVERIFY(pid > 0);
            // Signal 0 only probes. A result of -1 with ESRCH means no such process is left.
            QCOMPARE(::kill(pid, 0), -1);
            QCOMPARE(errno, ESRCH);
        }
    }

    void AToolThatCannotBeStartedNamesNoUpdate()
    {
        // Without owner execute the script exists but cannot run.
        WriteTool(s_sUpdateList, QFile::ReadOwner | QFile::WriteOwner);
        MessageCapture capture;
        Check();
        QVERIFY(!Store().isAppUpdateAvailble());
        QVERIFY(HasMessageContaining(capture, QStringLiteral("could not be started")));
    }

    void TheFlagChangesOnlyWithTheResult()
    {
        QSignalSpy changed(&Store(), &AppStore::isAppUpdateAvailableChanged);
        // Each pair is a script and the running signal count after its check: false to false 0, to
        // true 1, true again still 1, back to false 2.
        const QList<QPair<QString, int>> steps{{"exit 0", 0}, {s_sUpdateList, 1}, {s_sUpdateList, 1}, {"exit 0", 2}};
        for (const auto& [sScript, nSignals] : steps)
        {
            WriteTool(sScript);
            Check();
            QCOMPARE(changed.count(), nSignals);
        }
    }

    void TheCheckRunsOffTheMainThreadAndOnlyOnceAtATime()
    {
        // A quick first check leaves the flag false, so the gated list later causes exactly one
        // change.
        WriteTool("exit 0");
        Check();
        QVERIFY(!Store().isAppUpdateAvailble());
        QFile::remove(File("calls"));

        // The tool answers only once the main thread's event loop has opened the gate.
        WriteTool("while [ ! -e '%1/gate' ]; do sleep 0.05; done\n" + s_sUpdateList);
        QSignalSpy finished(Watcher(), &QFutureWatcherBase::finished);
        QSignalSpy changed(&Store(), &AppStore::isAppUpdateAvailableChanged);
        AppActionCreator::GetInstance().CheckForAppUpdate();
        // The watcher still runs after the call returns, so the check did not block the main
        // thread.
        QVERIFY(Watcher()->isRunning());
        // A second request while one runs must be dropped: one start in calls and one finished
        // signal.
        AppActionCreator::GetInstance().CheckForAppUpdate();
        // The event loop runs only inside finished.wait, so the gate opens after both requests
        // were made.
        QTimer::singleShot(0, this, [this] { WriteFile(File("gate"), "open"); });
        QVERIFY(finished.wait(60000));

        QVERIFY(Store().isAppUpdateAvailble());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(Calls(), QStringList({"--checkupdates"}));
    }

    void StartAppUpdateStartsTheUpdaterDetached()
    {
        // The script records its working folder, parent pid and arguments, but only when started
        // with --updater.
        WriteTool("if [ \"$1\" = --updater ]; then pwd -P > '%1/cwd'; echo $PPID > '%1/ppid'; "
                  "echo \"$@\" > '%1/args'; fi");
        QVERIFY(Store().StartAppUpdate());
        // The start returns before the script runs, so the test polls until the args file has
        // content.
        QTRY_VERIFY(!ReadFile(File("args")).isEmpty());
        QCOMPARE(ReadFile(File("args")), QByteArray("--updater\n"));
        QCOMPARE(QString::fromLocal8Bit(ReadFile(File("cwd"))).trimmed(), QDir::current().canonicalPath());
        // A parent other than this test process shows the updater was started detached.
        QVERIFY(ReadFile(File("ppid")).trimmed().toLongLong() != QCoreApplication::applicationPid());

        QFile::remove(MaintenanceTool::GetPath());
        MessageCapture capture;
        QVERIFY(!Store().StartAppUpdate());
        // Exactly one message names the missing path.
        QCOMPARE(capture.Count(MaintenanceTool::GetPath() + QStringLiteral(" does not exist.")), 1);
    }
};

QTEST_GUILESS_MAIN(AppUpdateCheckTest)
#include "tst_app_update_check.moc"
