#include "core/LogFileWriter.h"

#include <QTextStream>

#include <atomic>

namespace VRN
{

namespace
{

const QString s_sTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss:z");
std::atomic<bool> fLoggedWarning{false};

} // namespace

LogFileWriter::LogFileWriter(QObject* pParent) : QObject(pParent)
{
}

LogFileWriter::~LogFileWriter()
{
    CloseLogFile();
}

bool LogFileWriter::OpenLogFile(const QString& sPath)
{
    CloseLogFile();
    m_File.setFileName(sPath);
    return m_File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void LogFileWriter::CloseLogFile()
{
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
    if (!m_File.isOpen())
    {
        // Warned once per process: the warning itself comes back here as a record.
        if (!fLoggedWarning.exchange(true))
        {
            qWarning("Failed to write log message to disk. Log file not open");
        }
        return;
    }
    QTextStream stream(&m_File);
    stream << FormatLine(data);
    stream.flush();
    m_File.flush();
}

} // namespace VRN
