/*
 * Declares the log record type and registers it with Q_DECLARE_METATYPE, so Qt can carry it to
 * Q_INVOKABLE methods such as LogFileWriter::WriteLogData across threads.
 */
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>
#include <QtGlobal>

namespace VRN
{

class LogDataPrivate;

// One log record; copies share one reference-counted block.
class LogData
{
public:
    LogData();
    LogData(const QtMsgType& type, const QMessageLogContext& context, const QString& sMessage);
    LogData(const LogData& other);
    LogData& operator=(const LogData& other);
    ~LogData();

    QtMsgType GetType() const;
    QDateTime GetTimestamp() const;
    QString GetThread() const;
    QString GetCategory() const;
    QString GetFile() const;
    QString GetFunction() const;
    int32_t GetLine() const;
    QString GetMessage() const;

private:
    // Every getter is const, so this pointer never detaches and copies keep sharing the block.
    QSharedDataPointer<LogDataPrivate> d;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::LogData)
