// The simulated network peers under a realistic load: 50 charge docks of 8 bays multicasting
// their discovery and heartbeats, 4 gateways on their own threads (ports 3022 to 3025) and 200
// transmitters whose heartbeats every gateway relays to its TCP client, which only drains them.
// It measures the process's CPU time (user and system, every thread) over the wall time of the
// run, as a share of one core; the target is under 10%. It runs inside the private network
// namespace of tools/netns-run, starting itself through it when needed.

#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"
#include "simulation/ZarnSimulatedChargeDockController.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedTransmitterController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using VRN::SimulatedDeviceController;
using namespace VRN::Bench;

constexpr int s_nDocks = 50;
constexpr int s_nGateways = 4;
constexpr int s_nTransmitters = 200;
constexpr quint16 s_wFirstPort = 3022;
constexpr int s_nDefaultSeconds = 60;
constexpr int s_nWarmUpMs = 3000;
constexpr double s_dTargetShare = 0.10;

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

    VRN::Zarn::SimulatedGatewayController gateways;
    auto pTransmitters = QSharedPointer<VRN::Zarn::SimulatedTransmitterController>::create();
    VRN::Zarn::SimulatedChargeDockController docks;
    gateways.ConnectDevicePayloadAvailable(pTransmitters);

    const QList<QVariantMap> gatewaySettings = VRN::Bench::GatewaySettings(s_nGateways, s_wFirstPort);
    QList<QVariantMap> dockSettings;
    for (int i = 1; i <= s_nDocks; ++i)
    {
        dockSettings.append({{"deviceId", QString::number(i)}});
    }
    const QList<QVariantMap> transmitterSettings = VRN::Bench::TransmitterSettings(s_nTransmitters);
    const int nGateways = AddAll(gateways, gatewaySettings);
    std::vector<std::unique_ptr<VRN::Bench::DrainingClient_t>> clients;
    for (int i = 0; i < s_nGateways; ++i)
    {
        clients.push_back(std::make_unique<VRN::Bench::DrainingClient_t>(static_cast<quint16>(s_wFirstPort + i)));
    }
    const int nDocks = AddAll(docks, dockSettings);
    const int nTransmitters = AddAll(*pTransmitters, transmitterSettings);
    std::printf("started: %d gateways, %d docks of 8 bays, %d transmitters\n", nGateways, nDocks, nTransmitters);
    if (nGateways != s_nGateways || nDocks != s_nDocks || nTransmitters != s_nTransmitters)
    {
        std::printf("FAILED: not every simulated device started\n");
        return 1;
    }

    RunFor(s_nWarmUpMs);
    qint64 nBytesBefore = 0;
    for (const auto& pClient : clients)
    {
        nBytesBefore += pClient->nBytes;
    }
    const CpuTime_t before = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(nSeconds * 1000);
    const double dWall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    const CpuTime_t after = CpuSeconds();
    const double dUser = after.dUser - before.dUser;
    const double dSystem = after.dSystem - before.dSystem;
    const double dCpu = dUser + dSystem;
    qint64 nBytes = -nBytesBefore;
    bool bEveryClientFed = true;
    for (const auto& pClient : clients)
    {
        nBytes += pClient->nBytes;
        bEveryClientFed = bEveryClientFed && pClient->nBytes > 0;
    }

    const double dShare = dCpu / dWall;
    std::printf("wall %.1f s, process CPU %.2f s (user %.2f s, system %.2f s): %.1f%% of one core "
                "(target under %.0f%%) %s\n",
                dWall, dCpu, dUser, dSystem, 100.0 * dShare, 100.0 * s_dTargetShare,
                dShare < s_dTargetShare ? "MET" : "MISSED");
    std::printf("relayed to the TCP clients: %.0f bytes/s (%.0f transmitter frames/s per gateway)\n",
                static_cast<double>(nBytes) / dWall, static_cast<double>(nBytes) / dWall / s_nGateways / 127.0);

    gateways.PrepareToQuit();
    docks.PrepareToQuit();
    pTransmitters->PrepareToQuit();
    if (!bEveryClientFed)
    {
        std::printf("FAILED: a gateway relayed nothing to its client\n");
        return 1;
    }
    return 0;
}
