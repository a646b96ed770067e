/*
 * Captures one log record at the moment it is made: the time, the message type, the calling thread
 * and Qt's message context are copied into a private block. The getters only read that block, so
 * it never changes after construction.
 */
#include "core/LogData.h"

#include <QThread>

namespace VRN
{

class LogDataPrivate : public QSharedData
{
public:
    QDateTime timestamp;
    QtMsgType type = QtDebugMsg;
    QString sThread;
    QString sCategory;
    QString sFile;
    QString sFunction;
    int32_t nLine = 0;
    QString sMessage;
};

LogData::LogData() : d(new LogDataPrivate)
{
}

LogData::LogData(const QtMsgType& type, const QMessageLogContext& context, const QString& sMessage)
    : d(new LogDataPrivate)
{
    d->timestamp = QDateTime::currentDateTime();
    d->type = type;
    // The thread is written as the hex address of its QThread object, e.g. "0x55d4c0a1b2c0", which
    // tells live threads apart but is not the system thread id.
    d->sThread = QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    // Null context pointers, such as the file and function that LogFileWriter's drop note passes,
    // give null strings, and the line is then 0.
    d->sCategory = QString::fromUtf8(context.category);
    d->sFile = QString::fromUtf8(context.file);
    d->sFunction = QString::fromUtf8(context.function);
    d->nLine = context.line;
    d->sMessage = sMessage;
}

LogData::LogData(const LogData& other) = default;
LogData& LogData::operator=(const LogData& other) = default;
LogData::~LogData() = default;

QtMsgType LogData::GetType() const
{
    return d->type;
}

QDateTime LogData::GetTimestamp() const
{
    return d->timestamp;
}

QString LogData::GetThread() const
{
    return d->sThread;
}

QString LogData::GetCategory() const
{
    return d->sCategory;
}

QString LogData::GetFile() const
{
    return d->sFile;
}

QString LogData::GetFunction() const
{
    return d->sFunction;
}

int32_t LogData::GetLine() const
{
    return d->nLine;
}

QString LogData::GetMessage() const
{
    return d->sMessage;
}

} // namespace VRN
