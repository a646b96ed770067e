// Transmitters heard through gateways under a realistic load: 50, 100, 200 and 400 simulated
// transmitters whose heartbeats 4 simulated gateways (ports 3022 to 3025) relay over TCP to a
// gateway controller, wired to a transmitter controller as its owner wires it. The simulated
// devices run in a separate process (bench_peers), so this process holds only the host's code.
// For each count it prints the host's CPU time (user and system, every thread) over wall time as
// a share of one core, the peers' share, and the host's work per relayed frame in microseconds:
// the host's CPU time over the frames the gateway controller handed on. The targets are a share
// at 400 at most 9 times that at 50, and under 60 us per frame. It runs inside the private
// network namespace of tools/netns-run, starting itself through it when needed.
//
//   bench_transmitters [SECONDS]   how long each point is measured (20 s without it)
#include "bench/BenchPeers.h"
#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/TransmitterController.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <array>
#include <cstdio>
#include <map>

namespace
{

using namespace VRN::Bench;

constexpr std::array<int, 4> s_xTransmitters{50, 100, 200, 400};
constexpr int s_nGateways = 4;
constexpr int s_nDefaultSeconds = 20;
constexpr int s_nWarmUpMs = 3000;
constexpr int s_nPeersStartMs = 60000;
constexpr int s_nSettleMs = 120000;
constexpr double s_dTargetGrowth = 9.0;
constexpr double s_dTargetFrameUs = 60.0;

struct Point_t
{
    double dHost = 0.0;
    double dPeers = 0.0;
    double dFramesPerSecond = 0.0;
    double dFrameUs = 0.0;
};

bool MeasurePoint(int nTransmitters, int nSeconds, Point_t& point)
{
    PeersProcess peers;
    if (!peers.Start({QStringLiteral("transmitters"), QString::number(nTransmitters)}, s_nPeersStartMs))
    {
        std::printf("FAILED: the simulated gateways and transmitters did not start\n");
        return false;
    }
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
    const bool fSettled = WaitFor(&transmitters, &VRN::DeviceController::DeviceAdded, s_nSettleMs, [&] {
        return gateways.GetDeviceIds().size() == s_nGateways && transmitters.GetDeviceIds().size() == nTransmitters;
    });
    if (!fSettled)
    {
        std::printf("FAILED: %d transmitters: the host linked %d gateways and knows %d transmitters\n", nTransmitters,
                    static_cast<int>(gateways.GetDeviceIds().size()),
                    static_cast<int>(transmitters.GetDeviceIds().size()));
        return false;
    }
    RunFor(s_nWarmUpMs);
    const qint64 nRelayedBefore = nRelayed;
    const Stretch_t stretch = MeasureStretch(peers, nSeconds);
    const qint64 nFrames = nRelayed - nRelayedBefore;
    point.dHost = stretch.OwnShare();
    point.dPeers = stretch.PeersShare();
    point.dFramesPerSecond = static_cast<double>(nFrames) / stretch.dWall;
    point.dFrameUs = nFrames > 0 ? 1e6 * stretch.dOwnCpu / static_cast<double>(nFrames) : 0.0;
    std::printf("%3d transmitters: host %.2f%%, peers %.1f%% of one core, %.0f frames/s, %.1f us per frame "
                "(load %s)\n",
                nTransmitters, 100.0 * point.dHost, 100.0 * point.dPeers, point.dFramesPerSecond, point.dFrameUs,
                LoadAverage().constData());
    std::fflush(stdout);
    if (nFrames == 0)
    {
        std::printf("FAILED: no relayed frame reached the transmitter controller\n");
        return false;
    }
    return true;
}

void PrintRow(const char* szWhat, const char* szFormat, const std::map<int, Point_t>& points, double Point_t::*pValue,
              double dScale)
{
    std::printf("| %s |", szWhat);
    for (const int nTransmitters : s_xTransmitters)
    {
        std::printf(szFormat, dScale * (points.at(nTransmitters).*pValue));
    }
    std::printf("\n");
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
    const int nSeconds = SecondsArgument(argc, argv, s_nDefaultSeconds);
    std::printf("peers: %s; %d s per point\n", qPrintable(PeersExecutable()), nSeconds);

    std::map<int, Point_t> points;
    for (const int nTransmitters : s_xTransmitters)
    {
        if (!MeasurePoint(nTransmitters, nSeconds, points[nTransmitters]))
        {
            return 1;
        }
    }
    std::printf("\n| transmitters through %d gateways |", s_nGateways);
    for (const int nTransmitters : s_xTransmitters)
    {
        std::printf(" %d |", nTransmitters);
    }
    std::printf("\n|---|---|---|---|---|\n");
    PrintRow("simulators (own process)", " %.1f %% |", points, &Point_t::dPeers, 100.0);
    PrintRow("host (gateway and transmitter controllers)", " %.2f %% |", points, &Point_t::dHost, 100.0);
    PrintRow("relayed frames per second", " %.0f |", points, &Point_t::dFramesPerSecond, 1.0);
    PrintRow("host work per relayed frame", " %.1f us |", points, &Point_t::dFrameUs, 1.0);

    const double dGrowth = points.at(s_xTransmitters.back()).dHost / points.at(s_xTransmitters.front()).dHost;
    const double dFrameUs = points.at(200).dFrameUs;
    std::printf("\n400 transmitters cost %.1fx 50 (target at most %.0fx) %s\n", dGrowth, s_dTargetGrowth,
                dGrowth <= s_dTargetGrowth ? "MET" : "MISSED");
    std::printf("host work per relayed frame at 200 transmitters: %.1f us (target under %.0f us) %s\n", dFrameUs,
                s_dTargetFrameUs, dFrameUs < s_dTargetFrameUs ? "MET" : "MISSED");
    return 0;
}
