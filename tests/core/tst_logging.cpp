/*
 * Tests the logging path in two stages: the hub passes Qt messages to a registered handler while
 * it is initialised, and the file writer turns each record into one line of text. The writer also
 * holds lines the file refuses and writes them once the file takes lines again. RecordingHandler
 * collects records under a mutex so that records from other threads can be checked, and Messages
 * parses written lines back into their message texts. The tests in this process that initialise
 * the hub reset it before checking, so later tests start from an uninitialised hub. main picks, by
 * an environment variable, whether this executable runs the tests or acts as a child that raises a
 * fatal message.
 */
#include "core/LogFileWriter.h"
#include "core/LoggerHub.h"
#include "core/Utils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessageCapture.h"

#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace
{

// Handler registered with the hub; records may arrive from any thread, so the append and the copy
// taken by Records both hold the same mutex.
class RecordingHandler : public VRN::ILogHandler
{
public:
    void LogHandler(const VRN::LogData& data) override
    {
        QMutexLocker lock(&m_Mutex);
        m_Records.append(data);
    }

    // Returns a copy, so the caller can read it while other threads keep appending.
    QList<VRN::LogData> Records()
    {
        QMutexLocker lock(&m_Mutex);
        return m_Records;
    }

private:
    QMutex m_Mutex;
    QList<VRN::LogData> m_Records;
};

// Reads the file as UTF-8 and splits it on newlines; the trailing newline and any blank line give
// no entry. A file that cannot be opened gives an empty list, which makes the comparisons that
// follow fail.
QStringList ReadLines(const QString& sPath)
{
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

VRN::LogData Record(const QString& sText)
{
    const QMessageLogContext context(nullptr, 0, nullptr, "default");
    return VRN::LogData(QtInfoMsg, context, sText);
}

// The messages of the file's lines, in order; a line that is not whole is a failure.
QStringList Messages(const QString& sPath)
{
    // The millisecond field takes one to three digits because the "z" format drops trailing zeros,
    // so 250 ms is written as 25. The greedy capture takes everything between "{msg: " and the
    // final brace.
    const QRegularExpression line(R"(^\{time: \d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{1,3}\}, \{thread: 0x[0-9a-f]+\}, )"
                                  R"(\{file: \}, \{function: \}, \{line: 0\}, \{type: \d\}, \{category: default\}, )"
                                  R"(\{msg: (.*)\}$)");
    QStringList messages;
    for (const QString& sLine : ReadLines(sPath))
    {
        const QRegularExpressionMatch match = line.match(sLine);
        // A line that does not match is kept with a prefix rather than skipped, so the comparison
        // against the expected list fails and shows the line.
        messages << (match.hasMatch() ? match.captured(1) : QStringLiteral("not a whole line: ") + sLine);
    }
    return messages;
}

QStringList Numbered(const QString& sText, int nFirst, int nLast)
{
    QStringList texts;
    for (int i = nFirst; i <= nLast; ++i)
    {
        texts << sText.arg(i);
    }
    return texts;
}

} // namespace

namespace
{

// Set by FatalMessageIsWrittenBeforeTheAbort when it starts this executable again; main checks it
// before building the application.
const char* const s_szFatalChildVariable = "VRN_LOGGING_FATAL_CHILD";

// Runs in a child process: a fatal message after the hub took over must still reach stderr.
[[noreturn]] void RunFatalChild()
{
    // Static, so the handler given to the hub stays valid while qFatal is handled and the process
    // aborts.
    static RecordingHandler handler;
    VRN::LoggerHub::Initialize(&handler);
    qFatal("fatal reason %d", 42);
}

} // namespace

class LoggingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void DefaultRecordIsEmpty()
    {
        const VRN::LogData record;
        QVERIFY(record.GetTimestamp().isNull());
        QCOMPARE(int(record.GetType()), 0);
        QVERIFY(record.GetMessage().isEmpty());
        QCOMPARE(record.GetLine(), 0);
    }

    void HubRoutesMessagesOnlyWhileInitialised()
    {
        RecordingHandler handler;
        // Logged before Initialize, so it must not reach the handler; the count of three records
        // below depends on that.
        VRN::Utils::LogInfo({QStringLiteral("before")});
        {
            VRN::Test::MessageCapture capture;
            // A null handler is refused with exactly one warning.
            VRN::LoggerHub::Initialize(nullptr);
            QCOMPARE(capture.Count(QStringLiteral("Received an invalid application log handler.")), 1);
        }
        VRN::LoggerHub::Initialize(&handler);
        // First record: the parts are joined with " - " and tagged "[WRN] ", and the stored
        // message carries quotes around it, as checked below.
        VRN::Utils::LogWarning({QStringLiteral("A"), QStringLiteral("B")});
        // Second record: plain qDebug output is routed too, and it comes from the main thread like
        // the warning.
        qDebug("plain");

        QString sMainThread;
        QString sOtherThread;
        // Third record, from another thread; its thread text must differ from that of the first
        // two.
        QThread* pThread = QThread::create([] { VRN::Utils::LogInfo({QStringLiteral("from thread")}); });
        pThread->start();
        // A bounded wait makes a hung thread fail the test instead of blocking it.
        QVERIFY(pThread->wait(5000));
        delete pThread;

        // After Reset, "after reset" must not be recorded, and later tests start with no handler.
        VRN::LoggerHub::Reset();
        VRN::Utils::LogInfo({QStringLiteral("after reset")});

        const QList<VRN::LogData> records = handler.Records();
        QCOMPARE(records.size(), 3);
        const VRN::LogData& warning = records[0];
        QCOMPARE(warning.GetType(), QtWarningMsg);
        QCOMPARE(warning.GetCategory(), QStringLiteral("default"));
        QCOMPARE(warning.GetMessage(), QStringLiteral("\"[WRN] A - B\""));
        QVERIFY(warning.GetFile().isEmpty());
        QCOMPARE(warning.GetLine(), 0);
        QVERIFY(!warning.GetTimestamp().isNull());

        const QRegularExpression threadText("^0x[0-9a-f]+$");
        QVERIFY(threadText.match(records[0].GetThread()).hasMatch());
        QVERIFY(threadText.match(records[2].GetThread()).hasMatch());
        // Records 0 and 1 were logged on the main thread and record 2 on the worker, so the thread
        // text tells the threads apart.
        QCOMPARE(records[0].GetThread(), records[1].GetThread());
        QVERIFY(records[0].GetThread() != records[2].GetThread());
    }

    void WriterWritesOneFlushedLinePerRecord()
    {
        QTemporaryDir dir;
        const QString sPath = dir.filePath("KXLogFile_test.log");
        RecordingHandler handler;
        // A real record from the hub is used, so the expected line holds the timestamp and thread
        // text that the hub produced.
        VRN::LoggerHub::Initialize(&handler);
        VRN::Utils::LogWarning({QStringLiteral("A"), QStringLiteral("B")});
        VRN::LoggerHub::Reset();
        const VRN::LogData record = handler.Records().value(0);

        VRN::LogFileWriter writer;
        QVERIFY(writer.OpenLogFile(sPath));
        writer.WriteLogData(record);
        // Read without closing the writer: the line must already be on disk.
        const QStringList lines = ReadLines(sPath);
        QCOMPARE(lines.size(), 1);
        const QString sExpected = QStringLiteral("{time: %1}, {thread: %2}, {file: }, {function: }, {line: 0}, "
                                                 "{type: 1}, {category: default}, {msg: \"[WRN] A - B\"}")
                                      .arg(record.GetTimestamp().toString("yyyy/MM/dd hh:mm:ss:z"),
                                           record.GetThread());
        QCOMPARE(lines[0], sExpected);
        // Checks that the time field matches the pattern that Messages relies on.
        QVERIFY(QRegularExpression("^\\{time: \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{1,3}\\}, ")
                    .match(lines[0])
                    .hasMatch());

        // Reopening appends to the same file.
        writer.CloseLogFile();
        QVERIFY(writer.OpenLogFile(sPath));
        writer.WriteLogData(record);
        QCOMPARE(ReadLines(sPath).size(), 2);
    }

    void MillisecondsLoseTrailingZeros()
    {
        // The "z" format prints 250 ms as "25", so a written line can have one to three
        // millisecond digits.
        const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
        QCOMPARE(time.toString("yyyy/MM/dd hh:mm:ss:z"), QStringLiteral("2024/03/05 14:07:09:25"));
    }

    void ClosedWriterWarnsOnceForTheProcess()
    {
        VRN::Test::MessageCapture capture;
        VRN::LogFileWriter first;
        VRN::LogFileWriter second;
        // Neither writer was opened. Three writes across two instances give a single warning, so
        // the once-only state is shared by all writers.
        first.WriteLogData(VRN::LogData());
        first.WriteLogData(VRN::LogData());
        second.WriteLogData(VRN::LogData());
        QCOMPARE(capture.Count(QStringLiteral("Failed to write log message to disk. Log file not open")), 1);
    }

    // A full disk stands as a file-size limit at or just past the file's end: the writer holds
    // what the file refuses, a line taken in part included, and writes it once the file takes
    // lines again, before the lines that come later.
    void ALogFileThatTakesNoMoreLinesHoldsThemUntilItDoes_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("full at the file's end") << qint64(0);
        QTest::newRow("room for part of a line") << qint64(40);
    }

    void ALogFileThatTakesNoMoreLinesHoldsThemUntilItDoes()
    {
        QFETCH(qint64, room);
        QTemporaryDir dir;
        const QString sPath = dir.filePath("held.log");
        VRN::LogFileWriter writer;
        QSignalSpy failed(&writer, &VRN::LogFileWriter::WriteFailed);
        VRN::Test::MessageCapture capture;
        QVERIFY(writer.OpenLogFile(sPath));
        writer.WriteLogData(Record("line 0"));
        const qint64 nFullSize = QFileInfo(sPath).size() + room;
        {
            const VRN::Test::FileSizeLimit fullDisk(nFullSize);
            QVERIFY(fullDisk.IsSet());
            for (int i = 1; i <= 3; ++i)
            {
                writer.WriteLogData(Record(QStringLiteral("line %1").arg(i)));
            }
        }
        // Nothing past the cap reached the file. The three refused lines raised one WriteFailed,
        // carrying the path and the text for EFBIG, and one warning.
        QCOMPARE(QFileInfo(sPath).size(), nFullSize);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first(), QVariantList({sPath, qt_error_string(EFBIG)}));
        QCOMPARE(capture.CountContaining(QStringLiteral("Cannot write the log file")), 1);

        // The first record after the cap is lifted writes the held lines first, completing a
        // partly written one. Every line then parses whole, in order from 0 to 4.
        writer.WriteLogData(Record("line 4"));
        QCOMPARE(Messages(sPath), Numbered(QStringLiteral("line %1"), 0, 4));
        QCOMPARE(capture.CountContaining(QStringLiteral("is written again")), 1);

        // The next time the file refuses lines is told again.
        {
            const VRN::Test::FileSizeLimit fullDisk(QFileInfo(sPath).size());
            writer.WriteLogData(Record("line 5"));
        }
        QCOMPARE(failed.count(), 2);
    }

    // Lines held at the end of a quiet spell are written by the writer's retry, or when the file
    // is closed at the end of the program.
    void HeldLinesAreWrittenWithoutAnotherRecord_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("by the retry") << false;
        QTest::newRow("when the file is closed") << true;
    }

    void HeldLinesAreWrittenWithoutAnotherRecord()
    {
        QFETCH(bool, closing);
        QTemporaryDir dir;
        const QString sPath = dir.filePath("quiet.log");
        VRN::LogFileWriter writer;
        QVERIFY(writer.OpenLogFile(sPath));
        writer.WriteLogData(Record("line 0"));
        {
            const VRN::Test::FileSizeLimit fullDisk(QFileInfo(sPath).size());
            writer.WriteLogData(Record("line 1"));
            writer.WriteLogData(Record("line 2"));
        }
        QCOMPARE(Messages(sPath), QStringList({"line 0"}));
        // In the closing case CloseLogFile writes the held lines; otherwise only the writer's
        // retry can. The comparison polls for up to four retry intervals.
        if (closing)
        {
            writer.CloseLogFile();
        }
        QTRY_COMPARE_WITH_TIMEOUT(Messages(sPath), Numbered(QStringLiteral("line %1"), 0, 2),
                                  4 * VRN::LogFileWriter::s_nRetryIntervalMs);
    }

    // What is held is bounded: lines past the bound are dropped, and one line where they were
    // says how many.
    void LinesPastTheHeldBoundAreDroppedAndCounted()
    {
        constexpr qint64 nBound = 1000;
        constexpr int nRecords = 30;
        QTemporaryDir dir;
        const QString sPath = dir.filePath("bounded.log");
        // No parent, and at most 1000 bytes held.
        VRN::LogFileWriter writer(nullptr, nBound);
        QVERIFY(writer.OpenLogFile(sPath));
        writer.WriteLogData(Record("line 0"));
        {
            const VRN::Test::FileSizeLimit fullDisk(QFileInfo(sPath).size());
            for (int i = 1; i <= nRecords; ++i)
            {
                // Each line carries 100 padding characters, so only a few fit under the bound and
                // most of the 30 are dropped.
                writer.WriteLogData(Record(QStringLiteral("line %1 ").arg(i) + QString(100, QLatin1Char('x'))));
            }
        }
        // Once the cap is lifted, this record writes the held lines, then the drop notice, then
        // "after".
        writer.WriteLogData(Record("after"));

        const QStringList messages = Messages(sPath);
        const qsizetype nHeld = messages.size() - 3;
        const QString sPadding(100, QLatin1Char('x'));
        QCOMPARE(messages.first(), QStringLiteral("line 0"));
        QCOMPARE(messages.mid(1, nHeld), Numbered(QStringLiteral("line %1 ") + sPadding, 1, int(nHeld)));
        // As many lines as the bound holds: the next one would have passed it.
        const QStringList lines = ReadLines(sPath);
        qint64 nHeldBytes = 0;
        for (qsizetype i = 1; i <= nHeld; ++i)
        {
            // Plus one for the newline that ReadLines removed, giving the bytes as written.
            nHeldBytes += lines[i].toUtf8().size() + 1;
        }
        const qint64 nLineBytes = lines[1].toUtf8().size() + 1;
        // The held bytes stay within the bound. The lower end allows two line lengths of slack,
        // because lines differ by a few bytes in their timestamp and number.
        QVERIFY2(nHeldBytes <= nBound && nHeldBytes > nBound - 2 * nLineBytes, qPrintable(QString::number(nHeldBytes)));
        // The notice counts the records that were not held: if 4 were held, it reads "26 log lines
        // were dropped ...". The 1000 is the bound passed to the constructor.
        QCOMPARE(messages.value(nHeld + 1), QStringLiteral("%1 log lines were dropped: the log file could not be written "
                                                           "and the lines held for it had reached 1000 bytes")
                                                .arg(nRecords - nHeld));
        QCOMPARE(messages.last(), QStringLiteral("after"));
    }

    // A log file that could not be opened (its folder could not be made) is opened once it can
    // be, with the lines held meanwhile.
    void ALogFileThatCouldNotBeOpenedIsOpenedOnceItCanBe()
    {
        QTemporaryDir dir;
        // A plain file stands where a folder is needed, so the folders of sPath cannot be made and
        // opening fails.
        const QString sBlocker = dir.filePath("blocked");
        QFile blocker(sBlocker);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString sPath = sBlocker + QStringLiteral("/Logs/reopened.log");
        VRN::LogFileWriter writer;
        QSignalSpy failed(&writer, &VRN::LogFileWriter::WriteFailed);
        QVERIFY(!writer.OpenLogFile(sPath));
        writer.WriteLogData(Record("line 1"));
        writer.WriteLogData(Record("line 2"));
        // Two held lines give one WriteFailed, carrying the path and a non-empty error text.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), sPath);
        QVERIFY(!failed.first().last().toString().isEmpty());

        QVERIFY(QFile::remove(sBlocker));
        writer.WriteLogData(Record("line 3"));
        QCOMPARE(Messages(sPath), Numbered(QStringLiteral("line %1"), 1, 3));
    }

    void WriterIsCallableByNameAcrossThreads()
    {
        QTemporaryDir dir;
        const QString sPath = dir.filePath("threaded.log");
        QThread thread;
        auto* pWriter = new VRN::LogFileWriter;
        // Opened on the main thread before the move. The writer then runs on the worker thread and
        // is deleted there by deleteLater once the thread finishes.
        QVERIFY(pWriter->OpenLogFile(sPath));
        pWriter->moveToThread(&thread);
        connect(&thread, &QThread::finished, pWriter, &QObject::deleteLater);
        thread.start();
        RecordingHandler handler;
        VRN::LoggerHub::Initialize(&handler);
        VRN::Utils::LogInfo({QStringLiteral("queued")});
        VRN::LoggerHub::Reset();
        // Called by name, so WriteLogData must be invokable through the meta-object system and
        // LogData must be a registered meta type. The blocking connection returns only after the
        // worker thread has written the line, so the file can be read after quit.
        QVERIFY(QMetaObject::invokeMethod(pWriter, "WriteLogData", Qt::BlockingQueuedConnection,
                                          Q_ARG(VRN::LogData, handler.Records().value(0))));
        thread.quit();
        QVERIFY(thread.wait(5000));
        const QStringList lines = ReadLines(sPath);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith("{msg: \"[INF] queued\"}"));
    }

    void FatalMessageIsWrittenBeforeTheAbort()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // main sees this variable and runs RunFatalChild instead of the tests.
        environment.insert(s_szFatalChildVariable, "1");
        // Keeps AddressSanitizer builds from taking over the abort, so the child ends as an
        // ordinary crash.
        environment.insert("ASAN_OPTIONS", "abort_on_error=0:handle_abort=0");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        // Either a crash or a non-zero exit code is accepted as the abort.
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(child.readAllStandardError().contains("fatal reason 42"), "fatal message lost");
    }
};

int main(int argc, char** argv)
{
    // Checked before QCoreApplication exists, so the child neither builds the application nor runs
    // any test.
    if (qEnvironmentVariableIsSet(s_szFatalChildVariable))
    {
        RunFatalChild();
    }
    QCoreApplication application(argc, argv);
    LoggingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logging.moc"
