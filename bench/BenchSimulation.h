#pragma once

#include "simulation/SimulatedDeviceController.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <QTimer>
#include <QVariantMap>

#include <sys/resource.h>

// What the benchmarks of the simulated network peers share: the CPU clock, the start of many
// simulated devices and a client draining a simulated gateway.
namespace VRN::Bench
{

struct CpuTime_t
{
    double dUser = 0.0;
    double dSystem = 0.0;

    double Total() const { return dUser + dSystem; }
    CpuTime_t operator-(const CpuTime_t& other) const { return {dUser - other.dUser, dSystem - other.dSystem}; }
};

// The process's CPU time so far, every thread.
inline CpuTime_t CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

inline void RunFor(int nMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(nMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Adds one device per settings map and counts the successes.
inline int AddAll(SimulatedDeviceController& controller, const QList<QVariantMap>& devices)
{
    int nAdded = 0;
    int nAnswers = 0;
    QEventLoop loop;
    QObject::connect(&controller, &SimulatedDeviceController::OperationCompleted, &loop,
                     [&](const SimulatedDeviceController::Response_t& response) {
                         nAdded += response.first == SimulatedDeviceController::Success ? 1 : 0;
                         if (++nAnswers == devices.size())
                         {
                             loop.quit();
                         }
                     });
    for (const QVariantMap& settings : devices)
    {
        controller.RequestAddDevice(settings);
    }
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return nAdded;
}

// Settings of nCount simulated gateways with distinct ids, consecutive ports from wFirstPort and
// distinct MAC addresses.
inline QList<QVariantMap> GatewaySettings(int nCount, quint16 wFirstPort)
{
    QList<QVariantMap> settings;
    for (int i = 0; i < nCount; ++i)
    {
        const QString sMac = QStringLiteral("aa:bb:cc:dd:ee:%1").arg(i + 1, 2, 16, QLatin1Char('0'));
        settings.append({{"deviceId", QString::number(9001 + i)}, {"port", wFirstPort + i}, {"macAddress", sMac}});
    }
    return settings;
}

// Settings of nCount simulated transmitters with consecutive ids from nFirstId.
inline QList<QVariantMap> TransmitterSettings(int nCount, int nFirstId = 1001)
{
    QList<QVariantMap> settings;
    for (int i = 0; i < nCount; ++i)
    {
        settings.append({{"deviceId", QString::number(nFirstId + i)}});
    }
    return settings;
}

// A TCP client of one simulated gateway (at the simulators' default address) that reads and
// counts what arrives.
struct DrainingClient_t
{
    QTcpSocket socket;
    qint64 nBytes = 0;

    explicit DrainingClient_t(quint16 wPort)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { nBytes += socket.readAll().size(); });
        socket.connectToHost(QHostAddress(QStringLiteral("192.168.0.2")), wPort);
    }
};

} // namespace VRN::Bench
