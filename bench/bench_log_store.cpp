// Log records from four threads through the log store: the cost of one log call on the calling
// thread (a Qt message through the logging core, and the store's own hand-over of a record that
// is already made), the writer thread's throughput, and the main thread's share for the rows of
// logModel, in runs of different size (the share per record must not grow with the number of
// records). Every record must reach the file, in order per thread. Runs in a temporary home, so
// no real log folder is touched, and inside the private network namespace (starting itself
// through tools/netns-run when needed), because the application store it runs under starts the
// gateways' network discovery.
#include "bench/BenchSupport.h"
#include "core/LoggerHub.h"
#include "stores/LoggerStore.h"
#include "tests/support/TemporaryHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace
{

constexpr int s_nThreads = 4;
using Clock_t = std::chrono::steady_clock;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double MsSince(Clock_t::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock_t::now() - start).count();
}

QByteArray FileTail(const QString& sPath)
{
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly))
    {
        return {};
    }
    file.seek(std::max<qint64>(0, file.size() - 4096));
    return file.readAll();
}

// Every record of the run is in the file, in order per thread.
bool AllRecordsInOrder(const QString& sPath, int nRun, int nPerThread)
{
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly))
    {
        return false;
    }
    const QRegularExpression record(QStringLiteral("\\{msg: bench %1 (\\d) (\\d+)\\}$").arg(nRun));
    std::vector<int> next(s_nThreads, 0);
    while (!file.atEnd())
    {
        const QString sLine = QString::fromUtf8(file.readLine()).trimmed();
        const QRegularExpressionMatch match = record.match(sLine);
        if (!match.hasMatch())
        {
            continue;
        }
        const int nThread = match.captured(1).toInt();
        if (match.captured(2).toInt() != next[nThread]++)
        {
            return false;
        }
    }
    return std::all_of(next.cbegin(), next.cend(), [nPerThread](int nCount) { return nCount == nPerThread; });
}

// How a producer logs: a Qt message, as the application's code does, or a record handed
// straight to the store, which leaves out the logging core's formatting and time stamp.
enum class Path_e
{
    QtMessage,
    HandOver
};

void LogOne(VRN::LoggerStore& store, Path_e path, int nRun, int nThread, int i, double& dCallNs)
{
    if (path == Path_e::QtMessage)
    {
        const Clock_t::time_point before = Clock_t::now();
        qInfo("bench %d %d %d", nRun, nThread, i);
        dCallNs = std::chrono::duration<double, std::nano>(Clock_t::now() - before).count();
        return;
    }
    const QMessageLogContext context(__FILE__, __LINE__, Q_FUNC_INFO, "default");
    const VRN::LogData record(QtInfoMsg, context, QString::asprintf("bench %d %d %d", nRun, nThread, i));
    const Clock_t::time_point before = Clock_t::now();
    store.LogHandler(record);
    dCallNs = std::chrono::duration<double, std::nano>(Clock_t::now() - before).count();
}

bool RunOnce(QCoreApplication& application, VRN::LoggerStore& store, Path_e path, int nRun, int nRecords)
{
    const int nPerThread = nRecords / s_nThreads;
    std::vector<std::vector<double>> callNs(s_nThreads, std::vector<double>(static_cast<size_t>(nPerThread)));
    std::atomic<int> nFinished{0};
    const QString sSentinel = QStringLiteral("bench sentinel %1").arg(nRun);
    const QByteArray sentinelLine = ("{msg: " + sSentinel + "}").toUtf8();

    const double dMainCpuStart = ThreadCpuMs();
    const Clock_t::time_point start = Clock_t::now();
    std::vector<std::thread> producers;
    for (int t = 0; t < s_nThreads; ++t)
    {
        producers.emplace_back([&store, path, t, nRun, nPerThread, &callNs, &nFinished] {
            for (int i = 0; i < nPerThread; ++i)
            {
                LogOne(store, path, nRun, t, i, callNs[t][static_cast<size_t>(i)]);
            }
            ++nFinished;
        });
    }

    // The main thread keeps its event loop turning, as the application's would; once the
    // producers are done it logs a sentinel, whose row comes after every producer's row.
    double dProducersMs = 0;
    double dRowsMs = 0;
    double dMainCpuMs = 0;
    double dWriterMs = 0;
    bool bSentinelLogged = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!bSentinelLogged && nFinished.load() == s_nThreads)
        {
            dProducersMs = MsSince(start);
            qInfo().noquote() << sSentinel;
            bSentinelLogged = true;
        }
        QSListModel* pRows = store.GetUiMessageModel();
        if (bSentinelLogged && dRowsMs == 0 && pRows->count() > 0 &&
            pRows->get(pRows->count() - 1).value("msg").toString() == sSentinel)
        {
            dRowsMs = MsSince(start);
            dMainCpuMs = ThreadCpuMs() - dMainCpuStart;
        }
        if (bSentinelLogged && dWriterMs == 0 && FileTail(store.GetLogFileName()).contains(sentinelLine))
        {
            dWriterMs = MsSince(start);
        }
        if (dRowsMs > 0 && dWriterMs > 0)
        {
            application.quit();
        }
    });
    poll.start(5);
    application.exec();
    for (std::thread& producer : producers)
    {
        producer.join();
    }

    std::vector<double> all;
    for (const std::vector<double>& perThread : callNs)
    {
        all.insert(all.end(), perThread.cbegin(), perThread.cend());
    }
    std::sort(all.begin(), all.end());
    const auto percentile = [&all](double dFraction) {
        return all[std::min(all.size() - 1, static_cast<size_t>(dFraction * static_cast<double>(all.size())))] / 1e3;
    };
    const bool bComplete = AllRecordsInOrder(store.GetLogFileName(), nRun, nPerThread);
    std::printf("%d records from %d threads, %s:\n", nRecords, s_nThreads,
                path == Path_e::QtMessage ? "logged as Qt messages" : "handed to the store");
    std::printf("  call on the calling thread: median %.2f us, p99 %.2f us, max %.1f us\n", percentile(0.5),
                percentile(0.99), all.back() / 1e3);
    std::printf("  producers done after %.0f ms\n", dProducersMs);
    std::printf("  writer: every line written after %.0f ms, %.0f records/s\n", dWriterMs,
                nRecords / (dWriterMs / 1e3));
    std::printf("  main thread: rows caught up after %.0f ms, %.2f us CPU per record, %d rows kept\n", dRowsMs,
                dMainCpuMs * 1e3 / nRecords, store.GetUiMessageModel()->count());
    std::printf("  every record in the file, in order per thread: %s\n", bComplete ? "yes" : "NO");
    return bComplete && store.GetUiMessageModel()->count() == static_cast<int>(store.GetUiMessageLimit());
}

} // namespace

int main(int argc, char** argv)
{
    if (!VRN::Bench::IsInPrivateNetwork())
    {
        return VRN::Bench::RestartInPrivateNetwork(VRN_NETNS_RUN, argv);
    }
    const VRN::Test::TemporaryHome home;
    QCoreApplication application(argc, argv);
    VRN::LoggerStore& store = VRN::LoggerStore::GetInstance();
    VRN::LoggerHub::Initialize(&store);
    const bool bOk = RunOnce(application, store, Path_e::QtMessage, 1, 50000) &&
                     RunOnce(application, store, Path_e::QtMessage, 2, 200000) &&
                     RunOnce(application, store, Path_e::HandOver, 3, 200000);
    VRN::LoggerHub::Reset();
    return bOk ? 0 : 1;
}
