/*
 * Lets the page tests cap file growth at the log file's current size, lift the cap, pass the log
 * store a message and search its file.
 */
#include "tests/app/LogDiskRig.h"

#include "stores/LoggerStore.h"

#include <QFile>
#include <QFileInfo>

namespace VRN::Test
{

LogDiskRig::~LogDiskRig() = default;

bool LogDiskRig::fillDisk()
{
    // The old limit is released first, so only one exists at a time.
    m_pFullDisk.reset();
    m_pFullDisk = std::make_unique<FileSizeLimit>(QFileInfo(LoggerStore::GetInstance().GetLogFileName()).size());
    return m_pFullDisk->IsSet();
}

void LogDiskRig::freeDisk()
{
    m_pFullDisk.reset();
}

void LogDiskRig::log(const QString& sText)
{
    const QMessageLogContext context(nullptr, 0, nullptr, "default");
    LoggerStore::GetInstance().LogHandler(LogData(QtInfoMsg, context, sText));
}

bool LogDiskRig::logFileHolds(const QString& sText) const
{
    QFile file(LoggerStore::GetInstance().GetLogFileName());
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(("{msg: " + sText + "}\n").toUtf8());
}

} // namespace VRN::Test
