#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace VRN
{

// The installer's maintenance tool, a program in the application's own folder: asked whether a
// newer version of the application exists, and started on its own to apply it.
class MaintenanceTool
{
public:
    MaintenanceTool() = delete;

    static constexpr int s_nDefaultCheckTimeoutMs = 30000;

    // Absolute path of the tool beside the executable.
    static QString GetPath();

    // Runs the tool's update check and waits for it. True only when the tool ended normally, with
    // exit code 0, within the time-out, and its output names an update; every other outcome is
    // logged with its reason. Blocks: meant for a worker thread.
    static bool CheckForUpdates();

    // Starts the tool's updater detached from the application; false (with a warning) when the
    // tool is missing or cannot be started.
    static bool StartUpdater();

    // True when the tool's output holds an "update" element with a name inside its "updates"
    // list; any other text (a note that nothing is new, an error) names no update.
    static bool OutputNamesUpdate(const QByteArray& output);

    // How long a check may run before the tool is stopped. A hook for tests, which cannot wait
    // the default.
    static void SetCheckTimeout(int nTimeoutMs);
    static int GetCheckTimeout();

private:
    static bool ToolExists(const QString& sPath);

    static std::atomic<int> s_nCheckTimeoutMs;
};

} // namespace VRN
