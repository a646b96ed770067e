// Transmitters heard through gateways under a realistic load: 200 simulated transmitters whose
// heartbeats 4 simulated gateways (on their own threads, ports 3022 to 3025) relay over TCP to a
// gateway controller, wired to a transmitter controller as its owner wires it, all in one process.
// It first runs the simulators alone, each gateway relaying to a client that only drains what it
// gets, then the whole chain. It prints the process's CPU time (user and system, every thread)
// over wall time as a share of one core for both runs, and the host's work per relayed frame in
// microseconds: the CPU time the whole chain takes beyond the simulators, over the frames the
// gateway controller handed on. The target is a total under 10%. It runs inside the private
// network namespace of tools/netns-run, starting itself through it when needed.
#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/TransmitterController.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedTransmitterController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using VRN::Bench::CpuTime_t;

constexpr int s_nGateways = 4;
constexpr int s_nTransmitters = 200;
constexpr quint16 s_wFirstPort = 3022;
constexpr int s_nDefaultSeconds = 60;
constexpr int s_nWarmUpMs = 3000;
constexpr int s_nSettleMs = 60000;
constexpr double s_dTargetShare = 0.10;

struct Run_t
{
    double dWall = 0.0;
    CpuTime_t cpu;

    double Share() const { return cpu.Total() / dWall; }
};

// Measures the process over the given time; the load must have settled.
Run_t Measure(int nSeconds)
{
    const CpuTime_t before = VRN::Bench::CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    VRN::Bench::RunFor(nSeconds * 1000);
    Run_t run;
    run.dWall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    run.cpu = VRN::Bench::CpuSeconds() - before;
    return run;
}

void Print(const char* szWhat, const Run_t& run)
{
    std::printf("%s: wall %.1f s, process CPU %.2f s (user %.2f s, system %.2f s): %.1f%% of one core\n", szWhat,
                run.dWall, run.cpu.Total(), run.cpu.dUser, run.cpu.dSystem, 100.0 * run.Share());
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
    {
        return VRN::Bench::RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    }
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int nSeconds = VRN::Bench::SecondsArgument(argc, argv, s_nDefaultSeconds);

    auto pSimulatedGateways = QSharedPointer<VRN::Zarn::SimulatedGatewayController>::create();
    auto pSimulatedTransmitters = QSharedPointer<VRN::Zarn::SimulatedTransmitterController>::create();
    pSimulatedGateways->ConnectDevicePayloadAvailable(pSimulatedTransmitters);
    const QList<QVariantMap> gatewaySettings = VRN::Bench::GatewaySettings(s_nGateways, s_wFirstPort);
    const QList<QVariantMap> transmitterSettings = VRN::Bench::TransmitterSettings(s_nTransmitters);
    const int nGateways = VRN::Bench::AddAll(*pSimulatedGateways, gatewaySettings);
    const int nTransmitters = VRN::Bench::AddAll(*pSimulatedTransmitters, transmitterSettings);
    std::printf("started: %d simulated gateways, %d simulated transmitters\n", nGateways, nTransmitters);
    if (nGateways != s_nGateways || nTransmitters != s_nTransmitters)
    {
        std::printf("FAILED: not every simulated device started\n");
        return 1;
    }

    // The simulators alone, relaying to clients that only drain.
    Run_t simulators;
    {
        std::vector<std::unique_ptr<VRN::Bench::DrainingClient_t>> clients;
        for (int i = 0; i < s_nGateways; ++i)
        {
            clients.push_back(std::make_unique<VRN::Bench::DrainingClient_t>(static_cast<quint16>(s_wFirstPort + i)));
        }
        VRN::Bench::RunFor(s_nWarmUpMs);
        simulators = Measure(nSeconds);
    }
    Print("simulators alone", simulators);

    // The whole chain.
    VRN::Zarn::GatewayController gateways(nullptr);
    VRN::Zarn::TransmitterController transmitters;
    qint64 nRelayed = 0;
    QObject::connect(&gateways, &VRN::DeviceController::DevicePayloadAvailable, &transmitters,
                     [&](VRN::DevicePayload::Ptr_t pPayload) {
                         ++nRelayed;
                         transmitters.RequestSendDevicePayload(pPayload);
                     });
    QObject::connect(&transmitters, &VRN::DeviceController::DevicePayloadAvailable, &gateways,
                     &VRN::Zarn::GatewayController::RequestSendDevicePayload);
    gateways.StartScanner();
    const bool bSettled = VRN::Bench::WaitFor(&transmitters, &VRN::DeviceController::DeviceAdded, s_nSettleMs, [&] {
        return gateways.GetDeviceIds().size() == s_nGateways && transmitters.GetDeviceIds().size() == s_nTransmitters;
    });
    std::printf("host: %d gateways linked, %d transmitter devices\n", static_cast<int>(gateways.GetDeviceIds().size()),
                static_cast<int>(transmitters.GetDeviceIds().size()));
    if (!bSettled)
    {
        std::printf("FAILED: the host did not find every gateway and transmitter\n");
        return 1;
    }
    VRN::Bench::RunFor(s_nWarmUpMs);
    const qint64 nRelayedBefore = nRelayed;
    const Run_t total = Measure(nSeconds);
    const qint64 nFrames = nRelayed - nRelayedBefore;
    Print("simulators and host", total);

    const double dHostCpu = total.cpu.Total() - simulators.Share() * total.dWall;
    std::printf("relayed frames handed on by the gateway controller: %lld (%.0f/s)\n", static_cast<long long>(nFrames),
                static_cast<double>(nFrames) / total.dWall);
    std::printf("host work per relayed frame: %.1f us\n", nFrames > 0 ? 1e6 * dHostCpu / nFrames : 0.0);
    std::printf("total %.1f%% of one core (target under %.0f%%) %s\n", 100.0 * total.Share(), 100.0 * s_dTargetShare,
                total.Share() < s_dTargetShare ? "MET" : "MISSED");

    gateways.PrepareToQuit();
    transmitters.PrepareToQuit();
    pSimulatedTransmitters->PrepareToQuit();
    pSimulatedGateways->PrepareToQuit();
    if (nFrames == 0)
    {
        std::printf("FAILED: no relayed frame reached the transmitter controller\n");
        return 1;
    }
    return 0;
}
