// The simulated network peers of the load benchmarks, in a process of their own:
//   bench_peers docks N own|shared   N simulated charge docks of 8 bays, each sending from an
//                                    address of its own (192.168.0.101 on, which the benchmark
//                                    adds to the namespace's interface) or all from one address
//   bench_peers transmitters N       4 simulated gateways (ports 3022 to 3025) relaying N
//                                    simulated transmitters
// It prints "ready" once every device runs, and ends when its input closes. Started by
// bench_docks and bench_transmitters inside their private network namespace, never alone.
#include "bench/BenchPeers.h"
#include "bench/BenchSimulation.h"
#include "simulation/ZarnSimulatedChargeDockController.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedTransmitterController.h"
#include "tests/support/net/NamespaceAddresses.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>

namespace
{

constexpr int s_nGateways = 4;
constexpr quint16 s_wFirstGatewayPort = 3022;
QList<QVariantMap> DockSettings(int nCount, bool fOwnAddresses)
{
    const QList<QHostAddress> addresses = VRN::Test::NamespaceAddresses::Range(nCount);
    QList<QVariantMap> settings;
    for (int i = 0; i < nCount; ++i)
    {
        QVariantMap dock{{"deviceId", QString::number(i + 1)}, {"networkInterface", "vrn0"}};
        if (fOwnAddresses)
        {
            dock.insert("senderIp", addresses.at(i).toString());
        }
        settings.append(dock);
    }
    return settings;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_peers docks N own|shared | bench_peers transmitters N\n");
    return 2;
}

void Ready()
{
    std::printf("%s\n", VRN::Bench::s_PeersReady.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
    {
        std::fprintf(stderr, "bench_peers runs only inside the private network of its benchmark\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() < 2)
    {
        return Usage();
    }
    const QString sMode = arguments.at(0);
    const int nCount = arguments.at(1).toInt();

    // The benchmark closes the pipe when it is done with the peers, or when it ends.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
        {
            app.quit();
        }
    });

    auto pDocks = QSharedPointer<VRN::Zarn::SimulatedChargeDockController>::create();
    auto pGateways = QSharedPointer<VRN::Zarn::SimulatedGatewayController>::create();
    auto pTransmitters = QSharedPointer<VRN::Zarn::SimulatedTransmitterController>::create();
    if (sMode == QLatin1String("docks") && arguments.size() == 3)
    {
        const bool fOwn = arguments.at(2) == QLatin1String("own");
        if (VRN::Bench::AddAll(*pDocks, DockSettings(nCount, fOwn)) != nCount)
        {
            std::printf("FAILED: not every simulated dock started\n");
            return 1;
        }
    }
    else if (sMode == QLatin1String("transmitters"))
    {
        pGateways->ConnectDevicePayloadAvailable(pTransmitters);
        if (VRN::Bench::AddAll(*pGateways, VRN::Bench::GatewaySettings(s_nGateways, s_wFirstGatewayPort)) !=
                s_nGateways ||
            VRN::Bench::AddAll(*pTransmitters, VRN::Bench::TransmitterSettings(nCount)) != nCount)
        {
            std::printf("FAILED: not every simulated gateway and transmitter started\n");
            return 1;
        }
    }
    else
    {
        return Usage();
    }
    Ready();
    const int nResult = QCoreApplication::exec();
    pTransmitters->PrepareToQuit();
    pGateways->PrepareToQuit();
    pDocks->PrepareToQuit();
    return nResult;
}
