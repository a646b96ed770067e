// Runs one operation of the application's stores in a process of its own, for tests that need a
// fresh start of the stores (they are process-wide singletons) or a fault that affects a whole
// process (a file-size limit standing in for a full disk). The exit code is 0 when the operation
// succeeded, 1 when it failed and 2 for an unknown command.
#include "stores/AppStore.h"
#include "stores/LoggerStore.h"

#include <QCoreApplication>
#include <QTextStream>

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
    return 2;
}
