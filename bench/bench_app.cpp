#include "bench/BenchSupport.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ui/RunningApplication.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

// The real program under Xvfb in the private network: time from its start to its first frame
// against an empty Qt Quick window started the same way, and its CPU share while it idles with
// no devices. The first argument may name another build of the program to measure (the test
// variant, which carries the probe).
namespace
{

constexpr int s_iStarts = 3;
constexpr int s_iIdleMs = 30000;
constexpr int s_iSettleMs = 2000;

double MedianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The time from a start to its first frame, in milliseconds; nothing when the start failed.
std::optional<double> StartTime(const QString& sExecutable, const VRN::Test::TemporaryHome& home)
{
    VRN::Test::RunningApplication app;
    if (!app.Start(sExecutable, home.Environment()))
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sExecutable), qPrintable(app.Error()));
        return std::nullopt;
    }
    return static_cast<double>(app.FirstFrameAt() - app.StartedAt()) / 1e6;
}

// Start-to-first-frame times in milliseconds; empty when a start failed. A cold start has a home
// of its own, as on a user's first start; warm starts share one home after a start that filled
// its caches (the graphics driver's compiled shaders among them), as every later start does.
std::vector<double> StartTimes(const QString& sExecutable, bool fWarm)
{
    std::optional<VRN::Test::TemporaryHome> sharedHome;
    if (fWarm)
    {
        sharedHome.emplace();
        if (!StartTime(sExecutable, *sharedHome).has_value())
            return {};
    }
    std::vector<double> times;
    for (int i = 0; i < s_iStarts; ++i)
    {
        std::optional<VRN::Test::TemporaryHome> ownHome;
        if (!fWarm)
            ownHome.emplace();
        const std::optional<double> fMs = StartTime(sExecutable, fWarm ? *sharedHome : *ownHome);
        if (!fMs.has_value())
            return {};
        times.push_back(*fMs);
    }
    return times;
}

// Prints the program's start against the empty window's; false when a start failed.
bool ReportStarts(const QString& sProgram, bool fWarm)
{
    const std::vector<double> bare = StartTimes(QStringLiteral(VRN_BARE_WINDOW), fWarm);
    const std::vector<double> program = StartTimes(sProgram, fWarm);
    if (bare.empty() || program.empty())
        return false;
    const double fBareMs = MedianMs(bare);
    const double fProgramMs = MedianMs(program);
    std::printf("start to first frame, %s (median of %d): program %.0f ms, empty window %.0f ms, ratio %.2f"
                " (targets: under 2x and under 1000 ms)\n",
                fWarm ? "warm caches" : "fresh home", s_iStarts, fProgramMs, fBareMs, fProgramMs / fBareMs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
        return VRN::Bench::RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    QCoreApplication application(argc, argv);

    const QString sProgram = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VRN_APP_EXECUTABLE);
    std::printf("program: %s\n", qPrintable(sProgram));
    if (!ReportStarts(sProgram, false) || !ReportStarts(sProgram, true))
        return 1;

    VRN::Test::TemporaryHome home;
    VRN::Test::RunningApplication app;
    if (!app.Start(sProgram, home.Environment()))
        return 1;
    QTest::qWait(s_iSettleMs);
    const qint64 nPid = app.Process().processId();
    const double fBefore = VRN::Bench::ProcessCpuSeconds(nPid);
    QTest::qWait(s_iIdleMs);
    const double fAfter = VRN::Bench::ProcessCpuSeconds(nPid);
    if (fBefore < 0 || fAfter < 0)
        return 1;
    const double fCpuSeconds = fAfter - fBefore;
    std::printf("idle with no devices for %d s: %.2f %% of one core (target under 0.5 %%)\n", s_iIdleMs / 1000,
                100.0 * fCpuSeconds * 1000.0 / s_iIdleMs);
    return 0;
}
