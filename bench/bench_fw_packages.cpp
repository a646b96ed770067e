// A firmware folder of 500 packages: the time of the first full scan (every archive opened,
// hashed, validated and its images kept), the time of a rescan when nothing changed, and the
// memory a listed package holds.
//
// A rescan must not open any archive. To show it, every file is overwritten with bytes that are
// no archive at all while its modification time is kept: a rescan that opened one would log a
// failure and drop nothing, so the figure "archives opened" counts those log lines.

#include "firmware/Lm60TransmitterFwPacketController.h"
#include "tests/firmware/FpkFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace
{
constexpr int s_nPackages = 500;
constexpr int s_nRescans = 20;
constexpr uint32_t s_dwNoTicks = 24 * 3600 * 1000;
const QString sFamily = QStringLiteral("LM60 Transmitter");

std::atomic<int> s_nFailureLines{0};

void CountFailures(QtMsgType type, const QMessageLogContext&, const QString& sText)
{
    if (type != QtDebugMsg && sText.contains(QStringLiteral("Failed to")))
    {
        ++s_nFailureLines;
    }
}

double ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
    {
        return 0.0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop until the condition holds, woken by the controller's signals.
void WaitFor(VRN::PacketController& controller, const std::function<bool()>& condition)
{
    QEventLoop loop;
    QObject::connect(&controller, &VRN::PacketController::PacketAdded, &loop, [&] {
        if (condition())
        {
            loop.quit();
        }
    });
    if (!condition())
    {
        loop.exec();
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(CountFailures);
    QTemporaryDir dir;
    if (!dir.isValid())
    {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qint64 llImageBytes = 0;
    for (int i = 0; i < s_nPackages; ++i)
    {
        const QString sPath = dir.filePath(QStringLiteral("package-%1.fpk").arg(i, 4, 10, QLatin1Char('0')));
        VRN::Test::FpkFixture::WriteFile(sPath, VRN::Test::FpkFixture::ValidPackage(sFamily, i));
        for (const auto& image : VRN::Test::FpkFixture::FamilyImages(sFamily, i))
        {
            llImageBytes += image.data.size();
        }
    }

    const double dStartMiB = ResidentMiB();
    VRN::Lm60TransmitterFwPacketController controller;
    controller.SetScannerPeriod(s_dwNoTicks);
    controller.SetDirectory(QDir(dir.path()));
    int nAdded = 0;
    QObject::connect(&controller, &VRN::PacketController::PacketAdded, [&] { ++nAdded; });

    QElapsedTimer timer;
    timer.start();
    controller.Refresh();
    WaitFor(controller, [&] { return nAdded == s_nPackages; });
    const double dFirstScanMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double dHeldMiB = ResidentMiB() - dStartMiB;

    for (const QFileInfo& file : QDir(dir.path()).entryInfoList({QStringLiteral("*.fpk")}))
    {
        VRN::Test::FpkFixture::WriteFile(file.absoluteFilePath(), QByteArray("no archive"), file.lastModified());
    }
    s_nFailureLines = 0;
    timer.restart();
    for (int i = 0; i < s_nRescans; ++i)
    {
        controller.Refresh();
        QCoreApplication::processEvents();
    }
    const double dRescanMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / s_nRescans;

    std::printf("packages listed:                 %d of %d\n", nAdded, s_nPackages);
    std::printf("first full scan:                 %.1f ms (%.3f ms per package)\n", dFirstScanMs,
                dFirstScanMs / s_nPackages);
    std::printf("rescan, nothing changed:         %.2f ms (mean of %d)\n", dRescanMs, s_nRescans);
    std::printf("archives opened by the rescans:  %d\n", s_nFailureLines.load());
    std::printf("memory held per package:         %.1f KiB resident (of which %.1f KiB image bytes)\n",
                dHeldMiB * 1024.0 / s_nPackages, static_cast<double>(llImageBytes) / 1024.0 / s_nPackages);
    const QString sSampleId = VRN::PacketExtractor::PacketIdFromManifest(VRN::Test::FpkFixture::Manifest(
        sFamily, VRN::Test::FpkFixture::FamilyImages(sFamily, 7), QStringLiteral("1.4.7")));
    const bool bServesImages = !controller.GetApplicationBinary(sSampleId, QStringLiteral("main")).isEmpty();
    return nAdded == s_nPackages && s_nFailureLines == 0 && bServesImages ? 0 : 1;
}
