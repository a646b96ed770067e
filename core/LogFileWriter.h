#pragma once

#include "core/LogData.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <deque>

namespace VRN
{

// Writes log records as text lines. Lives on the log store's writer thread; every call is
// made on that thread, so the file needs no lock.
//
// A line the file does not take (a full disk, a folder that cannot be written) is held in memory
// and written, in order and before any later line, as soon as the file takes lines again: at the
// next record, or at a retry every few seconds while the program runs. The held text is bounded;
// lines beyond the bound are dropped and counted, and one line in their place says how many.
class LogFileWriter : public QObject
{
    Q_OBJECT

public:
    // About fifteen thousand lines of text, in case the disk stays full for hours.
    static constexpr qint64 s_nDefaultHeldBytesLimit = 4 * 1024 * 1024;
    static constexpr int s_nRetryIntervalMs = 5000;

    explicit LogFileWriter(QObject* pParent = nullptr, qint64 nHeldBytesLimit = s_nDefaultHeldBytesLimit);
    ~LogFileWriter() override;

    // A file that cannot be opened is opened again, its folder created, when lines are held.
    bool OpenLogFile(const QString& sPath);
    // Tries once more to write the held lines; those it cannot write stay held for a reopening.
    void CloseLogFile();

    Q_INVOKABLE void WriteLogData(const VRN::LogData& data);

    static QString FormatLine(const LogData& data);

Q_SIGNALS:
    // The file does not take the log's lines, for the reason. Told once, until every line held
    // since is written.
    void WriteFailed(const QString& sFileName, const QString& sReason);

private:
    // True when the file is open, or was opened again now.
    bool EnsureOpen();
    // True when every held line is written now.
    bool WriteHeldLines();
    bool WriteFirstHeldLine();
    void Hold(QByteArray line);
    // The line that stands for the lines dropped so far, if any were.
    void HoldDropNote();
    void OnWriteFailed(const QString& sReason);
    void OnWritten();

    QFile m_File;
    QTimer m_RetryTimer;
    const qint64 m_nHeldBytesLimit;
    std::deque<QByteArray> m_HeldLines;
    qint64 m_nHeldBytes = 0;
    quint64 m_nDroppedLines = 0;
    // The file could not be opened: records are held and the open is tried again.
    bool m_fReopenWanted = false;
    bool m_fFailing = false;
};

} // namespace VRN
