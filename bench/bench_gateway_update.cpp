// A firmware update of a ZARN gateway on USB with an image of 2000 lines of 46 bytes, served
// through the whole host stack (package controller, gateway device, USB connector, FTDI layer) to
// a gateway emulator on a virtual USB port. The emulator runs on its own thread and times, for
// every acknowledged line, the span from the acknowledgement's last byte leaving it to the next
// line arriving: that is the host's turnaround. The span from the bootloader's answer to the
// host's probe to the first line arriving is the host's as well. A pseudo-terminal has no baud
// rate, so the wire time of a line is computed: the 0x02 start byte, the line and the 6-byte
// acknowledgement, at 10 bits per byte and 38400 baud. The host's time must stay under 1% of the
// summed wire time.

#include "bench/BenchSupport.h"
#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/ZarnGatewayFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"
#include "tests/zarn/GatewayTestKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{

using VRN::Bench::Percentile;
using VRN::Bench::WaitFor;
using VRN::Test::UsbGatewayEmulator;

constexpr int s_nLines = 2000;
constexpr int s_nLineLength = 46;
// Start byte before the line, acknowledgement after it.
constexpr int s_nLineOverhead = 1 + 6;
constexpr double s_dBaudRate = 38400.0;
constexpr double s_dBitsPerByte = 10.0;
constexpr double s_dMaxHostShare = 0.01;
constexpr int s_nGiveUpMs = 5 * 60 * 1000;
const QString s_sVersion = QStringLiteral("1.11.1");

// Lines of 45 hexadecimal characters and a line feed, in the manner of an S-record file.
QByteArray Image()
{
    QByteArray image;
    quint32 dwState = 0x12345678;
    for (int i = 0; i < s_nLines; ++i)
    {
        QByteArray line = QByteArrayLiteral("S1");
        while (line.size() < s_nLineLength - 1)
        {
            dwState = dwState * 1664525u + 1013904223u;
            line.append(QByteArray::number(dwState >> 28, 16).toUpper());
        }
        image.append(line).append('\n');
    }
    return image;
}

// What the emulator counted, read on its own thread.
struct Figures_t
{
    int nLines = 0;
    int nReboots = 0;
    quint64 qwDropped = 0;
    QString sFailure;
    QList<qint64> turnarounds;
    qint64 nConfirmationToFirstLine = -1;
};

Figures_t Measure(UsbGatewayEmulator& emulator)
{
    Figures_t figures;
    QMetaObject::invokeMethod(
        &emulator,
        [&] {
            figures.nLines = static_cast<int>(emulator.HostPackets(UsbGatewayEmulator::Kind_e::BootloaderLine).size());
            figures.nReboots = emulator.Reboots();
            figures.qwDropped = emulator.DroppedBytes();
            figures.sFailure = emulator.Failure();
            figures.turnarounds = emulator.Turnarounds();
            figures.nConfirmationToFirstLine = emulator.ConfirmationToFirstLine();
        },
        Qt::BlockingQueuedConnection);
    return figures;
}

// Prints the figures; true when the update went through and the host stayed within its share.
bool Report(const Figures_t& figures, double dMilliseconds)
{
    // After the last line the next arrival is the probe for the rebooted gateway, not a line.
    const QList<qint64> turnarounds = figures.turnarounds.mid(0, s_nLines - 1);
    if (figures.nLines != s_nLines || figures.nReboots != 1 || !figures.sFailure.isEmpty() ||
        turnarounds.size() != s_nLines - 1 || figures.nConfirmationToFirstLine < 0)
    {
        std::fprintf(stderr, "the update failed: %d lines, %d reboots, %s\n", figures.nLines, figures.nReboots,
                     qPrintable(figures.sFailure));
        return false;
    }
    qint64 nSum = 0;
    for (const qint64 nValue : turnarounds)
    {
        nSum += nValue;
    }
    const double dWireMs = static_cast<double>(turnarounds.size()) * (s_nLineLength + s_nLineOverhead) *
                           s_dBitsPerByte / s_dBaudRate * 1000.0;
    const double dFirstLineMs = static_cast<double>(figures.nConfirmationToFirstLine) / 1e6;
    const double dHostMs = static_cast<double>(nSum) / 1e6 + dFirstLineMs;
    const double dShare = dHostMs / dWireMs;
    std::printf("image: %d lines of %d bytes\n", s_nLines, s_nLineLength);
    std::printf("host turnaround per line: median %.1f us, p99 %.1f us, max %.1f us, sum %.1f ms\n",
                Percentile(turnarounds, 0.5), Percentile(turnarounds, 0.99), Percentile(turnarounds, 1.0),
                dHostMs - dFirstLineMs);
    std::printf("bootloader confirmed to the first line: %.3f ms; host time in all: %.1f ms\n", dFirstLineMs,
                dHostMs);
    std::printf("update over the pty, request to the gateway's return: %.1f ms; the lines at 38400 baud: %.1f ms\n",
                dMilliseconds, dWireMs);
    std::printf("bytes dropped for a wrong baud rate: %llu\n", static_cast<unsigned long long>(figures.qwDropped));
    std::printf("host share of the wire time: %.2f%% (limit %.0f%%)\n", dShare * 100.0, s_dMaxHostShare * 100.0);
    return dShare < s_dMaxHostShare && figures.qwDropped == 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);

    const QByteArray image = Image();
    QTemporaryDir folder;
    const VRN::PacketController::Ptr_t pPackages =
        VRN::Test::MakeFamilyController(VRN::ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway);
    const QString sPackageId =
        VRN::Test::LoadGatewayPackages(pPackages, folder.path(), {{s_sVersion, image}}).value(s_sVersion);
    if (sPackageId.isEmpty())
    {
        std::fprintf(stderr, "the package was not accepted\n");
        return 1;
    }

    VRN::Test::VirtualUsbRoot root;
    QThread gatewayThread;
    auto* pEmulator = new UsbGatewayEmulator(root, {});
    pEmulator->ExpectImage(image);
    pEmulator->SetVersionAfterUpdate(0x010B, 1);
    pEmulator->SetRebootTime(10);
    pEmulator->moveToThread(&gatewayThread);
    gatewayThread.start();

    const auto pDevice =
        QSharedPointer<VRN::Zarn::UsbGatewayDevice>::create(VRN::Test::MakeGatewayConnector(*pEmulator), pPackages);
    pDevice->SetUpdateTimings({5000, 10, 10, 5000});
    int nResult = 1;
    if (!pDevice->Init())
    {
        std::fprintf(stderr, "the gateway did not initialise\n");
    }
    else if (!pDevice->RequestFirmwareUpdate(sPackageId))
    {
        std::fprintf(stderr, "the update did not start\n");
    }
    else
    {
        QElapsedTimer clock;
        clock.start();
        WaitFor(pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, s_nGiveUpMs,
                [&] { return !pDevice->IsUpdating(); });
        const double dMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const bool fUpdated = pDevice->GetValue(VRN::DeviceAttributes::Item::sUpdateMessages).isNull();
        nResult = fUpdated && Report(Measure(*pEmulator), dMilliseconds) ? 0 : 1;
    }
    pDevice->Close();
    QMetaObject::invokeMethod(
        pEmulator, [pEmulator] { delete pEmulator; }, Qt::BlockingQueuedConnection);
    gatewayThread.quit();
    gatewayThread.wait();
    return nResult;
}
