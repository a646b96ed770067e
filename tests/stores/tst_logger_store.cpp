/*
 * Checks the logging store end to end: messages from qInfo and qWarning are written by a writer
 * thread into this run's file in the log folder, mirrored into a bounded list model for the views,
 * and packed into a zip archive by an export action or by ZipLogFiles. All slots share one store
 * singleton, its model and one export folder, and they run in declaration order. Later slots rely
 * on earlier ones: old log files seeded at start, a row limit restored to 50, and files put back
 * in place. Work on other threads is awaited by polling the file or by queueing a marker to the
 * store. Startup, shutdown and fault cases run a separate probe process with its own home, and
 * archives are checked with the external unzip tool.
 */
#include "core/LoggerHub.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionTypes.h"
#include "stores/AppStore.h"
#include "stores/LoggerStore.h"
#include "tests/stores/StoreProbe.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TemporaryHome.h"

#include <QProcess>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using VRN::AppStore;
using VRN::LoggerStore;
using VRN::Test::StoreProbe;

namespace
{

// The producer test expects exactly s_nThreads times s_nRecordsPerThread matching lines. Its
// pattern captures the thread index as a single digit, so more than ten threads would stop
// matching.
constexpr int s_nThreads = 4;
constexpr int s_nRecordsPerThread = 500;

// Gives an empty array when the file cannot be opened. Polling callers therefore keep retrying
// instead of failing while the file does not yet exist.
QByteArray ReadFile(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The flush before setFileTime pushes buffered bytes out first, so the final write at close does
// not move the modification time after it was set. A failing QVERIFY here returns only from this
// helper.
void WriteFile(const QString& sPath, const QByteArray& content, const QDateTime& modified = QDateTime())
{
    QFile file(sPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    if (modified.isValid())
    {
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// The defaults, exit code -1 and empty output, stand for a process that timed out or did not exit
// normally, so comparisons against exit code 0 fail.
struct Tool_t
{
    int nExitCode = -1;
    QByteArray output;
};

// Waits up to 60000 ms. A timeout or crash yields the default Tool_t rather than a partial result.
Tool_t Run(const QString& sProgram, const QStringList& arguments)
{
    QProcess process;
    process.start(sProgram, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
    {
        return {};
    }
    return {process.exitCode(), process.readAllStandardOutput()};
}

// Sorted by name, so comparisons with the sorted unzip listing and with earlier snapshots do not
// depend on directory order.
QStringList LogFileNames()
{
    return QDir(LoggerStore::GetLogDirectory()).entryList({"*.log"}, QDir::Files, QDir::Name);
}

LoggerStore& Logs()
{
    return LoggerStore::GetInstance();
}

QSListModel& Rows()
{
    return *Logs().GetUiMessageModel();
}

// Collects the "msg" of each model row, from row 0 up to the newest row.
QStringList RowMessages()
{
    QStringList messages;
    for (int i = 0; i < Rows().count(); ++i)
    {
        messages << Rows().get(i).value("msg").toString();
    }
    return messages;
}

bool HasRowContaining(const QString& sText)
{
    const QStringList messages = RowMessages();
    return std::any_of(messages.cbegin(), messages.cend(), [&](const QString& sMsg) { return sMsg.contains(sText); });
}

// Everything the main thread was asked to do until now (rows of records logged so far) is done.
void DrainMainThread()
{
    // The lambda is queued to the store's thread after any rows posted earlier, so queued events
    // run it last. QTRY_VERIFY spins the event loop until it has run.
    bool bDrained = false;
    QMetaObject::invokeMethod(
        &Logs(), [&bDrained] { bDrained = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(bDrained);
}

// Logs a line and waits until the writer thread has put it into this run's file.
void LogAndWaitForLine(const QString& sText)
{
    // noquote keeps the text unquoted, so it matches the "{msg: text}" form searched for on the
    // next line.
    qInfo().noquote() << sText;
    // Rereads the whole file on each poll until the line appears or QTRY_VERIFY's timeout ends the
    // wait.
    QTRY_VERIFY(ReadFile(Logs().GetLogFileName()).contains(("{msg: " + sText + "}").toUtf8()));
}

// Each producer logs numbered records from its own thread. The file can then be checked for
// per-thread order and for one stable thread id per producer.
class Producer : public QThread
{
public:
    explicit Producer(int nThread) : m_nThread(nThread) {}

protected:
    void run() override
    {
        for (int i = 0; i < s_nRecordsPerThread; ++i)
        {
            qInfo("thread %d record %d", m_nThread, i);
        }
    }

private:
    const int m_nThread;
};

} // namespace

class LoggerStoreTest : public QObject
{
    Q_OBJECT

private:
    // Home for the shared store run. The export folder is made inside it, and the last slot passes
    // it to the probe.
    VRN::Test::TemporaryHome m_Home;
    std::unique_ptr<QQmlEngine> m_pEngine;
    QString m_sExportFolder;

    // Builds the action message the way QML would. An invalid fileUrl leaves out the
    // "fileUrlString" key altogether, so the missing-URL path can be tested. Callers check results
    // right after this returns, so they rely on dispatch reaching the export synchronously.
    void ExportLogs(const QVariant& fileUrl)
    {
        QVariantMap message;
        if (fileUrl.isValid())
        {
            message.insert(QStringLiteral("fileUrlString"), fileUrl);
        }
        AppStore::GetInstance().dispatch(VRN::AppActionTypes::ExportLogs, m_pEngine->toScriptValue(message));
    }

private Q_SLOTS:
    // Files are seeded 31, 45 and 29 days old, plus a 40-day-old non-.log file. They are written
    // before LoggerHub::Initialize, because pruning is checked as already done by the first test
    // slot.
    void initTestCase()
    {
        // Log files of earlier runs, before the store starts.
        const QString sLogs = AppStore::GetAppDataLocation() + QStringLiteral("/Logs");
        QVERIFY(QDir().mkpath(sLogs));
        const QDateTime now = QDateTime::currentDateTime();
        WriteFile(sLogs + "/KXLogFile_old_31.log", "31 days\n", now.addDays(-31));
        WriteFile(sLogs + "/KXLogFile_old_45.log", "45 days\n", now.addDays(-45));
        WriteFile(sLogs + "/KXLogFile_kept_29.log", "29 days\n", now.addDays(-29));
        WriteFile(sLogs + "/notes.txt", "40 days\n", now.addDays(-40));

        VRN::LoggerHub::Initialize(&Logs());
        registerQuickFluxQmlTypes();
        // Used only to turn action messages into script values for dispatch.
        m_pEngine = std::make_unique<QQmlEngine>();
        m_sExportFolder = m_Home.Path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(m_sExportFolder));
    }

    void cleanupTestCase()
    {
        // The hub is reset before the engine is destroyed, the reverse of the setup order.
        VRN::LoggerHub::Reset();
        m_pEngine.reset();
    }

    // Only the current file and the 29-day file may remain. The 31- and 45-day .log files are
    // gone, while the old notes.txt stays because only *.log files are pruned.
    void LogFilesOlderThanThirtyDaysArePrunedAtStart()
    {
        const QString sCurrent = QFileInfo(Logs().GetLogFileName()).fileName();
        QCOMPARE(LogFileNames(), QStringList({sCurrent, "KXLogFile_kept_29.log"}));
        QVERIFY(QFileInfo::exists(LoggerStore::GetLogDirectory() + "/notes.txt"));
    }

    void RecordsOfSeveralThreadsReachTheFileInOrder()
    {
        std::vector<std::unique_ptr<Producer>> producers;
        for (int t = 0; t < s_nThreads; ++t)
        {
            producers.push_back(std::make_unique<Producer>(t));
            producers.back()->start();
        }
        for (const auto& pProducer : producers)
        {
            QVERIFY(pProducer->wait());
        }
        LogAndWaitForLine(QStringLiteral("producers done"));

        // "type: 4" is QtInfoMsg. Capture 1 is the thread id, 2 the producer index and 3 the
        // record number.
        const QRegularExpression line(
            R"(^\{time: \d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{1,3}\}, \{thread: (0x[0-9a-f]+)\}, \{file: .*?\}, )"
            R"(\{function: .*?\}, \{line: \d+\}, \{type: 4\}, \{category: default\}, )"
            R"(\{msg: thread (\d) record (\d+)\}$)");
        // next[n] is the record number expected next from producer n. For example, after "thread 2
        // record 0" and "record 1", next[2] is 2, and a following "thread 2 record 3" fails the
        // comparison.
        std::vector<int> next(s_nThreads, 0);
        std::vector<QString> threadIds(s_nThreads);
        const QList<QByteArray> lines = ReadFile(Logs().GetLogFileName()).split('\n');
        for (const QByteArray& text : lines)
        {
            // Skips lines from other slots and the "producers done" marker.
            if (!text.contains("{msg: thread "))
            {
                continue;
            }
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
            QVERIFY2(match.hasMatch(), text.constData());
            const int nThread = match.captured(2).toInt();
            QCOMPARE(match.captured(3).toInt(), next[nThread]++);
            // The first id seen for a producer becomes the reference that all its later lines must
            // repeat.
            if (threadIds[nThread].isEmpty())
            {
                threadIds[nThread] = match.captured(1);
            }
            QCOMPARE(match.captured(1), threadIds[nThread]);
        }
        // Every producer's count must reach 500, so no record was lost.
        QCOMPARE(next, std::vector<int>(s_nThreads, s_nRecordsPerThread));
    }

    void LogModelKeepsTheMostRecentRecords()
    {
        QCOMPARE(Logs().GetUiMessageLimit(), 50u);
        // 60 info rows plus one warning make 61 new rows. A limit of 50 drops row 0 to row 10,
        // which leaves "row 11" first, "row 59" at index 48 and the warning at 49.
        for (int i = 0; i < 60; ++i)
        {
            qInfo("row %d", i);
        }
        qWarning("a warning");
        DrainMainThread();
        QCOMPARE(Rows().count(), 50);
        QCOMPARE(Rows().get(0).value("msg"), QVariant(QStringLiteral("row 11")));
        QCOMPARE(Rows().get(48).value("msg"), QVariant(QStringLiteral("row 59")));

        const QVariantMap info = Rows().get(48);
        // QVariantMap keys come out sorted, so this also proves that rows carry exactly these four
        // fields.
        QCOMPARE(QStringList(info.keys()), QStringList({"category", "msg", "time", "type"}));
        QCOMPARE(info.value("type"), QVariant(static_cast<int>(QtInfoMsg)));
        QCOMPARE(info.value("category"), QVariant(QStringLiteral("default")));
        QVERIFY(info.value("time").toDateTime().isValid());
        QCOMPARE(Rows().get(49).value("type"), QVariant(static_cast<int>(QtWarningMsg)));
    }

    void MessageLimitTrimsAndAnnouncesItsChanges()
    {
        QSignalSpy changed(&Logs(), &LoggerStore::uiMessageLimitChanged);
        // Goes through the meta-object, so the property must be writable. Shrinking to 10 trims
        // the model, and the store's own notice about the change becomes the last row.
        QVERIFY(Logs().setProperty("uiMessageLimit", 10u));
        DrainMainThread();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first(), QVariant(10u));
        QCOMPARE(Rows().count(), 10);
        // The expected text is matched verbatim, including the two spaces before the number.
        QVERIFY(RowMessages().last().contains(QStringLiteral("Log message history limit changed to  10")));
        // Ten new rows push out every older row, including the notice.
        for (int i = 0; i < 10; ++i)
        {
            qInfo("short %d", i);
        }
        DrainMainThread();
        QCOMPARE(RowMessages().first(), QStringLiteral("short 0"));
        QCOMPARE(RowMessages().last(), QStringLiteral("short 9"));

        // Setting the same value again must not emit the change signal.
        Logs().SetUiMessageLimit(10);
        QCOMPARE(changed.count(), 1);

        // With a limit of 0, new messages are not kept as rows at all.
        Logs().SetUiMessageLimit(0);
        qInfo("not kept");
        DrainMainThread();
        QCOMPARE(Rows().count(), 0);

        Logs().SetUiMessageLimit(50);
        DrainMainThread();
        // Three changes in all: to 10, to 0 and back to 50. The 50 that later slots expect is
        // restored here.
        QCOMPARE(changed.count(), 3);
    }

    void ExportPacksEveryLogFileIntoAnArchiveOthersCanRead()
    {
        LogAndWaitForLine(QStringLiteral("before export"));
        const QString sTarget = m_sExportFolder + QStringLiteral("/logs.zip");
        // A file already there is replaced.
        WriteFile(sTarget, "an older export");
        ExportLogs(QUrl::fromLocalFile(sTarget).toString());

        // -tq tests archive integrity quietly, and exit code 0 means every entry is valid.
        QCOMPARE(Run("unzip", {"-tq", sTarget}).nExitCode, 0);
        // -Z1 lists one entry name per line. Comparing with LogFileNames shows the archive holds
        // exactly the log files, with no folder prefix.
        const Tool_t listing = Run("unzip", {"-Z1", sTarget});
        QCOMPARE(listing.nExitCode, 0);
        QStringList names = QString::fromUtf8(listing.output).split('\n', Qt::SkipEmptyParts);
        names.sort();
        QCOMPARE(names, LogFileNames());

        // The current file ends with the export's own message.
        const QString sCurrent = QFileInfo(Logs().GetLogFileName()).fileName();
        // -p extracts the current file's entry to standard output.
        const Tool_t current = Run("unzip", {"-p", sTarget, sCurrent});
        const QList<QByteArray> lines = current.output.trimmed().split('\n');
        QVERIFY(current.output.contains("{msg: before export}"));
        // The export's own "Saving log file" message, naming the target, is the last line of the
        // archived copy. It is therefore written before the file is packed.
        QVERIFY2(lines.last().contains("{msg: \"Saving log file\" :  \"" + sTarget.toUtf8() + "\"}"),
                 lines.last().constData());
        // Hidden files are listed too, so no temporary file is left beside the archive.
        QCOMPARE(QDir(m_sExportFolder).entryList(QDir::Files | QDir::Hidden), QStringList({"logs.zip"}));

        // Logging goes on into the same file once it is reopened.
        LogAndWaitForLine(QStringLiteral("after export"));
        // The file name occurs once, so logging after the export continues in the same file.
        QCOMPARE(LogFileNames().count(sCurrent), 1);
    }

    void ExportActionNeedsALocalFileUrl()
    {
        const QString sTarget = m_sExportFolder + QStringLiteral("/action.zip");
        // Dropping to 0 and back to 50 empties the model, so the checks below see only rows from
        // this slot.
        Logs().SetUiMessageLimit(0);
        DrainMainThread();
        Logs().SetUiMessageLimit(50);
        ExportLogs(QVariant());
        // Neither a missing URL nor a remote URL may start an export. The rows must show the
        // non-local refusal and no "Saving" message.
        ExportLogs(QStringLiteral("https://example.com/logs.zip"));
        LogAndWaitForLine(QStringLiteral("after remote export"));
        DrainMainThread();
        QVERIFY(!HasRowContaining(QStringLiteral("Saving log file")));
        QVERIFY(HasRowContaining(QStringLiteral("Unable to save a non-local log file")));

        ExportLogs(QStringLiteral("file://") + sTarget);
        QVERIFY(QFileInfo(sTarget).isFile());
    }

    // Regression: a failed export showed nothing, and a finished one did not say where it went.
    void AnExportTellsWhereTheArchiveWentOrWhyNot()
    {
        QSignalSpy exported(&Logs(), &LoggerStore::logsExported);
        QSignalSpy failed(&Logs(), &LoggerStore::logsExportFailed);
        const QString sSaved = m_sExportFolder + QStringLiteral("/told.zip");
        ExportLogs(QUrl::fromLocalFile(sSaved).toString());
        QCOMPARE(exported.count(), 1);
        // The signal carries the local path, not the URL string that was dispatched.
        QCOMPARE(exported.first(), QVariantList{sSaved});

        // Below a regular file no folder can be made, whoever runs the test.
        WriteFile(m_Home.Path() + QStringLiteral("/plain"), "plain");
        const QString sBelowAFile = m_Home.Path() + QStringLiteral("/plain/logs.zip");
        const QString sRemote = QStringLiteral("https://example.com/logs.zip");
        ExportLogs(QUrl::fromLocalFile(sBelowAFile).toString());
        ExportLogs(sRemote);
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(0).at(0).toString(), sBelowAFile);
        // The reason for the local failure is only required to be non-empty. The remote refusal
        // carries the fixed text checked next.
        QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        QCOMPARE(failed.at(1), QVariantList({sRemote, QStringLiteral("Unable to save a non-local log file")}));
        QCOMPARE(exported.count(), 1);
    }

    // A named pipe in place of the chosen file is replaced by the archive; nothing waits for a
    // reader of the pipe.
    void AnExportOverANamedPipeDoesNotHang()
    {
        const QString sTarget = m_sExportFolder + QStringLiteral("/pipe.zip");
        // The pipe with mode 0600 is made before the export. A blocking open for writing would
        // wait for a reader, so the export must replace the pipe instead.
        QCOMPARE(mkfifo(QFile::encodeName(sTarget).constData(), 0600), 0);
        QVERIFY(Logs().ZipLogFiles(sTarget));
        QVERIFY(QFileInfo(sTarget).isFile());
        QCOMPARE(Run("unzip", {"-tq", sTarget}).nExitCode, 0);
    }

    void ExportToTheLogFolderOrANameWithoutFileIsRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("warning");

        const QString sInvalid = QStringLiteral("\"Invalid log file name requested\"");
        const QString sLogFolder = QStringLiteral("\"Unable to save logs into the log folder\"");
        // Each row pairs a target with the start of the warning expected as the last model row.
        QTest::newRow("empty") << "" << sInvalid;
        QTest::newRow("undefined") << "undefined" << sInvalid;
        QTest::newRow("inside the log folder") << LoggerStore::GetLogDirectory() + "/export.zip" << sLogFolder;
        QTest::newRow("the current log file") << Logs().GetLogFileName() << sLogFolder;
        // The link itself is created in the test function, because the data function runs before
        // any link exists.
        QTest::newRow("a link to the current log file") << m_Home.Path() + "/link.zip" << sLogFolder;
    }

    void ExportToTheLogFolderOrANameWithoutFileIsRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, warning);
        // Made on every row; once the link exists, later calls fail and are ignored.
        QFile::link(Logs().GetLogFileName(), m_Home.Path() + "/link.zip");
        LogAndWaitForLine(QStringLiteral("before refusal"));
        const QStringList before = LogFileNames();
        const qint64 nSize = QFileInfo(Logs().GetLogFileName()).size();

        // A refusal must leave the log folder unchanged, create no export.zip there, and not
        // shrink the current file.
        QVERIFY(!Logs().ZipLogFiles(target));
        DrainMainThread();
        QVERIFY2(RowMessages().last().startsWith(warning), qPrintable(RowMessages().last()));
        QCOMPARE(LogFileNames(), before);
        QVERIFY(!QFileInfo::exists(LoggerStore::GetLogDirectory() + "/export.zip"));
        // ">=" because logging may still append to the file during the refusal.
        QVERIFY(QFileInfo(Logs().GetLogFileName()).size() >= nSize);
        LogAndWaitForLine(QStringLiteral("after refusal"));
    }

    void ExportWithoutLogFilesWritesNothing()
    {
        LogAndWaitForLine(QStringLiteral("before moving the logs away"));
        const QString sAway = m_Home.Path() + QStringLiteral("/away");
        QVERIFY(QDir().mkpath(sAway));
        const QStringList names = LogFileNames();
        for (const QString& sName : names)
        {
            // Every log file, the current one included, is moved out, so the log folder has
            // nothing to pack.
            QVERIFY(QFile::rename(LoggerStore::GetLogDirectory() + "/" + sName, sAway + "/" + sName));
        }
        const QString sTarget = m_sExportFolder + QStringLiteral("/nothing.zip");
        const bool bExported = Logs().ZipLogFiles(sTarget);
        // Files are put back before any assertion, so a failing QVERIFY cannot leave later slots
        // with an empty log folder.
        for (const QString& sName : names)
        {
            QVERIFY(QFile::rename(sAway + "/" + sName, LoggerStore::GetLogDirectory() + "/" + sName));
        }
        QVERIFY(!bExported);
        QVERIFY(!QFileInfo::exists(sTarget));
        LogAndWaitForLine(QStringLiteral("logs are back"));
        DrainMainThread();
        QVERIFY(HasRowContaining(QStringLiteral("Unable to save log file")));
    }

    void AFailedExportIsReportedAndLoggingGoesOn()
    {
        // The parent folder does not exist, so the archive cannot be created there.
        const QString sTarget = m_Home.Path() + QStringLiteral("/missing-folder/logs.zip");
        QVERIFY(!Logs().ZipLogFiles(sTarget));
        DrainMainThread();
        QVERIFY(RowMessages().last().contains(QStringLiteral("Unable to save log file")));
        QVERIFY(!QFileInfo::exists(sTarget));
        LogAndWaitForLine(QStringLiteral("after a failed export"));
    }

    // Regression: on a full disk the log file stayed as it was, nothing was told, and the lines of
    // that time were lost. Now the views are told once, with the folder and the reason, the store
    // goes on, and the lines reach the file, in order, once it takes them again.
    void AFullDiskIsToldOnceAndTheHeldLinesAreWrittenWhenSpaceReturns()
    {
        LogAndWaitForLine(QStringLiteral("before the disk fills"));
        QSignalSpy failed(&Logs(), &LoggerStore::logWriteFailed);
        const QString sFile = Logs().GetLogFileName();
        const qint64 nFullSize = QFileInfo(sFile).size();
        {
            // The limit is set at the file's current size, so the next line written fails,
            // reported below as EFBIG.
            const VRN::Test::FileSizeLimit fullDisk(nFullSize);
            QVERIFY(fullDisk.IsSet());
            qInfo("held 0");
            QVERIFY(failed.wait());
            for (int i = 1; i < 20; ++i)
            {
                qInfo("held %d", i);
            }
            // The views go on showing what is logged.
            QTRY_VERIFY(HasRowContaining(QStringLiteral("held 19")));
            // Nothing reaches the file while the limit holds, yet the model still gets every row.
            QCOMPARE(QFileInfo(sFile).size(), nFullSize);
        }
        // The limit ends with the block above, and this line must reach the file after the held
        // ones.
        LogAndWaitForLine(QStringLiteral("space is back"));
        DrainMainThread();
        // One signal for 20 failed lines, carrying the log folder and the system's EFBIG text.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first(), QVariantList({LoggerStore::GetLogDirectory(), qt_error_string(EFBIG)}));

        // Searches only bytes after the old end. Each indexOf starts at the previous match, which
        // enforces order: if "held 3" is found at offset 400, "held 4" is searched from 400 on.
        const QByteArray written = ReadFile(sFile).mid(nFullSize);
        qsizetype nAt = 0;
        for (int i = 0; i < 20; ++i)
        {
            nAt = written.indexOf(QStringLiteral("{msg: held %1}\n").arg(i).toUtf8(), nAt);
            QVERIFY2(nAt >= 0, qPrintable(QStringLiteral("held %1").arg(i)));
        }
        QVERIFY(written.indexOf("{msg: space is back}") > nAt);
        // The store also writes a notice naming the file that could not be written.
        QVERIFY(written.contains("Cannot write the log file " + sFile.toUtf8()));
    }

    // Regression: the store ends after the application object, when no thread delivers events
    // any more, so the lines logged last never reached the file. What a full disk held is
    // written at the end too, once the disk has room.
    void TheLinesLoggedLastReachTheFileAtTheEnd_data()
    {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QStringList>("held");
        // Expected probe output. %1 is replaced by the probe's log folder in the test function.
        const QString sTold = QStringLiteral("told: %1 - ") + qt_error_string(EFBIG);
        // An empty disk argument is a normal run with no output lines and no held lines.
        QTest::newRow("a working disk") << QString() << QStringList() << QStringList();
        QTest::newRow("a disk full until the end")
            << QStringLiteral("full-disk") << QStringList({sTold}) << QStringList({"held while full"});
    }

    void TheLinesLoggedLastReachTheFileAtTheEnd()
    {
        QFETCH(QString, disk);
        QFETCH(QStringList, told);
        QFETCH(QStringList, held);
        const VRN::Test::TemporaryHome home;
        const StoreProbe::Result_t probe = StoreProbe::Run(home, {"log-until-the-end", disk});
        QCOMPARE(probe.nExitCode, 0);
        // The log folder lies under the probe home's generic data path.
        const QString sLogs = home.GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility/Logs");
        QCOMPARE(probe.sOutput.split('\n', Qt::SkipEmptyParts), told.replaceInStrings("%1", sLogs));
        const QStringList files = QDir(sLogs).entryList({"*.log"}, QDir::Files);
        // The probe's home is fresh, so its run leaves exactly one log file.
        QCOMPARE(files.size(), 1);
        const QByteArray log = ReadFile(sLogs + "/" + files.first());
        for (const QString& sLine : held + QStringList({"last 0", "last 999"}))
        {
            QVERIFY2(log.contains(("{msg: " + sLine + "}\n").toUtf8()), qPrintable(sLine));
        }
        // All 1000 "last" lines are present, so none logged at the end are lost.
        QCOMPARE(log.count("{msg: last "), 1000);
    }

    void ALogFileThatCannotBeOpenedLeavesTheStoreRunning()
    {
        // Another home, whose log folder cannot be created: a file holds its name.
        const VRN::Test::TemporaryHome home;
        const QString sDataFolder = home.GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility");
        QVERIFY(QDir().mkpath(sDataFolder));
        // A regular file named Logs keeps the log folder from being created.
        WriteFile(sDataFolder + QStringLiteral("/Logs"), "not a folder");

        const StoreProbe::Result_t probe = StoreProbe::Run(home, {"export-logs", home.Path() + "/logs.zip"});
        // The probe exits with 1 but still reports both the open failure and the failed export,
        // and it writes no archive.
        QCOMPARE(probe.nExitCode, 1);
        QVERIFY2(probe.sErrors.contains(QStringLiteral("Failed to open log file:  \"") + sDataFolder),
                 qPrintable(probe.sErrors));
        QVERIFY2(probe.sErrors.contains(QStringLiteral("\"Unable to save log file\"")), qPrintable(probe.sErrors));
        QVERIFY(!QFileInfo::exists(home.Path() + "/logs.zip"));
    }

    void AFullDiskKeepsAnEarlierExport()
    {
        const QString sTarget = m_sExportFolder + QStringLiteral("/previous.zip");
        WriteFile(sTarget, "previous export");
        // The third argument runs the probe with the fault this slot checks; exit code 1 means the
        // export failed.
        const StoreProbe::Result_t probe = StoreProbe::Run(m_Home, {"export-logs", sTarget}, 1);
        QCOMPARE(probe.nExitCode, 1);
        QVERIFY2(probe.sErrors.contains(QStringLiteral("Unable to save log file")), qPrintable(probe.sErrors));
        // The earlier export is kept byte for byte.
        QCOMPARE(ReadFile(sTarget), QByteArray("previous export"));
        // No "previous.zip." sibling remains, so a temporary file used during the export is
        // removed on failure.
        QVERIFY(!QDir(m_sExportFolder).entryList(QDir::Files | QDir::Hidden).join(' ').contains("previous.zip."));

        // The same export without the fault.
        QCOMPARE(StoreProbe::Run(m_Home, {"export-logs", sTarget}).nExitCode, 0);
        QCOMPARE(Run("unzip", {"-tq", sTarget}).nExitCode, 0);
    }
};

// Runs with a QCoreApplication, so the store needs no GUI objects.
QTEST_GUILESS_MAIN(LoggerStoreTest)
#include "tst_logger_store.moc"
