#pragma once

#include "core/ILogHandler.h"
#include "core/LogFileWriter.h"
#include "stores/QSListModel.h"
#include "stores/Store.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <deque>

namespace VRN
{

// The store that owns the application's log ("loggerStore" in QML). As the logging core's
// handler it receives every record of the process: a writer thread appends each one as a line to
// this run's log file, and the most recent records become rows of logModel. Log files older than
// 30 days are deleted at start; "ExportLogs" packs every log file into one ZIP archive.
class LoggerStore : public Store, public ILogHandler
{
    Q_OBJECT
    Q_PROPERTY(uint uiMessageLimit READ GetUiMessageLimit WRITE SetUiMessageLimit NOTIFY uiMessageLimitChanged)
    Q_PROPERTY(QSListModel* logModel READ GetUiMessageModel NOTIFY logModelChanged)

public:
    static LoggerStore& GetInstance();
    ~LoggerStore() override;

    QString GetId() const override;
    int GetVersion() const override;

    // Any thread: only queues the record for the writer thread and for logModel, waking each
    // of them once for the records that gather until it runs.
    void LogHandler(const LogData& data) override;

    Q_INVOKABLE void LogToUi(const VRN::LogData& data);
    Q_INVOKABLE void EnforceUiMessageLimit();

    uint GetUiMessageLimit() const;
    void SetUiMessageLimit(uint nLimit);
    QSListModel* GetUiMessageModel() const;

    // Writes every log file of the log folder into one ZIP archive at that path, and tells the
    // views where it went or why it did not.
    bool ZipLogFiles(const QString& sFileName);
    void RemoveOutOfDateFiles();
    static QString GetLogDirectory();
    static QString GetNewLogFilename();
    // This run's log file.
    QString GetLogFileName() const;

Q_SIGNALS:
    void uiMessageLimitChanged(uint nNewLimit);
    void logModelChanged();
    // An export has ended: the archive is at fileName, or it was not saved for the reason.
    void logsExported(const QString& fileName);
    void logsExportFailed(const QString& fileName, const QString& reason);
    // This run's log file in that folder takes no more lines, for the reason. Told once, until the
    // lines held in memory meanwhile are written.
    void logWriteFailed(const QString& folder, const QString& reason);

private Q_SLOTS:
    void OnDispatched(const QString& type, const QJSValue& message = QJSValue()) override;

protected:
    void CreateStoreAttributes() override;

private:
    LoggerStore();

    bool IsInLogDirectory(const QString& sFileName) const;
    // Empty on success; otherwise why the archive was not saved.
    QString ExportLogFiles(const QString& sFileName);
    QString PackLogFiles(const QString& sFileName, const QStringList& files);
    // Writer thread: writes every record handed over so far.
    void WritePendingLines();
    // Main thread: shows every record handed over so far.
    void ShowPendingRows();

    QThread m_WriterThread;
    LogFileWriter m_LogWriter;
    std::atomic<uint32_t> m_nUiMessageLimit;
    QSListModel* m_pLogModel;
    QString m_sLogFileName;

    // Records on their way to the writer thread and to logModel. Only the last uiMessageLimit
    // of them can become rows, so no more wait for the main thread.
    QMutex m_PendingMutex;
    std::deque<LogData> m_PendingLines;
    std::deque<LogData> m_PendingRows;
    bool m_bLinesWakeUpPosted = false;
    bool m_bRowsWakeUpPosted = false;
};

} // namespace VRN
