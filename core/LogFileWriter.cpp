/*
 * Turns log records into text lines and writes them through a hold queue. WriteLogData formats a
 * record, Hold puts it behind any waiting lines, and WriteHeldLines drains the queue front first,
 * reopening the file when needed. A failure starts a repeating retry timer and is reported once.
 * m_nHeldBytes bounds the queue, and HoldDropNote puts one note in place of the lines dropped.
 */
#include "core/LogFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QtDebug>

#include <atomic>
#include <utility>

namespace VRN
{

namespace
{

const QString s_sTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss:z");
std::atomic<bool> fLoggedWarning{false};

// Unbuffered: a write the disk refuses is seen at once, with exactly the bytes that were not
// taken, instead of later in a flush of a buffer whose lines are then lost.
constexpr QIODevice::OpenMode s_LogFileMode =
    QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered;

QByteArray DropNote(quint64 nDroppedLines, qint64 nHeldBytesLimit)
{
    const QMessageLogContext context(nullptr, 0, nullptr, "default");
    const LogData note(QtWarningMsg, context,
                       QStringLiteral("%1 log lines were dropped: the log file could not be written and the lines "
                                      "held for it had reached %2 bytes")
                           .arg(nDroppedLines)
                           .arg(nHeldBytesLimit));
    return LogFileWriter::FormatLine(note).toUtf8();
}

} // namespace

// The timer is a child of the writer, so it moves with it to the writer thread; it repeats every
// five seconds and retries the held lines.
LogFileWriter::LogFileWriter(QObject* pParent, qint64 nHeldBytesLimit)
    : QObject(pParent), m_RetryTimer(this), m_nHeldBytesLimit(nHeldBytesLimit)
{
    m_RetryTimer.setInterval(s_nRetryIntervalMs);
    connect(&m_RetryTimer, &QTimer::timeout, this, [this] { WriteHeldLines(); });
}

LogFileWriter::~LogFileWriter()
{
    CloseLogFile();
}

bool LogFileWriter::OpenLogFile(const QString& sPath)
{
    CloseLogFile();
    m_File.setFileName(sPath);
    const bool fOpened = m_File.open(s_LogFileMode);
    m_fReopenWanted = !fOpened;
    if (!m_HeldLines.empty())
    {
        // With lines held this writes them now; if the open failed, EnsureOpen retries it at once
        // with the folder created. Without held lines the retry waits for the next record.
        WriteHeldLines();
    }
    return fOpened;
}

void LogFileWriter::CloseLogFile()
{
    if (m_File.isOpen())
    {
        WriteHeldLines();
    }
    // After this, no reopen is pending, so later records are dropped until OpenLogFile, while held
    // lines wait for it.
    m_RetryTimer.stop();
    m_fReopenWanted = false;
    if (!m_File.isOpen())
    {
        return;
    }
    m_File.flush();
    m_File.close();
}

QString LogFileWriter::FormatLine(const LogData& data)
{
    QString sLine;
    QTextStream stream(&sLine);
    // The type is Qt's enum number: 0 debug, 1 warning, 2 critical, 4 info.
    stream << "{time: " << data.GetTimestamp().toString(s_sTimeFormat) << "}, "
           << "{thread: " << data.GetThread() << "}, "
           << "{file: " << data.GetFile() << "}, "
           << "{function: " << data.GetFunction() << "}, "
           << "{line: " << data.GetLine() << "}, "
           << "{type: " << static_cast<int>(data.GetType()) << "}, "
           << "{category: " << data.GetCategory() << "}, "
           << "{msg: " << data.GetMessage() << "}"
           << "\n";
    return sLine;
}

void LogFileWriter::WriteLogData(const LogData& data)
{
    // Closed with no reopen pending: the record is dropped, not held.
    if (!m_File.isOpen() && !m_fReopenWanted)
    {
        // Warned once per process: the warning itself comes back here as a record.
        if (!fLoggedWarning.exchange(true))
        {
            qWarning("Failed to write log message to disk. Log file not open");
        }
        return;
    }
    // Lines held earlier go first; while they cannot be written, this one waits behind them.
    const bool fEarlierWritten = WriteHeldLines();
    Hold(FormatLine(data).toUtf8());
    if (fEarlierWritten)
    {
        WriteHeldLines();
    }
}

bool LogFileWriter::EnsureOpen()
{
    if (m_File.isOpen())
    {
        return true;
    }
    if (!m_fReopenWanted)
    {
        return false;
    }
    QDir().mkpath(QFileInfo(m_File.fileName()).absolutePath());
    m_fReopenWanted = !m_File.open(s_LogFileMode);
    return !m_fReopenWanted;
}

bool LogFileWriter::WriteHeldLines()
{
    if (!EnsureOpen())
    {
        OnWriteFailed(m_File.errorString());
        return false;
    }
    while (!m_HeldLines.empty())
    {
        if (!WriteFirstHeldLine())
        {
            OnWriteFailed(m_File.errorString());
            return false;
        }
        // A note for the lines dropped meanwhile is appended once the queue empties, and the loop
        // writes it too.
        if (m_HeldLines.empty())
        {
            HoldDropNote();
        }
    }
    OnWritten();
    return true;
}

bool LogFileWriter::WriteFirstHeldLine()
{
    // A line the disk took in part keeps only its rest, so it is completed, not repeated.
    QByteArray& line = m_HeldLines.front();
    while (!line.isEmpty())
    {
        const qint64 nWritten = m_File.write(line);
        // -1 is an error and 0 is no progress; both leave the rest held. A 120-byte line the disk
        // takes 80 bytes of keeps its last 40.
        if (nWritten <= 0)
        {
            return false;
        }
        line.remove(0, nWritten);
        m_nHeldBytes -= nWritten;
    }
    m_HeldLines.pop_front();
    return true;
}

void LogFileWriter::Hold(QByteArray line)
{
    // One line always fits, however long, so a working file writes every line.
    if (!m_HeldLines.empty() && m_nHeldBytes + line.size() > m_nHeldBytesLimit)
    {
        ++m_nDroppedLines;
        return;
    }
    // A pending note goes in before the new line, where the gap was; notes are not held to the
    // limit.
    HoldDropNote();
    m_nHeldBytes += line.size();
    m_HeldLines.push_back(std::move(line));
}

void LogFileWriter::HoldDropNote()
{
    if (m_nDroppedLines == 0)
    {
        return;
    }
    QByteArray note = DropNote(std::exchange(m_nDroppedLines, 0), m_nHeldBytesLimit);
    m_nHeldBytes += note.size();
    m_HeldLines.push_back(std::move(note));
}

void LogFileWriter::OnWriteFailed(const QString& sReason)
{
    if (!m_RetryTimer.isActive())
    {
        m_RetryTimer.start();
    }
    // The flag is set before warning, so the warning and WriteFailed come once per failing spell.
    if (std::exchange(m_fFailing, true))
    {
        return;
    }
    qWarning().noquote() << "Cannot write the log file" << m_File.fileName() << "-" << sReason
                         << "- its lines are held until it can be written";
    Q_EMIT WriteFailed(m_File.fileName(), sReason);
}

void LogFileWriter::OnWritten()
{
    m_RetryTimer.stop();
    if (!std::exchange(m_fFailing, false))
    {
        return;
    }
    qInfo().noquote() << "The log file" << m_File.fileName() << "is written again, with the lines held for it";
}

} // namespace VRN
