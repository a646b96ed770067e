// The host's work per heartbeat, measured in one process without any network: a transmitter
// heartbeat relayed by a gateway and applied by its transmitter device (values changing from
// heartbeat to heartbeat as a live transmitter's do); a charge dock's device heartbeat that
// reports 32, 64, 128 and 255 bays, which builds the bay maps, and the bay heartbeats that follow
// it; and a gateway's terminal-mode parser reading 64 KiB of noise ("$REG," with a carriage
// return every 61 bytes). It prints medians; the bay rows must grow linearly with the bays.

#include "bench/BenchSupport.h"
#include "core/AttributeMetaTypes.h"
#include "devices/DummyConnector.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/CorvidChargeDockDevice.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "devices/zarn/TransmitterDevice.h"
#include "tests/support/zarn/RelayedFrameSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>

namespace
{

using VRN::Test::RelayedFrameSource;
using VRN::Zarn::ChargeDockDevicePayload;
using DockPayload = ChargeDockDevicePayload::Packet::Payload;
using Command_e = ChargeDockDevicePayload::CommandId_e;

constexpr int s_nTransmitterHeartbeats = 4000;
constexpr int s_nRuns = 5;
constexpr int s_nNoiseBytes = 64 * 1024;
constexpr int s_nNoiseLine = 61;

double MedianUs(QList<qint64> nanoseconds)
{
    return VRN::Bench::Percentile(std::move(nanoseconds), 0.5);
}

// Heartbeats of a simulated transmitter whose counter, battery, temperature and time code move
// on with every heartbeat, the rest staying as they were.
QList<VRN::DevicePayload::Ptr_t> TransmitterRelays(int nCount)
{
    QList<VRN::DevicePayload::Ptr_t> relays;
    relays.reserve(nCount);
    for (int i = 0; i < nCount; ++i)
    {
        RelayedFrameSource::Heartbeat_t heartbeat = RelayedFrameSource::Heartbeat(98, static_cast<quint16>(i + 1));
        heartbeat.wBatteryVoltage = static_cast<quint16>(3900 - i % 50);
        heartbeat.byBatteryStateOfCharge = static_cast<quint8>(80 - i % 7);
        heartbeat.nMcuTemperature = static_cast<qint8>(30 + i % 3);
        heartbeat.dwSamplesSinceMidnight = static_cast<quint32>(48000 * i);
        heartbeat.wRecorder = 2 << 8;
        RelayedFrameSource::Gateway_t gateway;
        gateway.nRssi = static_cast<qint8>(-50 - i % 5);
        relays.append(RelayedFrameSource::Relay(RelayedFrameSource::HeartbeatFrame(heartbeat, 42, 7), gateway));
    }
    return relays;
}

// Microseconds of host work per relayed heartbeat, the device's queued updates included.
double TransmitterHeartbeatUs()
{
    const QList<VRN::DevicePayload::Ptr_t> relays = TransmitterRelays(s_nTransmitterHeartbeats);
    QList<qint64> runs;
    for (int nRun = 0; nRun < s_nRuns; ++nRun)
    {
        VRN::Zarn::TransmitterDevice device(QSharedPointer<VRN::DummyConnector>::create(QStringLiteral("42")));
        QElapsedTimer clock;
        clock.start();
        for (const VRN::DevicePayload::Ptr_t& pRelay : relays)
        {
            device.ReadDevicePayload(pRelay);
            QCoreApplication::processEvents();
        }
        runs.append(clock.nsecsElapsed() / s_nTransmitterHeartbeats);
    }
    return MedianUs(runs);
}

QByteArray DockFrame(Command_e command, const QByteArray& record, quint32 dwDockId)
{
    return VRN::Zarn::ChargeDockPacketBuilder::BuildFramePacket(command, record, dwDockId, 1, 9);
}

QByteArray DeviceHeartbeatFrame(quint8 byBays, quint32 dwDockId)
{
    DockPayload::DeviceHeartbeat_t heartbeat;
    heartbeat.sName = QStringLiteral("Dock");
    heartbeat.byBayCount = byBays;
    heartbeat.abyFirmwareVersion = {1, 2, 3, 4};
    return DockFrame(Command_e::DeviceHeartbeat, DockPayload::RawDeviceHeartbeat_t(heartbeat).ToBytes(), dwDockId);
}

QByteArray BayHeartbeatFrame(quint8 byBay, quint32 dwDockId)
{
    DockPayload::BayHeartbeat_t heartbeat;
    heartbeat.byVersion = ChargeDockDevicePayload::s_byBayHeartbeatVersion;
    heartbeat.byBayIndex = byBay;
    heartbeat.byBayState = 2;
    heartbeat.byBatterySoc = static_cast<quint8>(byBay % 100);
    heartbeat.wBatteryVoltage = 3800;
    heartbeat.wHeartbeatCounter = 5;
    return DockFrame(Command_e::BayHeartbeat, DockPayload::RawBayHeartbeat_t(heartbeat).ToBytes(), dwDockId);
}

void Apply(VRN::Zarn::ChargeDockDevice& dock, const QByteArray& frame)
{
    dock.HandleCrc16Packet(VRN::ICrc16SerialProtocol::Command_e::Standard,
                           VRN::ICrc16SerialProtocol::SubCommand_e::ChargeDock, frame);
    QCoreApplication::processEvents();
}

// A dock's first device heartbeat reporting the bays (it builds their maps), in milliseconds,
// and then one bay heartbeat of each bay, in microseconds each.
void DockRow(quint8 byBays)
{
    QList<qint64> deviceRuns;
    QList<qint64> bayRuns;
    for (int nRun = 0; nRun < s_nRuns; ++nRun)
    {
        // Every dock has its own id, as the connectors of one process must.
        const quint32 dwDockId = 1000u * byBays + static_cast<quint32>(nRun);
        const QByteArray deviceFrame = DeviceHeartbeatFrame(byBays, dwDockId);
        QList<QByteArray> bayFrames;
        for (int nBay = 0; nBay < byBays; ++nBay)
        {
            bayFrames.append(BayHeartbeatFrame(static_cast<quint8>(nBay), dwDockId));
        }
        VRN::Zarn::CorvidChargeDockDevice dock(QSharedPointer<VRN::DummyConnector>::create(QString::number(dwDockId)),
                                               nullptr);
        QElapsedTimer clock;
        clock.start();
        Apply(dock, deviceFrame);
        deviceRuns.append(clock.nsecsElapsed());
        clock.restart();
        for (const QByteArray& frame : std::as_const(bayFrames))
        {
            Apply(dock, frame);
        }
        bayRuns.append(clock.nsecsElapsed() / byBays);
    }
    const double dDeviceMs = MedianUs(deviceRuns) / 1000.0;
    std::printf("%5d bays: device heartbeat %9.2f ms (%7.1f us per bay), bay heartbeat %7.1f us\n", byBays, dDeviceMs,
                1000.0 * dDeviceMs / byBays, MedianUs(bayRuns));
}

QByteArray TerminalNoise()
{
    const QByteArray line = QByteArray("$REG,").repeated((s_nNoiseLine - 1) / 5) + '\r';
    return line.repeated(s_nNoiseBytes / s_nNoiseLine + 1).left(s_nNoiseBytes);
}

// Milliseconds to read the noise through to its end, as the gateway does, message by message.
double TerminalNoiseMs(const QByteArray& noise)
{
    using Parser = VRN::Zarn::GatewayPacketParser;
    QElapsedTimer clock;
    clock.start();
    quint32 dwOffset = 0;
    int nMessages = 0;
    while (dwOffset < static_cast<quint32>(noise.size()))
    {
        Parser::OperationMode_e mode{};
        Parser::TerminalCommand_e command{};
        quint16 wRegister = 0;
        QByteArray value;
        quint32 dwNext = 0;
        nMessages += Parser::ParseNextTerminalModePacket(noise, dwOffset, mode, command, wRegister, value, dwNext);
        if (dwNext <= dwOffset)
        {
            break;
        }
        dwOffset = dwNext;
    }
    const double dMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("terminal noise: %d bytes read in %.1f ms, %d messages found\n", static_cast<int>(noise.size()), dMs,
                nMessages);
    return dMs;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    VRN::AttributeMetaTypes::Register();

    std::printf("transmitter heartbeat: %.1f us per relayed heartbeat (median of %d runs of %d)\n",
                TransmitterHeartbeatUs(), s_nRuns, s_nTransmitterHeartbeats);
    std::printf("dock heartbeats, median of %d docks each:\n", s_nRuns);
    for (const quint8 byBays : {32, 64, 128, 255})
    {
        DockRow(byBays);
    }
    const QByteArray noise = TerminalNoise();
    QList<qint64> noiseRuns;
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        noiseRuns.append(static_cast<qint64>(TerminalNoiseMs(noise) * 1e6));
    }
    std::printf("terminal noise: median %.1f ms\n", MedianUs(noiseRuns) / 1000.0);
    return 0;
}
