#include "core/LogFileWriter.h"
#include "core/LoggerHub.h"
#include "core/Utils.h"
#include "tests/support/MessageCapture.h"

#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace
{

class RecordingHandler : public VRN::ILogHandler
{
public:
    void LogHandler(const VRN::LogData& data) override
    {
        QMutexLocker lock(&m_Mutex);
        m_Records.append(data);
    }

    QList<VRN::LogData> Records()
    {
        QMutexLocker lock(&m_Mutex);
        return m_Records;
    }

private:
    QMutex m_Mutex;
    QList<VRN::LogData> m_Records;
};

QStringList ReadLines(const QString& sPath)
{
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

namespace
{

const char* const s_szFatalChildVariable = "VRN_LOGGING_FATAL_CHILD";

// Runs in a child process: a fatal message after the hub took over must still reach stderr.
[[noreturn]] void RunFatalChild()
{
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
        VRN::Utils::LogInfo({QStringLiteral("before")});
        {
            VRN::Test::MessageCapture capture;
            VRN::LoggerHub::Initialize(nullptr);
            QCOMPARE(capture.Count(QStringLiteral("Received an invalid application log handler.")), 1);
        }
        VRN::LoggerHub::Initialize(&handler);
        VRN::Utils::LogWarning({QStringLiteral("A"), QStringLiteral("B")});
        qDebug("plain");

        QString sMainThread;
        QString sOtherThread;
        QThread* pThread = QThread::create([] { VRN::Utils::LogInfo({QStringLiteral("from thread")}); });
        pThread->start();
        QVERIFY(pThread->wait(5000));
        delete pThread;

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
        QCOMPARE(records[0].GetThread(), records[1].GetThread());
        QVERIFY(records[0].GetThread() != records[2].GetThread());
    }

    void WriterWritesOneFlushedLinePerRecord()
    {
        QTemporaryDir dir;
        const QString sPath = dir.filePath("KXLogFile_test.log");
        RecordingHandler handler;
        VRN::LoggerHub::Initialize(&handler);
        VRN::Utils::LogWarning({QStringLiteral("A"), QStringLiteral("B")});
        VRN::LoggerHub::Reset();
        const VRN::LogData record = handler.Records().value(0);

        VRN::LogFileWriter writer;
        QVERIFY(writer.OpenLogFile(sPath));
        writer.WriteLogData(record);
        const QStringList lines = ReadLines(sPath);
        QCOMPARE(lines.size(), 1);
        const QString sExpected = QStringLiteral("{time: %1}, {thread: %2}, {file: }, {function: }, {line: 0}, "
                                                 "{type: 1}, {category: default}, {msg: \"[WRN] A - B\"}")
                                      .arg(record.GetTimestamp().toString("yyyy/MM/dd hh:mm:ss:z"),
                                           record.GetThread());
        QCOMPARE(lines[0], sExpected);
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
        const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
        QCOMPARE(time.toString("yyyy/MM/dd hh:mm:ss:z"), QStringLiteral("2024/03/05 14:07:09:25"));
    }

    void ClosedWriterWarnsOnceForTheProcess()
    {
        VRN::Test::MessageCapture capture;
        VRN::LogFileWriter first;
        VRN::LogFileWriter second;
        first.WriteLogData(VRN::LogData());
        first.WriteLogData(VRN::LogData());
        second.WriteLogData(VRN::LogData());
        QCOMPARE(capture.Count(QStringLiteral("Failed to write log message to disk. Log file not open")), 1);
    }

    void WriterIsCallableByNameAcrossThreads()
    {
        QTemporaryDir dir;
        const QString sPath = dir.filePath("threaded.log");
        QThread thread;
        auto* pWriter = new VRN::LogFileWriter;
        QVERIFY(pWriter->OpenLogFile(sPath));
        pWriter->moveToThread(&thread);
        connect(&thread, &QThread::finished, pWriter, &QObject::deleteLater);
        thread.start();
        RecordingHandler handler;
        VRN::LoggerHub::Initialize(&handler);
        VRN::Utils::LogInfo({QStringLiteral("queued")});
        VRN::LoggerHub::Reset();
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
        environment.insert(s_szFatalChildVariable, "1");
        environment.insert("ASAN_OPTIONS", "abort_on_error=0:handle_abort=0");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(30000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(child.readAllStandardError().contains("fatal reason 42"), "fatal message lost");
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(s_szFatalChildVariable))
    {
        RunFatalChild();
    }
    QCoreApplication application(argc, argv);
    LoggingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_logging.moc"
