// The real program under Xvfb in the private network while many devices send their heartbeats:
// 50 simulated charge docks of 8 bays, and 200 simulated transmitters heard through 4 simulated
// gateways, 50 through each. The simulators run in this process, the program with a temporary
// home. Once the program lists every gateway and every dock, it is measured for a while (30 s
// unless the first argument says otherwise) on the Corvid page, which lists the docks, and then
// on the gateway page, which lists the gateways that relay the transmitters; each page first
// untouched, then for half that time with the pointer wandering over its rows, which draws frames
// (heartbeats alone change nothing a row shows). Printed: the program's CPU time (every thread)
// over the wall time as a share of one core, and the scene graph's time per frame as the
// program's probe records it, with the number of frames, their median and their 99th percentile.
// Targets: under 10 % of one core, 99th percentile under 16 ms. Before the program, the floor of
// those frame times: a bare window with as many rows drawn like the program's, measured the same
// way while the simulators run, so the software renderer's own cost of such rows shows beside
// the program's. Stops with an error when the program does not list every device, or loses one while
// it is measured. A second argument names another build of the program to measure (the test
// variant, which carries the probe). It runs inside the private network namespace of
// tools/netns-run, starting itself through it when needed.

#include "bench/BenchSimulation.h"
#include "bench/BenchSupport.h"
#include "simulation/ZarnSimulatedChargeDockController.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedTransmitterController.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/ui/RunningApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSharedPointer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace
{

using VRN::SimulatedDeviceController;
using VRN::Test::RunningApplication;
using Item_t = RunningApplication::Item_t;

constexpr int s_nDocks = 50;
constexpr int s_nGateways = 4;
constexpr int s_nTransmittersPerGateway = 50;
constexpr quint16 s_wFirstPort = 3022;
constexpr int s_nDefaultSeconds = 30;
// The program scans every five seconds; linking to a gateway takes a few exchanges more, and on
// a loaded machine the first heartbeats of every dock take a while longer to be heard.
constexpr int s_nListWaitMs = 180000;
// After a page has come in: its rows are made and the program has settled.
constexpr int s_nSettleMs = 3000;
constexpr double s_dTargetShare = 0.10;
constexpr double s_dTargetP99Ms = 16.0;
// How long the pointer rests on a row while it wanders.
constexpr int s_nPointerStepMs = 100;

// The simulated devices: the docks, and per gateway a controller of its own with the transmitters
// it alone relays.
struct Simulators_t
{
    VRN::Zarn::SimulatedChargeDockController docks;
    QList<QSharedPointer<VRN::Zarn::SimulatedGatewayController>> gateways;
    QList<QSharedPointer<VRN::Zarn::SimulatedTransmitterController>> transmitters;
    qint64 nTransmitterFrames = 0;

    ~Simulators_t()
    {
        for (const auto& pTransmitters : qAsConst(transmitters))
        {
            pTransmitters->PrepareToQuit();
        }
        for (const auto& pGateways : qAsConst(gateways))
        {
            pGateways->PrepareToQuit();
        }
        docks.PrepareToQuit();
    }

    bool Start()
    {
        QList<QVariantMap> dockSettings;
        for (int i = 1; i <= s_nDocks; ++i)
        {
            dockSettings.append({{"deviceId", QString::number(i)}, {"networkInterface", "vrn0"}});
        }
        int nDocks = VRN::Bench::AddAll(docks, dockSettings);
        int nGateways = 0;
        int nTransmitters = 0;
        const QList<QVariantMap> gatewaySettings = VRN::Bench::GatewaySettings(s_nGateways, s_wFirstPort);
        for (int i = 0; i < s_nGateways; ++i)
        {
            gateways.append(QSharedPointer<VRN::Zarn::SimulatedGatewayController>::create());
            transmitters.append(QSharedPointer<VRN::Zarn::SimulatedTransmitterController>::create());
            gateways.last()->ConnectDevicePayloadAvailable(transmitters.last());
            QObject::connect(transmitters.last().data(), &SimulatedDeviceController::DevicePayloadAvailable,
                             [this] { ++nTransmitterFrames; });
            nGateways += VRN::Bench::AddAll(*gateways.last(), {gatewaySettings.at(i)});
            nTransmitters += VRN::Bench::AddAll(
                *transmitters.last(),
                VRN::Bench::TransmitterSettings(s_nTransmittersPerGateway, 1001 + i * s_nTransmittersPerGateway));
        }
        std::printf("simulators: %d docks of 8 bays, %d gateways, %d transmitters\n", nDocks, nGateways,
                    nTransmitters);
        return nDocks == s_nDocks && nGateways == s_nGateways &&
               nTransmitters == s_nGateways * s_nTransmittersPerGateway;
    }
};

// The rows of the device list on show; -1 when it cannot be read.
int ListedDevices(RunningApplication& app)
{
    const QList<Item_t> lists = app.ItemsNamed(QStringLiteral("devicesList"));
    return lists.size() == 1 ? lists.constFirst().properties.value(QStringLiteral("count")).toInt() : -1;
}

// Shows the family page of the button and waits until its list holds nDevices rows; the rows
// then listed.
int ShowPage(RunningApplication& app, const QString& sButton, int nDevices)
{
    const std::optional<Item_t> button = app.WaitForSteadyItem(sButton);
    if (!button.has_value())
    {
        return -1;
    }
    app.Click(*button);
    app.WaitForItem(
        [nDevices](const Item_t& item) {
            return item.sName == QStringLiteral("devicesList") &&
                   item.properties.value(QStringLiteral("count")).toInt() == nDevices;
        },
        s_nListWaitMs);
    QTest::qWait(s_nSettleMs);
    return ListedDevices(app);
}

// What the program did over a while.
struct Window_t
{
    double dWall = 0.0;
    double dShare = 0.0;
    qint64 nTransmitterFrames = 0;
    RunningApplication::FrameTimes_t frames;
};

// Measures the program for nMilliseconds; with stops, the pointer goes from one to the next
// meanwhile, as a user's hand wanders over the rows.
std::optional<Window_t> Measure(RunningApplication& app, const Simulators_t& simulators, int nMilliseconds,
                                const QList<QPointF>& stops = {})
{
    const qint64 nPid = app.Process().processId();
    if (!app.StartFrameTimes())
    {
        return std::nullopt;
    }
    const qint64 nFramesBefore = simulators.nTransmitterFrames;
    const double dCpuBefore = VRN::Bench::ProcessCpuSeconds(nPid);
    QElapsedTimer wall;
    wall.start();
    for (qsizetype i = 0; !stops.isEmpty() && wall.elapsed() < nMilliseconds; ++i)
    {
        app.MoveTo(stops.at(i % stops.size()));
        QTest::qWait(s_nPointerStepMs);
    }
    QTest::qWait(static_cast<int>(std::max<qint64>(0, nMilliseconds - wall.elapsed())));
    const double dCpuAfter = VRN::Bench::ProcessCpuSeconds(nPid);
    Window_t window;
    window.dWall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    window.nTransmitterFrames = simulators.nTransmitterFrames - nFramesBefore;
    const std::optional<RunningApplication::FrameTimes_t> frames = app.FrameTimes();
    if (dCpuBefore < 0 || dCpuAfter < 0 || !frames.has_value())
    {
        return std::nullopt;
    }
    window.dShare = (dCpuAfter - dCpuBefore) / window.dWall;
    window.frames = *frames;
    return window;
}

void PrintFrames(const RunningApplication::FrameTimes_t& frames)
{
    const QList<qint64>& durations = frames.durations;
    if (durations.isEmpty())
    {
        std::printf("  frames: none drawn\n");
        return;
    }
    const double dP99Ms = VRN::Bench::Percentile(durations, 0.99) / 1000.0;
    std::printf("  frames: %lld (swapped on the %s), median %.2f ms, p99 %.2f ms (target under %.0f ms) %s\n",
                static_cast<long long>(durations.size() + frames.nDropped),
                frames.fRenderThread ? "render thread" : "window's thread",
                VRN::Bench::Percentile(durations, 0.5) / 1000.0, dP99Ms, s_dTargetP99Ms,
                dP99Ms < s_dTargetP99Ms ? "MET" : "MISSED");
}

// Measures the page on show, first untouched, then with the pointer wandering over its rows, and
// prints the figures; false when the program could not be measured or lost devices meanwhile.
bool MeasurePage(RunningApplication& app, const Simulators_t& simulators, const char* szPage, int nDevices,
                 int nSeconds)
{
    const std::optional<Window_t> untouched = Measure(app, simulators, nSeconds * 1000);
    QList<QPointF> stops;
    for (const Item_t& row : app.ItemsNamed(QStringLiteral("deviceRow")))
    {
        stops.append(QPointF(row.rect.left() + row.rect.width() / 2, row.rect.center().y()));
    }
    const std::optional<Window_t> pointed = Measure(app, simulators, nSeconds * 1000 / 2, stops);
    if (!untouched.has_value() || !pointed.has_value())
    {
        std::printf("FAILED: the program could not be measured\n");
        return false;
    }
    std::printf("%s, %d devices listed, untouched: program %.1f %% of one core over %.0f s (target under %.0f %%) %s\n",
                szPage, nDevices, 100.0 * untouched->dShare, untouched->dWall, 100.0 * s_dTargetShare,
                untouched->dShare < s_dTargetShare ? "MET" : "MISSED");
    std::printf("  transmitter heartbeats relayed meanwhile: %lld (%.0f/s)\n",
                static_cast<long long>(untouched->nTransmitterFrames),
                static_cast<double>(untouched->nTransmitterFrames) / untouched->dWall);
    PrintFrames(untouched->frames);
    std::printf("%s, pointer moving over %lld rows every %d ms: program %.1f %% of one core over %.0f s\n", szPage,
                static_cast<long long>(stops.size()), s_nPointerStepMs, 100.0 * pointed->dShare, pointed->dWall);
    PrintFrames(pointed->frames);
    const int nListed = ListedDevices(app);
    if (nListed != nDevices)
    {
        std::printf("FAILED: %d of %d devices listed after the measurement\n", nListed, nDevices);
        return false;
    }
    return true;
}

// Measures the bare window with as many rows as the Corvid page lists, as the page is measured;
// false when it could not be.
bool MeasureFloor(const VRN::Test::TemporaryHome& home, const Simulators_t& simulators, int nSeconds)
{
    RunningApplication floor;
    if (!floor.Start(QStringLiteral(VRN_BARE_ROWS_WINDOW), home.Environment()))
    {
        std::printf("FAILED: the bare window did not start: %s\n", qPrintable(floor.Error()));
        return false;
    }
    floor.WaitForItem(QStringLiteral("deviceRow"));
    QTest::qWait(s_nSettleMs);
    return MeasurePage(floor, simulators, "floor: bare window with rows like the program's", s_nDocks, nSeconds);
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
    const int nSeconds = VRN::Bench::SecondsArgument(argc, argv, s_nDefaultSeconds);
    std::printf("machine load (1 min average) at the start: %s\n", VRN::Bench::LoadAverage().constData());

    Simulators_t simulators;
    if (!simulators.Start())
    {
        std::printf("FAILED: not every simulated device started\n");
        return 1;
    }
    // The floor first: it does not depend on the program listing every device.
    VRN::Test::TemporaryHome floorHome;
    if (!MeasureFloor(floorHome, simulators, nSeconds))
    {
        return 1;
    }
    const QString sProgram = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(VRN_APP_EXECUTABLE);
    std::printf("program: %s\n", qPrintable(sProgram));
    VRN::Test::TemporaryHome home;
    RunningApplication app;
    if (!app.Start(sProgram, home.Environment()))
    {
        std::printf("FAILED: the program did not start: %s\n", qPrintable(app.Error()));
        return 1;
    }

    // The gateway page shows first: it lists the gateways once the program has linked to them.
    app.WaitForItem(
        [](const Item_t& item) {
            return item.sName == QStringLiteral("devicesList") &&
                   item.properties.value(QStringLiteral("count")).toInt() == s_nGateways;
        },
        s_nListWaitMs);
    const int nGateways = ListedDevices(app);
    const int nDocks = ShowPage(app, QStringLiteral("familyButton3"), s_nDocks);
    std::printf("listed by the program: %d of %d gateways, %d of %d docks\n", nGateways, s_nGateways, nDocks,
                s_nDocks);
    if (nGateways != s_nGateways || nDocks != s_nDocks)
    {
        std::printf("FAILED: the program does not list every device\n");
        return 1;
    }
    if (!MeasurePage(app, simulators, "Corvid page", s_nDocks, nSeconds))
    {
        return 1;
    }
    const int nGatewaysAgain = ShowPage(app, QStringLiteral("familyButton1"), s_nGateways);
    if (nGatewaysAgain != s_nGateways)
    {
        std::printf("FAILED: the gateway page lists %d of %d gateways\n", nGatewaysAgain, s_nGateways);
        return 1;
    }
    if (!MeasurePage(app, simulators, "gateway page", s_nGateways, nSeconds))
    {
        return 1;
    }
    std::printf("machine load (1 min average) at the end: %s\n", VRN::Bench::LoadAverage().constData());
    return 0;
}
