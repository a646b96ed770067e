// A family store with N devices (N = 20 and 200) whose attributes change 10 times a second each,
// for 10 s. Every change takes the program's road: the device's attribute tree announces it, the
// device relays it, its controller relays it with a queued signal, and the store, in a later
// turn of the event loop, writes it into the device's row. The devices are those of the scripted
// test family, on the store base every family store is built on.
//
// Reported per N: the main thread's CPU share over the run, and its CPU time per row update.
// The same run is repeated with the store cut off from the controller's signal, so the store's
// own share shows apart from what the devices and the controller cost.
//
// Targets: under 5 % of one core at 200 devices, and the cost per update at 200 devices at most
// 1.5 times that at 20. Run with a number of seconds as the argument for a shorter run.
//
// The run uses Qt's own event dispatcher, not the GLib one: like the Windows dispatcher of the
// target platform, it wakes the thread once for a batch of posted events, where GLib writes to
// its wake-up descriptor for every queued signal, a cost only Linux with GLib has. Set
// QT_NO_GLIB to an empty value to measure with GLib.

#include "bench/BenchSupport.h"
#include "core/DeviceAttributes.h"
#include "tests/support/devices/FakeScanner.h"
#include "tests/support/stores/ScriptedFamilyStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace
{

constexpr int s_nChangesPerSecond = 10;
constexpr int s_nTickMilliseconds = 10;
constexpr int s_nDefaultSeconds = 10;
constexpr double s_dTargetShare = 0.05;
constexpr double s_dTargetRatio = 1.5;

struct Figures_t
{
    double dShare = 0.0;
    double dMicrosecondsPerUpdate = 0.0;
    qint64 nUpdates = 0;
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool ConnectDevices(VRN::Test::ScriptedFamilyStore& store, int nDevices)
{
    for (int i = 0; i < nDevices; ++i)
    {
        store.GetTestController()->GetScanner()->Plug(QStringLiteral("device%1").arg(i, 3, 10, QLatin1Char('0')));
    }
    store.GetTestController()->GetScanner()->Scan();
    QElapsedTimer clock;
    clock.start();
    while (store.GetDevicesModel()->count() < nDevices && clock.elapsed() < 30000)
    {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return store.GetDevicesModel()->count() == nDevices;
}

// Changes every device's progress 10 times a second, spread over ticks of 10 ms, for the run.
// Counts the rows the store wrote; with bStoreCutOff the store no longer hears the controller.
Figures_t Run(VRN::Test::ScriptedFamilyStore& store, int nDevices, int nSeconds, bool bStoreCutOff)
{
    QList<VRN::DeviceAttributes::Ptr_t> trees;
    for (const QString& sId : store.GetDeviceController()->GetDeviceIds())
    {
        trees.append(store.GetDeviceController()->GetDevice(sId)->GetAttributes());
    }
    if (bStoreCutOff)
    {
        QObject::disconnect(store.GetDeviceController().data(), &VRN::DeviceController::AttributesUpdated, &store,
                            nullptr);
    }
    Figures_t figures;
    const QMetaObject::Connection counter = QObject::connect(store.GetDevicesModel(), &QAbstractItemModel::dataChanged,
                                                             [&figures] { ++figures.nUpdates; });
    const int nTicksPerSecond = 1000 / s_nTickMilliseconds;
    const int nPerTick = nDevices * s_nChangesPerSecond / nTicksPerSecond;
    qint64 nChanges = 0;
    int iNext = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(s_nTickMilliseconds);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        for (int i = 0; i < nPerTick; ++i)
        {
            trees.at(iNext)->SetValue(VRN::DeviceAttributes::Item::sUpdateProgress, static_cast<int>(++nChanges % 101));
            iNext = (iNext + 1) % trees.size();
        }
    });

    QEventLoop loop;
    QTimer::singleShot(nSeconds * 1000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    const double dCpuStart = ThreadCpuSeconds();
    wall.start();
    ticker.start();
    loop.exec();
    ticker.stop();
    const double dCpu = ThreadCpuSeconds() - dCpuStart;
    const double dWall = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    QObject::disconnect(counter);

    figures.dShare = dCpu / dWall;
    const qint64 nCounted = bStoreCutOff ? nChanges : figures.nUpdates;
    figures.dMicrosecondsPerUpdate = nCounted > 0 ? dCpu * 1e6 / static_cast<double>(nCounted) : 0.0;
    figures.nUpdates = nCounted;
    return figures;
}

bool Measure(int nDevices, int nSeconds, Figures_t& whole, Figures_t& withoutStore)
{
    VRN::Test::ScriptedFamilyStore store;
    if (!ConnectDevices(store, nDevices))
    {
        std::fprintf(stderr, "only %d of %d devices arrived\n", store.GetDevicesModel()->count(), nDevices);
        return false;
    }
    whole = Run(store, nDevices, nSeconds, false);
    withoutStore = Run(store, nDevices, nSeconds, true);
    std::printf("%3d devices: %lld row updates in %d s; main thread %.2f %% of one core, %.2f us per update "
                "(without the store: %.2f %%, %.2f us per change; the store's part %.2f us)\n",
                nDevices, static_cast<long long>(whole.nUpdates), nSeconds, whole.dShare * 100.0,
                whole.dMicrosecondsPerUpdate, withoutStore.dShare * 100.0, withoutStore.dMicrosecondsPerUpdate,
                whole.dMicrosecondsPerUpdate - withoutStore.dMicrosecondsPerUpdate);
    const qint64 nExpected = static_cast<qint64>(nDevices) * s_nChangesPerSecond * nSeconds;
    // Every change must reach its row; a tick may be missed when the machine is busy.
    if (whole.nUpdates < nExpected * 9 / 10)
    {
        std::fprintf(stderr, "only %lld of about %lld changes reached the rows\n",
                     static_cast<long long>(whole.nUpdates), static_cast<long long>(nExpected));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
    {
        qputenv("QT_NO_GLIB", "1");
    }
    QCoreApplication app(argc, argv);
    // The devices' arrival is logged at debug level; the figures are what this run prints.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const int nSeconds = VRN::Bench::SecondsArgument(argc, argv, s_nDefaultSeconds);
    Figures_t small;
    Figures_t smallBase;
    Figures_t large;
    Figures_t largeBase;
    if (!Measure(20, nSeconds, small, smallBase) || !Measure(200, nSeconds, large, largeBase))
    {
        return 1;
    }
    const double dRatio = large.dMicrosecondsPerUpdate / small.dMicrosecondsPerUpdate;
    std::printf("cost per update, 200 against 20 devices: %.2fx (limit %.1fx); CPU share at 200 devices: %.2f %% "
                "(limit %.0f %%)\n",
                dRatio, s_dTargetRatio, large.dShare * 100.0, s_dTargetShare * 100.0);
    if (dRatio > s_dTargetRatio || large.dShare > s_dTargetShare)
    {
        std::fprintf(stderr, "over target\n");
        return 1;
    }
    return 0;
}
