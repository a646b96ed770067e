// 50 simulated charge docks of 8 bays, watched by one Corvid charge-dock controller in the same
// process. It measures the process's CPU time over the wall time, as a share of one core: first
// the simulators alone, then simulators and controller together (the docks found, heartbeats
// applied bay by bay); the target for the total is under 10%. Every dock must be found. It runs
// inside the private network namespace of tools/netns-run, starting itself through it when needed.

#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"
#include "devices/zarn/CorvidChargeDockController.h"
#include "simulation/ZarnSimulatedChargeDockController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>

namespace
{

using namespace VRN::Bench;

constexpr int s_nDocks = 50;
constexpr int s_nDefaultSeconds = 60;
constexpr int s_nSimulatorsAloneSeconds = 20;
constexpr int s_nFindMs = 60000;
constexpr double s_dTargetShare = 0.10;

// CPU share of one core over the given time.
double MeasureShare(int nSeconds)
{
    const CpuTime_t before = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(nSeconds * 1000);
    const CpuTime_t after = CpuSeconds();
    const double dCpu = (after.dUser - before.dUser) + (after.dSystem - before.dSystem);
    return dCpu / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
    {
        return RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    }
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    VRN::DeviceController::RegisterMetaTypes();
    const int nSeconds = VRN::Bench::SecondsArgument(argc, argv, s_nDefaultSeconds);

    VRN::Zarn::SimulatedChargeDockController docks;
    QList<QVariantMap> dockSettings;
    for (int i = 1; i <= s_nDocks; ++i)
    {
        dockSettings.append({{"deviceId", QString::number(i)}, {"networkInterface", "vrn0"}});
    }
    if (AddAll(docks, dockSettings) != s_nDocks)
    {
        std::printf("FAILED: not every simulated dock started\n");
        return 1;
    }
    const double dSimulators = MeasureShare(std::min(nSeconds, s_nSimulatorsAloneSeconds));
    std::printf("simulators alone: %.1f%% of one core\n", 100.0 * dSimulators);

    VRN::Zarn::CorvidChargeDockController controller({});
    controller.StartScanner();
    QElapsedTimer finding;
    finding.start();
    while (controller.GetDeviceIds().size() < s_nDocks && finding.elapsed() < s_nFindMs)
    {
        RunFor(500);
    }
    std::printf("docks found: %lld of %d after %.1f s\n", static_cast<long long>(controller.GetDeviceIds().size()),
                s_nDocks, static_cast<double>(finding.elapsed()) / 1000.0);
    if (controller.GetDeviceIds().size() != s_nDocks)
    {
        std::printf("FAILED: not every dock was found\n");
        return 1;
    }
    const double dTotal = MeasureShare(nSeconds);
    std::printf("simulators and controller: %.1f%% of one core over %d s (target under %.0f%%) %s\n",
                100.0 * dTotal, nSeconds, 100.0 * s_dTargetShare, dTotal < s_dTargetShare ? "MET" : "MISSED");
    const bool fAllKept = controller.GetDeviceIds().size() == s_nDocks;
    controller.PrepareToQuit();
    docks.PrepareToQuit();
    if (!fAllKept)
    {
        std::printf("FAILED: docks were lost while they kept sending\n");
        return 1;
    }
    return 0;
}
