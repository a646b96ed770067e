/*
 * Runs the process-wide log as a lazily built singleton. The constructor starts the writer thread,
 * deletes old log files and opens this run's file. LogHandler may be called from any thread: under
 * one mutex it queues each record for the file and for logModel, and it posts at most one wake-up
 * to each side. The writer thread then drains the lines into the file, and the main thread drains
 * the rows into the model, capped at uiMessageLimit. An export runs on the writer thread: it
 * writes the pending lines, closes the file, zips the folder and reopens the file.
 */
#include "stores/LoggerStore.h"

#include "core/LoggerHub.h"
#include "stores/AppActionTypes.h"
#include "stores/AppStore.h"
#include "stores/LogArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <utility>

namespace VRN
{

namespace
{

const QString s_szThisStoreId = QStringLiteral("loggerStore");
constexpr int s_nThisStoreVersion = 1;

const QString s_szLogFileNameBase = QStringLiteral("KXLogFile");
const QString s_szSavingLogsFileMsg = QStringLiteral("Saving log file");
const QString s_szInvalidLogsFileNameMsg = QStringLiteral("Invalid log file name requested");
const QString s_szCannotSaveLogsFileMsg = QStringLiteral("Unable to save log file");
const QString s_szNonLocalLogFileMsg = QStringLiteral("Unable to save a non-local log file");
const QString s_szLogFolderTargetMsg = QStringLiteral("Unable to save logs into the log folder");
const QString s_szNoLogFilesMsg = QStringLiteral("There is no log file to export");

const QString s_szLogFolderName = QStringLiteral("/Logs");
// Appended to the log folder, this gives ".../Logs/KXLogFile_<time>.log", with the time in
// s_szLogFileTimeFormat.
const QString s_szLogFileName = QStringLiteral("/%1_%2.log");
const QString s_szLogFileTimeFormat = QStringLiteral("yyyy-MM-dd_hh_mm_ss");
const QStringList s_LogFileFilter{QStringLiteral("*.log")};
const QString s_szFileUrlString = QStringLiteral("fileUrlString");
const QString s_szUndefinedFileName = QStringLiteral("undefined");

const QString s_szRowType = QStringLiteral("type");
const QString s_szRowTime = QStringLiteral("time");
const QString s_szRowCategory = QStringLiteral("category");
const QString s_szRowMsg = QStringLiteral("msg");

constexpr uint32_t s_nDefaultUiMessageLimit = 50;
constexpr int s_nLogRetentionDays = 30;

// The log files of the folder, newest first.
QFileInfoList LogFiles()
{
    // QDir::Time sorts by modification time, newest first, and RemoveOutOfDateFiles depends on
    // that order.
    return QDir(LoggerStore::GetLogDirectory()).entryInfoList(s_LogFileFilter, QDir::Files, QDir::Time);
}

// Where a path really lies: links resolved for what exists, the folder resolved for a new file.
QString ResolvedPath(const QString& sPath)
{
    // A target that does not exist yet still gets its folder resolved, so IsInLogDirectory can
    // compare it with the resolved log folder.
    const QFileInfo info(sPath);
    if (info.exists())
    {
        return info.canonicalFilePath();
    }
    const QFileInfo folder(info.absolutePath());
    const QString sFolder = folder.exists() ? folder.canonicalFilePath() : folder.absoluteFilePath();
    return sFolder + QLatin1Char('/') + info.fileName();
}

} // namespace

LoggerStore& LoggerStore::GetInstance()
{
    // Built on first use, with AppStore's instance as parent.
    static LoggerStore s_Singleton;
    return s_Singleton;
}

LoggerStore::LoggerStore()
    : Store(s_szThisStoreId, s_nThisStoreVersion, &AppStore::GetInstance()),
      m_nUiMessageLimit(s_nDefaultUiMessageLimit),
      m_pLogModel(new QSListModel(this))
{
    // LogData must be registered as a metatype before it can travel through queued calls.
    qRegisterMetaType<LogData>();
    connect(&m_LogWriter, &LogFileWriter::WriteFailed, this, [this](const QString& sFileName, const QString& sReason) {
        // Only the folder of the failing file is reported to the views.
        Q_EMIT logWriteFailed(QFileInfo(sFileName).absolutePath(), sReason);
    });
    // Moved before the thread starts, so queued calls aimed at m_LogWriter run on the writer
    // thread from then on.
    m_LogWriter.moveToThread(&m_WriterThread);
    m_WriterThread.start(QThread::InheritPriority);

    RemoveOutOfDateFiles();
    // Opened here, before the logging core can hand this store a record; from then on the file
    // is touched on the writer thread only.
    m_sLogFileName = GetNewLogFilename();
    if (!m_LogWriter.OpenLogFile(m_sLogFileName))
    {
        qCritical() << "Failed to open log file: " << m_sLogFileName;
    }
    Init();
}

LoggerStore::~LoggerStore()
{
    LoggerHub::Reset();
    // Every record already handed over reaches the file before it is closed, on the writer
    // thread as it ends. Not through a queued call: the store outlives the application object,
    // and without it no thread delivers events any more.
    connect(
        &m_WriterThread, &QThread::finished, &m_LogWriter,
        [this] {
            WritePendingLines();
            m_LogWriter.CloseLogFile();
        },
        Qt::DirectConnection);
    // finished is emitted on the writer thread as it ends, and the DirectConnection above runs the
    // final drain there; wait() holds the destructor until that is done.
    m_WriterThread.quit();
    m_WriterThread.wait();
}

QString LoggerStore::GetId() const
{
    return s_szThisStoreId;
}

int LoggerStore::GetVersion() const
{
    return s_nThisStoreVersion;
}

void LoggerStore::CreateStoreAttributes()
{
}

void LoggerStore::LogHandler(const LogData& data)
{
    // One short lock per record; a wake-up is posted only when none is on its way, so the
    // calling thread rarely pays for an event.
    bool bWakeWriter = false;
    bool bWakeMain = false;
    {
        QMutexLocker lock(&m_PendingMutex);
        m_PendingLines.push_back(data);
        m_PendingRows.push_back(data);
        // Lines are never dropped. For example, with a limit of 50 and 60 records before the main
        // thread runs, all 60 lines are written but only the last 50 become rows.
        while (m_PendingRows.size() > m_nUiMessageLimit.load())
        {
            m_PendingRows.pop_front();
        }
        // exchange returns the previous flag, so only the first record since the last drain posts
        // a wake-up.
        bWakeWriter = !std::exchange(m_bLinesWakeUpPosted, true);
        bWakeMain = !std::exchange(m_bRowsWakeUpPosted, true);
    }
    if (bWakeWriter)
    {
        QMetaObject::invokeMethod(
            &m_LogWriter, [this] { WritePendingLines(); }, Qt::QueuedConnection);
    }
    if (bWakeMain)
    {
        QMetaObject::invokeMethod(
            this, [this] { ShowPendingRows(); }, Qt::QueuedConnection);
    }
}

void LoggerStore::WritePendingLines()
{
    std::deque<LogData> lines;
    {
        QMutexLocker lock(&m_PendingMutex);
        // The queue is swapped out under the lock and written outside it, so file I/O never blocks
        // LogHandler. Clearing the flag in the same lock makes a later record post a new wake-up.
        lines.swap(m_PendingLines);
        m_bLinesWakeUpPosted = false;
    }
    for (const LogData& data : lines)
    {
        m_LogWriter.WriteLogData(data);
    }
}

void LoggerStore::ShowPendingRows()
{
    std::deque<LogData> rows;
    {
        QMutexLocker lock(&m_PendingMutex);
        // Like WritePendingLines: the rows are taken under the lock and shown outside it.
        rows.swap(m_PendingRows);
        m_bRowsWakeUpPosted = false;
    }
    for (const LogData& data : rows)
    {
        LogToUi(data);
    }
}

void LoggerStore::LogToUi(const LogData& data)
{
    // The type is stored as an int, so QML can read it.
    m_pLogModel->append(QVariantMap{{s_szRowType, static_cast<int>(data.GetType())},
                                    {s_szRowTime, data.GetTimestamp()},
                                    {s_szRowCategory, data.GetCategory()},
                                    {s_szRowMsg, data.GetMessage()}});
    EnforceUiMessageLimit();
}

void LoggerStore::EnforceUiMessageLimit()
{
    // Computed as signed, so a limit above the count gives a negative excess and nothing is
    // removed. With 55 rows and a limit of 50, rows 0 to 4 (the oldest) are removed.
    const qint64 nExcess = static_cast<qint64>(m_pLogModel->count()) - m_nUiMessageLimit;
    if (nExcess > 0)
    {
        m_pLogModel->remove(0, static_cast<int>(nExcess));
    }
}

uint LoggerStore::GetUiMessageLimit() const
{
    return m_nUiMessageLimit;
}

void LoggerStore::SetUiMessageLimit(uint nLimit)
{
    if (nLimit == m_nUiMessageLimit)
    {
        return;
    }
    m_nUiMessageLimit = nLimit;
    // Queued, so the model is trimmed on the store's own thread.
    QMetaObject::invokeMethod(this, &LoggerStore::EnforceUiMessageLimit, Qt::QueuedConnection);
    qInfo() << "Log message history limit changed to " << nLimit;
    Q_EMIT uiMessageLimitChanged(nLimit);
}

QSListModel* LoggerStore::GetUiMessageModel() const
{
    return m_pLogModel;
}

QString LoggerStore::GetLogDirectory()
{
    const QString sPath = AppStore::GetAppDataLocation() + s_szLogFolderName;
    // Created on every call, so callers can always write into the folder.
    QDir().mkpath(sPath);
    return sPath;
}

QString LoggerStore::GetNewLogFilename()
{
    return GetLogDirectory() +
           s_szLogFileName.arg(s_szLogFileNameBase, QDateTime::currentDateTime().toString(s_szLogFileTimeFormat));
}

QString LoggerStore::GetLogFileName() const
{
    return m_sLogFileName;
}

void LoggerStore::RemoveOutOfDateFiles()
{
    const QFileInfoList files = LogFiles();
    const QDateTime cutOff = QDateTime::currentDateTime().addDays(-s_nLogRetentionDays);
    // Newest first, so every file from the first out-of-date one onward is older than the cutoff.
    const auto firstOutOfDate = std::find_if(files.cbegin(), files.cend(),
                                             [&cutOff](const QFileInfo& file) { return file.lastModified() < cutOff; });
    // Oldest first; a file that cannot be deleted stays.
    for (auto it = files.cend(); it != firstOutOfDate;)
    {
        --it;
        QFile::remove(it->absoluteFilePath());
    }
}

void LoggerStore::OnDispatched(const QString& type, const QJSValue& message)
{
    Store::OnDispatched(type, message);
    // Only ExportLogs messages that carry a fileUrlString go on to the export.
    if (type != AppActionTypes::ExportLogs || !message.hasProperty(s_szFileUrlString))
    {
        return;
    }
    const QString sUrl = message.property(s_szFileUrlString).toString();
    // A URL that does not name a local file is refused and reported through logsExportFailed.
    const QUrl url(sUrl, QUrl::TolerantMode);
    if (!url.isLocalFile())
    {
        qWarning() << s_szNonLocalLogFileMsg;
        Q_EMIT logsExportFailed(sUrl, s_szNonLocalLogFileMsg);
        return;
    }
    ZipLogFiles(url.toLocalFile());
}

bool LoggerStore::ZipLogFiles(const QString& sFileName)
{
    const QString sFailure = ExportLogFiles(sFileName);
    if (!sFailure.isEmpty())
    {
        Q_EMIT logsExportFailed(sFileName, sFailure);
        return false;
    }
    Q_EMIT logsExported(sFileName);
    return true;
}

QString LoggerStore::ExportLogFiles(const QString& sFileName)
{
    // "undefined" is what a JavaScript undefined becomes when converted to a string.
    if (sFileName.isEmpty() || sFileName == s_szUndefinedFileName)
    {
        qWarning() << s_szInvalidLogsFileNameMsg;
        return s_szInvalidLogsFileNameMsg;
    }
    // The archive would be packed into itself, or over the file being packed.
    if (IsInLogDirectory(sFileName))
    {
        qWarning() << s_szLogFolderTargetMsg << ": " << sFileName;
        return s_szLogFolderTargetMsg;
    }
    qInfo() << s_szSavingLogsFileMsg << ": " << sFileName;
    QStringList files;
    // Every .log file of the folder, this run's file included, newest first.
    for (const QFileInfo& file : LogFiles())
    {
        files.append(file.absoluteFilePath());
    }
    // With no log files, the target is never touched.
    const QString sFailure = files.isEmpty() ? s_szNoLogFilesMsg : PackLogFiles(sFileName, files);
    if (!sFailure.isEmpty())
    {
        qWarning() << s_szCannotSaveLogsFileMsg;
    }
    return sFailure;
}

bool LoggerStore::IsInLogDirectory(const QString& sFileName) const
{
    // The '/' keeps a sibling folder such as "Logs2" from counting as inside "Logs".
    return ResolvedPath(sFileName).startsWith(ResolvedPath(GetLogDirectory()) + QLatin1Char('/'));
}

QString LoggerStore::PackLogFiles(const QString& sFileName, const QStringList& files)
{
    // On the writer thread, once every record handed over is written (the export's own message
    // among them); records logged meanwhile wait until the file is open again.
    QString sFailure = LogArchive::s_sArchiveNotWrittenMsg;
    // BlockingQueuedConnection keeps this thread waiting until the lambda has run, so capturing
    // sFailure by reference is valid. If the call cannot be made, the generic message is returned.
    const bool bRan = QMetaObject::invokeMethod(
        &m_LogWriter,
        [&] {
            WritePendingLines();
            // Closed before zipping, so the archive holds this run's file with every line written
            // so far.
            m_LogWriter.CloseLogFile();
            sFailure = LogArchive::Write(sFileName, files);
            if (!m_LogWriter.OpenLogFile(m_sLogFileName))
            {
                qCritical() << "Failed to reopen log file: " << m_sLogFileName;
            }
        },
        Qt::BlockingQueuedConnection);
    return bRan ? sFailure : LogArchive::s_sArchiveNotWrittenMsg;
}

} // namespace VRN
