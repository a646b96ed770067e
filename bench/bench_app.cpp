#include "bench/BenchSupport.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ui/RunningApplication.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iterator>
#include <optional>
#include <vector>

// The real program under Xvfb in the private network: time from its start to its first frame
// against an empty Qt Quick window started the same way, and its CPU share while it idles with
// no devices. The arguments may name other builds of the program (test variants, which carry
// the probe) to measure instead, side by side in the same run.
namespace
{

constexpr int s_iStarts = 5;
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

// A program whose starts are timed, with the home its warm starts share.
struct Subject_t
{
    QString sExecutable;
    std::optional<VRN::Test::TemporaryHome> sharedHome;
    std::vector<double> times;
};

// Times s_iStarts starts of every subject, taking the subjects in turn so that a change in the
// machine's load meets them alike; false when a start failed. A cold start has a home of its
// own, as on a user's first start; warm starts share one home after a start that filled its
// caches (the graphics driver's compiled shaders among them), as every later start does.
bool TimeStarts(std::deque<Subject_t>& subjects, bool fWarm)
{
    for (Subject_t& subject : subjects)
    {
        subject.times.clear();
        subject.sharedHome.reset();
        if (!fWarm)
            continue;
        subject.sharedHome.emplace();
        if (!StartTime(subject.sExecutable, *subject.sharedHome).has_value())
            return false;
    }
    for (int i = 0; i < s_iStarts; ++i)
    {
        for (Subject_t& subject : subjects)
        {
            std::optional<VRN::Test::TemporaryHome> ownHome;
            if (!fWarm)
                ownHome.emplace();
            const std::optional<double> fMs = StartTime(subject.sExecutable, fWarm ? *subject.sharedHome : *ownHome);
            if (!fMs.has_value())
                return false;
            subject.times.push_back(*fMs);
        }
    }
    return true;
}

// Prints each program's start against the empty window's (the first subject); false when a
// start failed.
bool ReportStarts(std::deque<Subject_t>& subjects, bool fWarm)
{
    if (!TimeStarts(subjects, fWarm))
        return false;
    const double fBareMs = MedianMs(subjects.front().times);
    for (auto it = std::next(subjects.begin()); it != subjects.end(); ++it)
    {
        const double fProgramMs = MedianMs(it->times);
        std::printf("start to first frame, %s (median of %d): %s %.0f ms, empty window %.0f ms, ratio %.2f"
                    " (targets: under 2x and under 1000 ms)\n",
                    fWarm ? "warm caches" : "fresh home", s_iStarts, qPrintable(it->sExecutable), fProgramMs,
                    fBareMs, fProgramMs / fBareMs);
    }
    return true;
}

// The program's CPU share while it idles with no devices; false when it could not be measured.
bool ReportIdle(const QString& sProgram)
{
    VRN::Test::TemporaryHome home;
    VRN::Test::RunningApplication app;
    if (!app.Start(sProgram, home.Environment()))
        return false;
    QTest::qWait(s_iSettleMs);
    const qint64 nPid = app.Process().processId();
    const double fBefore = VRN::Bench::ProcessCpuSeconds(nPid);
    QTest::qWait(s_iIdleMs);
    const double fAfter = VRN::Bench::ProcessCpuSeconds(nPid);
    if (fBefore < 0 || fAfter < 0)
        return false;
    std::printf("idle with no devices for %d s: %s %.2f %% of one core (target under 0.5 %%)\n", s_iIdleMs / 1000,
                qPrintable(sProgram), 100.0 * (fAfter - fBefore) * 1000.0 / s_iIdleMs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
        return VRN::Bench::RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    QCoreApplication application(argc, argv);

    std::deque<Subject_t> subjects;
    subjects.emplace_back().sExecutable = QStringLiteral(VRN_BARE_WINDOW);
    for (int i = 1; i < argc; ++i)
        subjects.emplace_back().sExecutable = QString::fromLocal8Bit(argv[i]);
    if (argc < 2)
        subjects.emplace_back().sExecutable = QStringLiteral(VRN_APP_EXECUTABLE);
    if (!ReportStarts(subjects, false) || !ReportStarts(subjects, true))
        return 1;
    for (auto it = std::next(subjects.begin()); it != subjects.end(); ++it)
    {
        if (!ReportIdle(it->sExecutable))
            return 1;
    }
    return 0;
}
