// Charge docks of 8 bays watched by one Corvid charge-dock controller, the docks simulated in a
// separate process (bench_peers), so this process holds only the controller. For 10, 25, 50 and
// 100 docks, each dock first on an address of its own (as on a real site: the benchmark adds the
// addresses to the namespace's interface) and then all docks on one shared address, it finds
// every dock, lets the load settle and measures the CPU time of this process (user and system,
// every thread) and of the peers over wall time, as shares of one core. The table shows how the
// controller's share grows with the docks; the targets are at most 12 times the share of 10 docks
// at 100, and under 3 % at 50. Every dock must be found and kept. It runs inside the private
// network namespace of tools/netns-run, starting itself through it when needed.
//
//   bench_docks [SECONDS]   how long each point is measured (20 s without it)

#include "bench/BenchPeers.h"
#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"
#include "devices/zarn/CorvidChargeDockController.h"
#include "tests/support/net/NamespaceAddresses.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <array>
#include <cstdio>
#include <map>

namespace
{

using namespace VRN::Bench;

constexpr std::array<int, 4> s_xDocks{10, 25, 50, 100};
constexpr int s_nMostDocks = 100;
constexpr int s_nDefaultSeconds = 20;
constexpr int s_nWarmUpMs = 3000;
constexpr int s_nPeersStartMs = 60000;
constexpr int s_nFindMs = 90000;
constexpr double s_dTargetGrowth = 12.0;
constexpr double s_dTargetShareAt50 = 0.03;

struct Point_t
{
    double dController = 0.0;
    double dPeers = 0.0;
};

// One point of the table; false when a dock was not found or lost.
bool MeasurePoint(int nDocks, bool fOwnAddresses, int nSeconds, Point_t& point)
{
    PeersProcess peers;
    if (!peers.Start({QStringLiteral("docks"), QString::number(nDocks),
                      fOwnAddresses ? QStringLiteral("own") : QStringLiteral("shared")},
                     s_nPeersStartMs))
    {
        std::printf("FAILED: the simulated docks did not start\n");
        return false;
    }
    VRN::Zarn::CorvidChargeDockController controller({});
    controller.StartScanner();
    QElapsedTimer finding;
    finding.start();
    while (controller.GetDeviceIds().size() < nDocks && finding.elapsed() < s_nFindMs)
    {
        RunFor(250);
    }
    if (controller.GetDeviceIds().size() != nDocks)
    {
        std::printf("FAILED: %lld of %d docks found\n", static_cast<long long>(controller.GetDeviceIds().size()),
                    nDocks);
        return false;
    }
    RunFor(s_nWarmUpMs);
    const Stretch_t stretch = MeasureStretch(peers, nSeconds);
    point.dController = stretch.OwnShare();
    point.dPeers = stretch.PeersShare();
    const auto nKept = controller.GetDeviceIds().size();
    std::printf("%3d docks, %s: found in %.1f s, controller %.2f%%, peers %.1f%% of one core (load %s)\n", nDocks,
                fOwnAddresses ? "own addresses" : "one address", static_cast<double>(finding.elapsed()) / 1000.0,
                100.0 * point.dController, 100.0 * point.dPeers, LoadAverage().constData());
    if (nKept != nDocks)
    {
        // The figure stays in the table: a controller that falls behind loses docks that keep sending.
        std::printf("FAILED: %lld of %d docks lost while they kept sending\n", static_cast<long long>(nDocks - nKept),
                    nDocks);
    }
    std::fflush(stdout);
    return nKept == nDocks;
}

void PrintRow(const char* szWhat, const std::map<int, Point_t>& points, double Point_t::*pShare)
{
    std::printf("| %s |", szWhat);
    for (const int nDocks : s_xDocks)
    {
        std::printf(" %.2f %% |", 100.0 * (points.at(nDocks).*pShare));
    }
    std::printf(" %.1fx |\n", (points.at(s_nMostDocks).*pShare) / (points.at(s_xDocks.front()).*pShare));
}

bool Check(const char* szLayout, const std::map<int, Point_t>& points)
{
    if (points.at(s_nMostDocks).dController <= 0.0 || points.at(s_xDocks.front()).dController <= 0.0)
    {
        std::printf("%s: not every point was measured: MISSED\n", szLayout);
        return false;
    }
    const double dGrowth = points.at(s_nMostDocks).dController / points.at(s_xDocks.front()).dController;
    const double dAt50 = points.at(50).dController;
    std::printf("%s: 100 docks cost %.1fx 10 docks (target at most %.0fx) %s; 50 docks %.2f%% (target under "
                "%.0f%%) %s\n",
                szLayout, dGrowth, s_dTargetGrowth, dGrowth <= s_dTargetGrowth ? "MET" : "MISSED", 100.0 * dAt50,
                100.0 * s_dTargetShareAt50, dAt50 < s_dTargetShareAt50 ? "MET" : "MISSED");
    return dGrowth <= s_dTargetGrowth && dAt50 < s_dTargetShareAt50;
}

} // namespace

int main(int argc, char** argv)
{
    if (!IsInPrivateNetwork())
    {
        return RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    }
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    VRN::DeviceController::RegisterMetaTypes();
    const int nSeconds = SecondsArgument(argc, argv, s_nDefaultSeconds);
    using VRN::Test::NamespaceAddresses;
    if (!NamespaceAddresses::Add(QStringLiteral("vrn0"), NamespaceAddresses::Range(s_nMostDocks)))
    {
        std::printf("FAILED: the docks' own addresses could not be added\n");
        return 1;
    }
    std::printf("peers: %s; %d s per point\n", qPrintable(PeersExecutable()), nSeconds);

    std::map<int, Point_t> own;
    std::map<int, Point_t> shared;
    bool fAllKept = true;
    for (const bool fOwn : {true, false})
    {
        for (const int nDocks : s_xDocks)
        {
            fAllKept = MeasurePoint(nDocks, fOwn, nSeconds, fOwn ? own[nDocks] : shared[nDocks]) && fAllKept;
        }
    }
    std::printf("\n| docks x 8 bays |");
    for (const int nDocks : s_xDocks)
    {
        std::printf(" %d |", nDocks);
    }
    std::printf(" 100 / 10 |\n|---|---|---|---|---|---|\n");
    PrintRow("simulators (own process), own addresses", own, &Point_t::dPeers);
    PrintRow("simulators (own process), one address", shared, &Point_t::dPeers);
    PrintRow("Corvid controller, own addresses", own, &Point_t::dController);
    PrintRow("Corvid controller, one address", shared, &Point_t::dController);
    std::printf("\n");
    Check("own addresses", own);
    Check("one address", shared);
    return fAllKept ? 0 : 1;
}
