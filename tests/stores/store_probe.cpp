// Runs one operation of the application's stores in a process of its own, for tests that need a
// fresh start of the stores (they are process-wide singletons) or a fault that affects a whole
// process (a file-size limit standing in for a full disk). The exit code is 0 when the operation
// succeeded, 1 when it failed and 2 for an unknown command.
#include "core/LoggerHub.h"
#include "stores/AppStore.h"
#include "stores/LoggerStore.h"
#include "tests/support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QTextStream>

#include <optional>

namespace
{

constexpr int s_nLastLines = 1000;

// Logs, and ends at once: the store's end writes what was logged last. With fFullDisk no file may
// grow (a full disk) until the store has told why it cannot write; the disk is freed only as
// the program ends.
int LogUntilTheEnd(bool fFullDisk)
{
    std::optional<VRN::Test::FileSizeLimit> fullDisk;
    if (fFullDisk && !fullDisk.emplace(0).IsSet())
    {
        return 1;
    }
    VRN::LoggerStore& logs = VRN::LoggerStore::GetInstance();
    VRN::LoggerHub::Initialize(&logs);
    if (fFullDisk)
    {
        QObject::connect(&logs, &VRN::LoggerStore::logWriteFailed, [](const QString& sFolder, const QString& sReason) {
            QTextStream(stdout) << "told: " << sFolder << " - " << sReason << "\n";
            QCoreApplication::quit();
        });
        qInfo("held while full");
        QCoreApplication::exec();
    }
    for (int i = 0; i < s_nLastLines; ++i)
    {
        qInfo("last %d", i);
    }
    fullDisk.reset();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString sCommand = arguments.value(0);
    const QString sArgument = arguments.value(1);
    VRN::AppStore& store = VRN::AppStore::GetInstance();

    if (sCommand == QStringLiteral("start"))
    {
        QTextStream(stdout) << "themeName="
                            << store.GetStoreAttributes()->GetValue(VRN::AppStore::Attributes::Item::s_szThemeName)
                                   .toString()
                            << "\n";
        return 0;
    }
    if (sCommand == QStringLiteral("save-theme"))
    {
        store.RequestSetConfig(VRN::AppStore::Attributes::Item::s_szThemeName, sArgument);
        return store.SaveAppData() ? 0 : 1;
    }
    if (sCommand == QStringLiteral("save-session"))
    {
        return store.SaveSession(sArgument) ? 0 : 1;
    }
    if (sCommand == QStringLiteral("export-logs"))
    {
        return VRN::LoggerStore::GetInstance().ZipLogFiles(sArgument) ? 0 : 1;
    }
    if (sCommand == QStringLiteral("log-until-the-end"))
    {
        return LogUntilTheEnd(sArgument == QStringLiteral("full-disk"));
    }
    return 2;
}
