// The real program under Xvfb in the private network while five packages of 40 MB each are
// imported through its import dialog on the gateway page. The window is kept drawing frame after
// frame (the probe asks for the next frame after each one), so a stall of the window's thread
// shows as a gap between two frames. Printed per program: the longest gap while the dialog stands
// open and nothing happens (the floor, measured in the same run), the longest gap from the click
// on "Open" until all five packages are listed, and how long that took. Target: no gap longer
// than the floor plus 100 ms. Then the five are chosen once more and the window is closed as soon
// as their import is under way: printed, the time from the close to the end of the program (beside
// the same time for the program closed idle, in a home of its own), and what the import left in the
// firmware folder besides the packages. Target: at most 1 s, nothing left. The arguments name the
// builds of the program to measure (test variants, which carry the probe), one after another in
// the same run; without arguments, this build's. It runs inside the private network namespace of
// tools/netns-run, starting itself through it when needed.

#include "bench/BenchSupport.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ui/RunningApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace
{

using VRN::Test::FpkFixture;
using VRN::Test::RunningApplication;
using Item_t = RunningApplication::Item_t;

constexpr int s_nPackages = 5;
constexpr int s_nPackageBytes = 40 * 1024 * 1024;
const QString s_sFamily = QStringLiteral("ZARN Gateway");
constexpr int s_nFloorMs = 5000;
constexpr int s_nImportWaitMs = 300000;
constexpr double s_dAllowanceMs = 100.0;
constexpr double s_dQuitTargetS = 1.0;
constexpr int s_nExitWaitMs = 60000;

// Closing the window of one program during an import.
struct Quit_t
{
    QString sProgram;
    double dIdleCloseToExitS = 0.0;
    double dCloseToExitS = 0.0;
    QStringList leftBehind;
};

// Closes the window as a user does; the seconds until the program has ended, nothing when it did
// not end in time.
std::optional<double> CloseAndTimeExit(RunningApplication& app)
{
    QElapsedTimer closing;
    closing.start();
    app.RequestClose();
    QProcess& process = app.Process();
    if (!VRN::Bench::WaitFor(&process, &QProcess::finished, s_nExitWaitMs,
                             [&process] { return process.state() == QProcess::NotRunning; }))
    {
        return std::nullopt;
    }
    return static_cast<double>(closing.elapsed()) / 1000.0;
}

// Five valid gateway packages of 40 MB, their image random so that it does not compress.
bool WritePackages(const QString& sFolder)
{
    for (int i = 1; i <= s_nPackages; ++i)
    {
        QList<FpkFixture::Image_t> images = FpkFixture::FamilyImages(s_sFamily, i);
        images.first().data = VRN::Test::RandomBytes(s_nPackageBytes, static_cast<quint32>(i));
        const QByteArray manifest = FpkFixture::Manifest(s_sFamily, images, QStringLiteral("1.0.%1").arg(i));
        const QString sPath = QDir(sFolder).filePath(QStringLiteral("large-%1.fpk").arg(i));
        if (!FpkFixture::WriteFile(sPath, FpkFixture::BuildArchive(FpkFixture::PackageEntries(manifest, images))))
        {
            return false;
        }
    }
    return true;
}

double LongestGapMs(const RunningApplication::FrameTimes_t& frames)
{
    qint64 nLongest = 0;
    for (qsizetype i = 1; i < frames.swappedAt.size(); ++i)
    {
        nLongest = std::max(nLongest, frames.swappedAt.at(i) - frames.swappedAt.at(i - 1));
    }
    return static_cast<double>(nLongest) / 1e6;
}

std::optional<Item_t> WaitForPicker(RunningApplication& app, int nCount, int nTimeoutMs)
{
    return app.WaitForItem(
        [nCount](const Item_t& item) {
            return item.sName == QStringLiteral("versionCombobox") &&
                   item.properties.value(QStringLiteral("count")).toInt() == nCount;
        },
        nTimeoutMs);
}

std::optional<Item_t> FileRow(RunningApplication& app, int nPackage)
{
    const QString sName = QStringLiteral("large-%1.fpk").arg(nPackage);
    return app.WaitForItem([&sName](const Item_t& item) {
        return item.sName == QStringLiteral("fileName") && item.Text() == sName;
    });
}

// Opens the import dialog on the gateway page, which lists that many packages, and chooses the
// five packages; false when it could not.
bool ChoosePackages(RunningApplication& app, int nListed)
{
    const std::optional<Item_t> picker = WaitForPicker(app, nListed, 60000);
    if (!picker.has_value())
    {
        return false;
    }
    app.Click(*picker);
    const std::optional<Item_t> importButton = app.WaitForSteadyItem(QStringLiteral("importButton"));
    if (!importButton.has_value())
    {
        return false;
    }
    app.Click(*importButton);
    const std::optional<Item_t> first = FileRow(app, 1);
    const std::optional<Item_t> last = FileRow(app, s_nPackages);
    if (!first.has_value() || !last.has_value() || !app.WaitForSteadyItem(QStringLiteral("fileDialogTitle")))
    {
        return false;
    }
    app.Click(*first);
    app.Click(*last, "Shift_L");
    return true;
}

// Chooses the five packages once more, opens them and closes the window as soon as their import
// is under way; false when it could not be measured.
bool MeasureQuit(RunningApplication& app, const QString& sFolder, Quit_t& quit)
{
    if (!ChoosePackages(app, s_nPackages))
    {
        return false;
    }
    const std::optional<Item_t> open = app.Item(QStringLiteral("fileDialogAcceptButton"));
    if (!open.has_value())
    {
        return false;
    }
    app.Click(*open);
    if (!app.WaitForItem(QStringLiteral("importBusy")).has_value())
    {
        return false;
    }
    const std::optional<double> dSeconds = CloseAndTimeExit(app);
    if (!dSeconds.has_value())
    {
        return false;
    }
    quit.dCloseToExitS = *dSeconds;
    const QStringList entries =
        QDir(sFolder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& sEntry : entries)
    {
        if (!QRegularExpression(QStringLiteral("^large-[0-9]+\\.fpk$")).match(sEntry).hasMatch())
        {
            quit.leftBehind.append(sEntry);
        }
    }
    return true;
}

// The program started in a home of its own and closed once its window stands; false when it could
// not be measured.
bool MeasureIdleClose(const QString& sProgram, Quit_t& quit)
{
    VRN::Test::TemporaryHome home;
    RunningApplication app;
    if (!app.Start(sProgram, home.Environment()) || !WaitForPicker(app, 0, 60000).has_value())
    {
        return false;
    }
    const std::optional<double> dSeconds = CloseAndTimeExit(app);
    quit.dIdleCloseToExitS = dSeconds.value_or(0.0);
    return dSeconds.has_value();
}

// Measures one program; false when it could not be measured.
bool Measure(const QString& sProgram, const QString& sPackages, Quit_t& quit)
{
    quit.sProgram = sProgram;
    if (!MeasureIdleClose(sProgram, quit))
    {
        std::printf("FAILED: %s: closing the idle program could not be measured\n", qPrintable(sProgram));
        return false;
    }
    VRN::Test::TemporaryHome home;
    // The import dialog opens in the home folder the first time.
    for (int i = 1; i <= s_nPackages; ++i)
    {
        const QString sName = QStringLiteral("large-%1.fpk").arg(i);
        if (!QFile::copy(QDir(sPackages).filePath(sName), QDir(home.Path()).filePath(sName)))
        {
            return false;
        }
    }
    RunningApplication app;
    if (!app.Start(sProgram, home.Environment()))
    {
        std::printf("FAILED: %s did not start: %s\n", qPrintable(sProgram), qPrintable(app.Error()));
        return false;
    }
    if (!ChoosePackages(app, 0))
    {
        std::printf("FAILED: %s: the packages could not be chosen\n", qPrintable(sProgram));
        return false;
    }
    if (!app.StartFrameTimes(true))
    {
        return false;
    }
    QTest::qWait(s_nFloorMs);
    const std::optional<RunningApplication::FrameTimes_t> floor = app.FrameTimes();
    const std::optional<Item_t> open = app.Item(QStringLiteral("fileDialogAcceptButton"));
    if (!floor.has_value() || !open.has_value() || !app.StartFrameTimes(true))
    {
        return false;
    }
    QElapsedTimer wall;
    wall.start();
    app.Click(*open);
    const bool bListed = WaitForPicker(app, s_nPackages, s_nImportWaitMs).has_value();
    const double dImportS = static_cast<double>(wall.elapsed()) / 1000.0;
    const std::optional<RunningApplication::FrameTimes_t> import = app.FrameTimes();
    if (!bListed || !import.has_value())
    {
        std::printf("FAILED: %s did not list the %d packages\n", qPrintable(sProgram), s_nPackages);
        return false;
    }
    const double dFloorMs = LongestGapMs(*floor);
    const double dImportMs = LongestGapMs(*import);
    std::printf("| %s | %.0f (%lld frames) | %.0f (%lld frames) | %.1f | %s |\n", qPrintable(sProgram), dFloorMs,
                static_cast<long long>(floor->swappedAt.size()), dImportMs,
                static_cast<long long>(import->swappedAt.size()), dImportS,
                dImportMs <= dFloorMs + s_dAllowanceMs ? "MET" : "MISSED");
    if (!MeasureQuit(app, home.DocumentsPath() + QStringLiteral("/VRN/Firmware/Gateway"), quit))
    {
        std::printf("FAILED: %s: closing during an import could not be measured\n", qPrintable(sProgram));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
    {
        return VRN::Bench::RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    }
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    std::printf("machine load (1 min average) at the start: %s\n", VRN::Bench::LoadAverage().constData());
    QTemporaryDir packages;
    if (!packages.isValid() || !WritePackages(packages.path()))
    {
        std::printf("FAILED: the packages could not be written\n");
        return 1;
    }
    QStringList programs;
    for (int i = 1; i < argc; ++i)
    {
        programs.append(QString::fromLocal8Bit(argv[i]));
    }
    if (programs.isEmpty())
    {
        programs.append(QStringLiteral(VRN_APP_EXECUTABLE));
    }
    std::printf("%d packages of %d MB imported at once on the gateway page; longest gap between frames, ms "
                "(target: import at most floor + %.0f ms)\n",
                s_nPackages, s_nPackageBytes / (1024 * 1024), s_dAllowanceMs);
    std::printf("| program | floor: dialog open, idle | import: Open to all listed | import, s | target |\n");
    std::printf("|---|---|---|---|---|\n");
    QList<Quit_t> quits;
    for (const QString& sProgram : programs)
    {
        quits.append(Quit_t{});
        if (!Measure(sProgram, packages.path(), quits.last()))
        {
            return 1;
        }
    }
    std::printf("\nThe window closed as soon as the import of the %d packages was under way (target: the program "
                "ends within %.0f s, nothing left in the firmware folder besides complete packages)\n",
                s_nPackages, s_dQuitTargetS);
    std::printf("| program | idle: close to exit, s | during the import: close to exit, s | left in the firmware "
                "folder | target |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Quit_t& quit : quits)
    {
        const bool bMet = quit.dCloseToExitS <= s_dQuitTargetS && quit.leftBehind.isEmpty();
        std::printf("| %s | %.2f | %.2f | %s | %s |\n", qPrintable(quit.sProgram), quit.dIdleCloseToExitS,
                    quit.dCloseToExitS,
                    quit.leftBehind.isEmpty() ? "nothing" : qPrintable(quit.leftBehind.join(QStringLiteral(", "))),
                    bMet ? "MET" : "MISSED");
    }
    std::printf("machine load (1 min average) at the end: %s\n", VRN::Bench::LoadAverage().constData());
    return 0;
}
