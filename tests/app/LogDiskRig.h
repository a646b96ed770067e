#pragma once

#include "tests/support/FileSizeLimit.h"

#include <QObject>
#include <QString>

#include <memory>

namespace VRN::Test
{

// What the page tests do to the disk under the log store's file ("LogDiskRig" in the tests' QML):
// fill it, so that the log file takes no more lines, and free it again; and hand the store
// records as the logging core hands it every message of the program.
class LogDiskRig : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LogDiskRig() override;

    // No file of the process grows past the log file's size now, until freeDisk().
    Q_INVOKABLE bool fillDisk();
    Q_INVOKABLE void freeDisk();
    Q_INVOKABLE void log(const QString& sText);
    // Whether a line of the log file carries exactly this message.
    Q_INVOKABLE bool logFileHolds(const QString& sText) const;

private:
    std::unique_ptr<FileSizeLimit> m_pFullDisk;
};

} // namespace VRN::Test
