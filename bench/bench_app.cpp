#include "bench/BenchSupport.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ui/RunningApplication.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

// The real program under Xvfb in the private network: time from its start to its first frame
// against an empty Qt Quick window started the same way, and its CPU share while it idles with
// no devices.
namespace
{

constexpr int s_iStarts = 3;
constexpr int s_iIdleMs = 30000;
constexpr int s_iSettleMs = 2000;

int RunInNamespace(char** argv)
{
    std::vector<char*> args{const_cast<char*>(VRN_NETNS_RUN)};
    for (char** pArg = argv; *pArg != nullptr; ++pArg)
        args.push_back(*pArg);
    args.push_back(nullptr);
    execv(VRN_NETNS_RUN, args.data());
    std::perror("tools/netns-run");
    return 1;
}

double MedianMs(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Start-to-first-frame times in milliseconds; empty when a start failed.
std::vector<double> StartTimes(const QString& sExecutable)
{
    std::vector<double> times;
    for (int i = 0; i < s_iStarts; ++i)
    {
        VRN::Test::TemporaryHome home;
        VRN::Test::RunningApplication app;
        if (!app.Start(sExecutable, home.Environment()))
        {
            std::fprintf(stderr, "%s: %s\n", qPrintable(sExecutable), qPrintable(app.Error()));
            return {};
        }
        times.push_back(static_cast<double>(app.FirstFrameAt() - app.StartedAt()) / 1e6);
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariable("VRN_NETNS") != QLatin1String("1"))
        return RunInNamespace(argv);
    QCoreApplication application(argc, argv);

    const std::vector<double> bare = StartTimes(QStringLiteral(VRN_BARE_WINDOW));
    const std::vector<double> program = StartTimes(QStringLiteral(VRN_APP_EXECUTABLE));
    if (bare.empty() || program.empty())
        return 1;
    const double fBareMs = MedianMs(bare);
    const double fProgramMs = MedianMs(program);
    std::printf("start to first frame (median of %d): program %.0f ms, empty window %.0f ms, ratio %.2f"
                " (targets: under 2x and under 1000 ms)\n",
                s_iStarts, fProgramMs, fBareMs, fProgramMs / fBareMs);

    VRN::Test::TemporaryHome home;
    VRN::Test::RunningApplication app;
    if (!app.Start(QStringLiteral(VRN_APP_EXECUTABLE), home.Environment()))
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
