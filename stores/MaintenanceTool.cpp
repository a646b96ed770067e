/*
 * Finds the installer's maintenance tool in the executable's folder and either runs its update
 * check or launches it detached in updater mode. Both entry points first resolve the path and
 * refuse with a warning when the file is absent. CheckForUpdates blocks on the child process up to
 * a time-out kept in an atomic that SetCheckTimeout may change between calls. It then turns the
 * exit status, exit code and standard output into one yes or no. OutputNamesUpdate reads only the
 * XML that starts at the first "<updates" in that output.
 */
#include "stores/MaintenanceTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtDebug>

namespace VRN
{

namespace
{

#ifdef Q_OS_WIN
// The name must match the file on disk, extension included, for both the existence test and the
// process start.
const QString s_szMaintenanceToolName = QStringLiteral("maintenancetool.exe");
#else
const QString s_szMaintenanceToolName = QStringLiteral("maintenancetool");
#endif
const QStringList s_CheckUpdatesArgs{QStringLiteral("--checkupdates")};
const QStringList s_UpdateAppArgs{QStringLiteral("--updater")};

// Raw bytes, searched in the output before any XML parsing, to find where the list begins.
const QByteArray s_UpdatesElement = QByteArrayLiteral("<updates");
const QString s_szUpdatesTag = QStringLiteral("updates");
const QString s_szUpdateTag = QStringLiteral("update");
const QString s_szNameAttribute = QStringLiteral("name");

} // namespace

// Atomic so a test thread can change the time-out while a worker thread is reading it for a check.
std::atomic<int> MaintenanceTool::s_nCheckTimeoutMs{MaintenanceTool::s_nDefaultCheckTimeoutMs};

QString MaintenanceTool::GetPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(s_szMaintenanceToolName);
}

bool MaintenanceTool::ToolExists(const QString& sPath)
{
    if (QFileInfo::exists(sPath))
    {
        return true;
    }
    qWarning().noquote() << sPath + QStringLiteral(" does not exist.");
    return false;
}

bool MaintenanceTool::CheckForUpdates()
{
    const QString sPath = GetPath();
    if (!ToolExists(sPath))
    {
        return false;
    }
    QProcess process;
    process.start(sPath, s_CheckUpdatesArgs, QIODevice::ReadWrite);
    if (!process.waitForStarted())
    {
        qWarning().noquote() << "Update check: the maintenance tool could not be started:" << process.errorString();
        return false;
    }
    const int nTimeoutMs = GetCheckTimeout();
    // The wait returns false both on time-out and on a failure to wait; either way the process is
    // stopped.
    if (!process.waitForFinished(nTimeoutMs))
    {
        process.kill();
        // Waiting after the kill lets the stopped process be collected before the QProcess object
        // is destroyed.
        process.waitForFinished();
        qWarning().noquote() << "Update check: the maintenance tool did not end within" << nTimeoutMs
                             << "ms and was stopped";
        return false;
    }
    if (process.exitStatus() == QProcess::CrashExit)
    {
        qWarning().noquote() << "Update check: the maintenance tool crashed";
        return false;
    }
    // Read before the exit code is checked, so the output of a run that reports an error is still
    // logged.
    const QByteArray output = process.readAllStandardOutput();
    if (!output.isEmpty())
    {
        qInfo().noquote() << QString::fromLocal8Bit(output);
    }
    if (process.exitCode() != 0)
    {
        qWarning().noquote() << "Update check: the maintenance tool reported an error, exit code"
                             << process.exitCode() << QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    if (!OutputNamesUpdate(output))
    {
        qInfo().noquote() << "Update check: the maintenance tool names no update";
        return false;
    }
    return true;
}

bool MaintenanceTool::StartUpdater()
{
    const QString sPath = GetPath();
    if (!ToolExists(sPath))
    {
        return false;
    }
    // Detached so the tool outlives the application, which can then quit while the update is
    // applied.
    return QProcess::startDetached(sPath, s_UpdateAppArgs);
}

bool MaintenanceTool::OutputNamesUpdate(const QByteArray& output)
{
    // The tool may write log lines before its list of updates.
    const qsizetype nStart = output.indexOf(s_UpdatesElement);
    if (nStart < 0)
    {
        return false;
    }
    // Parsing from "<updates" keeps earlier log text from making the document malformed. For
    // example, "log\n<updates><update name=\"x\"/></updates>" gives true, while
    // "<updates></updates>" reaches the end element and gives false.
    QXmlStreamReader reader(output.mid(nStart));
    while (!reader.atEnd())
    {
        // A malformed document sets an error and ends the loop, which counts as no update.
        reader.readNext();
        if (reader.isStartElement() && reader.name() == s_szUpdateTag &&
            !reader.attributes().value(s_szNameAttribute).isEmpty())
        {
            return true;
        }
        if (reader.isEndElement() && reader.name() == s_szUpdatesTag)
        {
            return false;
        }
    }
    return false;
}

void MaintenanceTool::SetCheckTimeout(int nTimeoutMs)
{
    s_nCheckTimeoutMs.store(nTimeoutMs);
}

int MaintenanceTool::GetCheckTimeout()
{
    return s_nCheckTimeoutMs.load();
}

} // namespace VRN
