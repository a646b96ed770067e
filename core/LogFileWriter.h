#pragma once

#include "core/LogData.h"

#include <QFile>
#include <QObject>

namespace VRN
{

// Writes log records as text lines. Lives on the log store's writer thread; every call is
// made on that thread, so the file needs no lock.
class LogFileWriter : public QObject
{
    Q_OBJECT

public:
    explicit LogFileWriter(QObject* pParent = nullptr);
    ~LogFileWriter() override;

    bool OpenLogFile(const QString& sPath);
    void CloseLogFile();

    Q_INVOKABLE void WriteLogData(const VRN::LogData& data);

    static QString FormatLine(const LogData& data);

private:
    QFile m_File;
};

} // namespace VRN
