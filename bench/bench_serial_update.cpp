// A firmware update of an LM60 transmitter with a 1 MiB image, served through the whole host
// stack (package controller, device, USB connector, FTDI layer) to a device emulator on a virtual
// USB port. The emulator runs on its own thread and times, for every image-data request, the
// span from the request's last byte leaving it to the first byte of the host's answer arriving:
// that is the host's turnaround. A pseudo-terminal has no baud rate, so the wire time of the
// update is computed from the bytes that crossed it, both ways, at 10 bits per byte and 115200
// baud. The host's summed turnaround must stay under 5% of that wire time.

#include "bench/BenchSupport.h"
#include "devices/serial/FwUpdate.h"
#include "devices/serial/Lm60TransmitterDevice.h"
#include "firmware/Lm60TransmitterFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/Lm60Emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace
{

// The same family name goes into the package fixture and into the packet controller made in main,
// so the two match.
const QString s_sFamily = QStringLiteral("LM60 Transmitter");
// 1 MiB is 1,048,576 bytes; Report requires the emulator to have verified exactly this many bytes
// of the main image.
constexpr qsizetype s_nImageSize = 1024 * 1024;
// At 10 bits per byte, 1 MiB sent one way takes 10,485,760 / 115,200 ≈ 91.0 s on the wire.
constexpr double s_dBaudRate = 115200.0;
constexpr double s_dBitsPerByte = 10.0;
// The host's summed turnaround must stay strictly below this share; with about 91 s of wire time
// that is roughly 4.55 s.
constexpr double s_dMaxHostShare = 0.05;
// Fifteen minutes (900,000 ms), used as the limit for every wait in the run.
constexpr int s_nGiveUpMs = 15 * 60 * 1000;
// The emulator starts with this version, and the last wait in main watches for the device to
// report any other version.
const QString s_sOldVersion = QStringLiteral("1.0.0.0");

using VRN::Bench::Percentile;
using VRN::Bench::WaitFor;
using VRN::Test::Lm60Emulator;

// The image is built byte by byte from a fixed seed, so every run uses identical data. Each step
// is a multiply-add on a 32-bit state (wrapping modulo 2^32), and the byte taken is the state's
// top 8 bits.
QByteArray ImageBytes(qsizetype nSize)
{
    QByteArray bytes(nSize, '\0');
    quint32 dwState = 0x12345678;
    for (qsizetype i = 0; i < nSize; ++i)
    {
        dwState = dwState * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(dwState >> 24);
    }
    return bytes;
}

// Takes the fixture's images for the family and swaps in the given main image. It then builds the
// manifest and archive from the changed list and returns whether the file was written.
bool WritePackage(const QString& sPath, const QByteArray& mainImage)
{
    QList<VRN::Test::FpkFixture::Image_t> images = VRN::Test::FpkFixture::FamilyImages(s_sFamily, 1);
    for (VRN::Test::FpkFixture::Image_t& image : images)
    {
        // Only the main target's data is replaced, and the other images keep the fixture's data;
        // with no main target the package goes out unchanged.
        if (image.sTarget == VRN::Lm60TransmitterFwPacket::Attributes::Item::File::Info::Target::sMain)
        {
            image.data = mainImage;
        }
    }
    // The manifest is built after the swap, so it describes the 1 MiB image rather than the
    // fixture's original.
    const QByteArray manifest = VRN::Test::FpkFixture::Manifest(s_sFamily, images);
    return VRN::Test::FpkFixture::WriteFile(
        sPath, VRN::Test::FpkFixture::BuildArchive(VRN::Test::FpkFixture::PackageEntries(manifest, images)));
}

// What the emulator counted so far, read on its own thread.
struct Figures_t
{
    // Byte counters are totals since the emulator started; Report subtracts the before snapshot
    // from the after snapshot.
    quint64 qwFromHost = 0;
    quint64 qwToHost = 0;
    int nReboots = 0;
    QString sFailure;
    quint32 dwVerified = 0;
    // Report divides their sum by 1e6 to get milliseconds, so each entry is taken as nanoseconds.
    QList<qint64> turnarounds;
};

// A blocking queued call runs the lambda on the emulator's thread and waits for it. This lets the
// lambda write through references to the local figures, but it must not be called from the
// emulator's own thread.
Figures_t Measure(Lm60Emulator& emulator)
{
    Figures_t figures;
    QMetaObject::invokeMethod(
        &emulator,
        [&] {
            figures.qwFromHost = emulator.BytesFromHost();
            figures.qwToHost = emulator.BytesToHost();
            figures.nReboots = emulator.Reboots();
            figures.sFailure = emulator.Peer().GetFailureReason();
            figures.dwVerified = emulator.Peer().GetVerifiedBytes(VRN::Lm60::TransmitterDevice::s_wMainImage);
            figures.turnarounds = emulator.Turnarounds();
        },
        Qt::BlockingQueuedConnection);
    return figures;
}

struct Update_t
{
    // Set once the emulator has counted a reboot within the give-up time.
    bool fDone = false;
    double dMilliseconds = 0.0;
    Figures_t before;
    Figures_t after;
};

// From the update request to the device's reboot into the new firmware.
Update_t RunUpdate(Lm60Emulator& emulator, VRN::Lm60::TransmitterDevice& device, const QString& sPackageId)
{
    // The snapshot is taken before the request, so bytes exchanged during Init are left out of the
    // wire-time figure.
    Update_t update;
    update.before = Measure(emulator);
    QElapsedTimer clock;
    clock.start();
    device.RequestFirmwareUpdate(sPackageId);
    // The update counts as done once the emulator reports a reboot. nReboots is read through
    // Measure so the count comes from the emulator's thread.
    update.fDone = WaitFor(&emulator, &VRN::Test::SerialDeviceEmulator::Rebooted, s_nGiveUpMs,
                           [&] { return Measure(emulator).nReboots > 0; });
    // Wall time over the pseudo-terminal in milliseconds, from nanoseconds; it is printed beside
    // the computed 115200-baud time.
    update.dMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    update.after = Measure(emulator);
    return update;
}

// Prints the figures; true when the update went through and the host stayed within its share.
bool Report(const Update_t& update)
{
    const Figures_t& after = update.after;
    // Any of these fails the run before shares are computed: no reboot, a failure reason, a short
    // verified count, or no image-data request timed.
    if (!update.fDone || !after.sFailure.isEmpty() || after.dwVerified != quint32(s_nImageSize) ||
        after.turnarounds.isEmpty())
    {
        std::fprintf(stderr, "the update failed: %s (verified %u bytes)\n", qPrintable(after.sFailure),
                     after.dwVerified);
        return false;
    }
    qint64 nSum = 0;
    for (const qint64 nValue : after.turnarounds)
    {
        nSum += nValue;
    }
    // Subtracting the before snapshot removes the traffic from Init.
    const quint64 qwFromHost = after.qwFromHost - update.before.qwFromHost;
    const quint64 qwToHost = after.qwToHost - update.before.qwToHost;
    // For example, 1,100,000 bytes in total give 11,000,000 bits / 115,200 ≈ 95.49 s, or 95,486
    // ms.
    const double dWireMs = static_cast<double>(qwFromHost + qwToHost) * s_dBitsPerByte / s_dBaudRate * 1000.0;
    const double dHostMs = static_cast<double>(nSum) / 1e6;
    // For example, 2,000 ms of host turnaround over 95,486 ms of wire time is a share of about
    // 2.1%, under the 5% limit.
    const double dShare = dHostMs / dWireMs;
    std::printf("image: %lld bytes, %lld image-data requests of %d bytes (the device's default count)\n",
                static_cast<long long>(s_nImageSize), static_cast<long long>(after.turnarounds.size()),
                int(VRN::FwUpdate::s_byDefaultImageDataCount));
    std::printf("host turnaround per request: median %.1f us, p99 %.1f us, sum %.1f ms\n",
                Percentile(after.turnarounds, 0.5), Percentile(after.turnarounds, 0.99), dHostMs);
    std::printf("bytes on the wire: %llu to the device, %llu from it\n", static_cast<unsigned long long>(qwFromHost),
                static_cast<unsigned long long>(qwToHost));
    std::printf("update over the pty: %.1f ms; the same bytes at 115200 baud: %.1f ms\n", update.dMilliseconds,
                dWireMs);
    std::printf("host share of the wire time: %.2f%% (limit %.0f%%)\n", dShare * 100.0, s_dMaxHostShare * 100.0);
    // The return value decides the process exit code in main.
    return dShare < s_dMaxHostShare;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application exists, so debug logging is off from the first message.
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    // Standard locations then point at Qt's test folders instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);

    // The temporary folder and the package in it are removed when main returns.
    QTemporaryDir folder;
    const QByteArray mainImage = ImageBytes(s_nImageSize);
    if (!folder.isValid() || !WritePackage(folder.filePath(QStringLiteral("big.fpk")), mainImage))
    {
        std::fprintf(stderr, "cannot write the package\n");
        return 1;
    }
    const VRN::PacketController::Ptr_t pPackages = VRN::Test::MakeFamilyController(s_sFamily);
    QString sPackageId;
    // Connected before Refresh so the PacketAdded signal is not missed; if several packages were
    // added, the last id is kept.
    QObject::connect(pPackages.data(), &VRN::PacketController::PacketAdded, pPackages.data(),
                     [&](const QString& sId) { sPackageId = sId; });
    pPackages->SetDirectory(QDir(folder.path()));
    pPackages->Refresh();
    if (!WaitFor(pPackages.data(), &VRN::PacketController::PacketAdded, s_nGiveUpMs,
                 [&] { return !sPackageId.isEmpty(); }))
    {
        std::fprintf(stderr, "the package was not accepted\n");
        return 1;
    }

    VRN::Test::VirtualUsbRoot root;
    QThread deviceThread;
    // The serial number given here must equal the one set on the USB connector below, and the
    // version is the one the final wait compares against.
    auto* pEmulator = new Lm60Emulator(root, {"LM60B0001", "4711", "Bench", s_sOldVersion});
    // The emulator checks the received image against the same bytes that went into the package.
    pEmulator->ExpectImages({{VRN::Lm60TransmitterFwPacket::Attributes::Item::File::Info::Target::sMain, mainImage}});
    pEmulator->Peer().SetRequestedCount(0);
    pEmulator->SetReboot(VRN::Test::SerialDeviceEmulator::Reboot_e::KeepLink, 10);
    // The emulator is moved before the thread starts; from then on its slots and Measure's lambdas
    // run on deviceThread.
    pEmulator->moveToThread(&deviceThread);
    deviceThread.start();

    // The connector is opened on the emulator's virtual port through the connector id.
    auto pUsb = QSharedPointer<VRN::UsbConnector>::create(pEmulator->ConnectorId());
    pUsb->SetValues({{VRN::UsbConnector::Attributes::Item::sSerialNumber, QStringLiteral("LM60B0001")},
                     {VRN::UsbConnector::Attributes::Item::sDescription, Lm60Emulator::s_sDescription},
                     {VRN::UsbConnector::Attributes::Item::sBaudRate, 115200u}});
    const auto pDevice = QSharedPointer<VRN::Lm60::TransmitterDevice>::create(
        QSharedPointer<VRN::Lm60::UsbConnector>::create(pUsb), pPackages);
    // The timeouts are read, changed and written back, so any fields not set here keep their
    // current values.
    VRN::FwUpdateSession::Timeouts_t timeouts = pDevice->GetUpdateSession().GetTimeouts();
    timeouts.dwRebootPause = 10;
    timeouts.dwVersionPoll = 10;
    timeouts.dwReturn = 5000;
    pDevice->GetUpdateSession().SetTimeouts(timeouts);
    // Stays 1 when Init fails, so the run still cleans up and exits with failure.
    int nResult = 1;
    if (!pDevice->Init())
    {
        std::fprintf(stderr, "the device did not initialise\n");
    }
    else
    {
        nResult = Report(RunUpdate(*pEmulator, *pDevice, sPackageId)) ? 0 : 1;
        // Let the device read its new version before it goes.
        WaitFor(pDevice->GetAttributes().data(), &VRN::Attributes::AttributesUpdated, s_nGiveUpMs, [&] {
            // Done once the update has ended and the device reports a version other than the old
            // one.
            const QVariant version = pDevice->GetValue(VRN::DeviceAttributes::Item::sFirmwareVersion);
            return !pDevice->IsUpdating() && version.isValid() && version.toString() != s_sOldVersion;
        });
    }
    // The device is closed before the emulator it talks to is deleted.
    pDevice->Close();
    // The emulator lives on deviceThread, so it is deleted there. This must happen before quit(),
    // because a blocking call into a thread whose event loop has stopped never returns.
    QMetaObject::invokeMethod(pEmulator, [pEmulator] { delete pEmulator; }, Qt::BlockingQueuedConnection);
    // Quitting and then waiting lets the thread finish before the QThread object is destroyed at
    // the end of main.
    deviceThread.quit();
    deviceThread.wait();
    return nResult;
}
