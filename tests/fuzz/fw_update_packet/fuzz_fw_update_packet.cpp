// The device drives a firmware update with packets of its own: descriptor and image-data
// requests, its disconnect, completion and messages. The input is a run of such packets, each a
// length byte and up to that many bytes, handed to a device whose update of a real package is
// under way. Whatever they hold: the packet check and the request readers stay within the bytes,
// everything the host answers is a whole, well-formed packet, every image piece it sends is the
// image's own bytes at the asked offset, and the progress stays within 0..100.
#include "devices/serial/Crc16FirmwarePacketParser.h"
#include "firmware/Lm60TransmitterFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SerialFuzzDevice.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using VRN::Fuzz::Require;
using VRN::FwUpdate::Command_e;
using VRN::Test::FpkFixture;

namespace
{

const QString s_sFamily = VRN::Lm60TransmitterFwPacket::Attributes::Item::Family::sLm60Transmitter;

struct Library_t
{
    QTemporaryDir folder;
    VRN::PacketController::Ptr_t pController;
    QString sPackageId;
    QStringList targets;
    QMap<QString, QByteArray> images;
};

Library_t* s_pLibrary = nullptr;

// One package in the family's library, loaded once for every input.
bool LoadLibrary(Library_t& library)
{
    library.pController = VRN::Test::MakeFamilyController(s_sFamily);
    QObject::connect(library.pController.data(), &VRN::PacketController::PacketAdded, library.pController.data(),
                     [&library](const QString& sId) { library.sPackageId = sId; });
    if (!library.folder.isValid() ||
        !FpkFixture::WriteFile(library.folder.filePath("lm60.fpk"), FpkFixture::ValidPackage(s_sFamily, 5)))
    {
        return false;
    }
    library.pController->SetDirectory(QDir(library.folder.path()));
    library.pController->Refresh();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(library.pController.data(), &VRN::PacketController::PacketAdded, &loop, &QEventLoop::quit);
    loop.exec();
    for (const FpkFixture::Image_t& image : FpkFixture::FamilyImages(s_sFamily, 5))
    {
        library.targets.append(image.sTarget);
    }
    library.images = library.pController->GetApplicationBinaries(library.sPackageId);
    return !library.sPackageId.isEmpty() && !library.images.isEmpty();
}

// Reads the request like the device does, so the readers see every packet the fuzzer makes.
void ReadRequest(const QByteArray& packet)
{
    Command_e command{};
    quint8 byTag = 0;
    QByteArray payload;
    if (!VRN::Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet, command, byTag, payload))
    {
        return;
    }
    Require(payload.size() + VRN::FwUpdate::s_nHeadLength == packet.size(), "the payload is the rest of the packet");
    quint16 wImage = 0;
    quint32 dwOffset = 0;
    quint8 byCount = 0;
    QString sText;
    VRN::Crc16FirmwarePacketParser::RarseDescriptorRequest(payload, wImage);
    VRN::Crc16FirmwarePacketParser::RarseImageDataRequest(payload, wImage, dwOffset, byCount);
    VRN::Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
}

// What the host wrote: whole packets only, and image pieces taken from the image at their offset.
void CheckAnswers(const QByteArray& written, const QStringList& targets, const QMap<QString, QByteArray>& images)
{
    const QList<VRN::Fuzz::SerialPacket_t> packets = VRN::Fuzz::PacketsIn(written);
    qsizetype nBytes = 0;
    for (const VRN::Fuzz::SerialPacket_t& packet : packets)
    {
        nBytes +=
            VRN::ICrc16SerialProtocol::s_nHeadLength + packet.payload.size() + VRN::ICrc16SerialProtocol::s_nCrcLength;
        Command_e command{};
        quint8 byTag = 0;
        QByteArray payload;
        Require(VRN::Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet.payload, command, byTag, payload),
                "the host sends well-formed update packets");
        if (command != Command_e::ImageDataResponse)
        {
            continue;
        }
        Require(payload.size() >= VRN::FwUpdate::s_nImageDataHeadLength, "an image piece has its head");
        const auto dwOffset = qFromLittleEndian<quint32>(payload.constData() + 1);
        const auto wImage = qFromLittleEndian<quint16>(payload.constData() + 5);
        const auto byCount = static_cast<quint8>(payload.at(7));
        const QByteArray piece = payload.mid(VRN::FwUpdate::s_nImageDataHeadLength);
        const QByteArray image = images.value(targets.value(int(wImage) - 1));
        Require(piece.size() == byCount && byCount <= VRN::FwUpdate::s_byMaxImageDataCount, "piece of its count");
        Require(qint64(dwOffset) + byCount <= image.size() && piece == image.mid(dwOffset, byCount),
                "a piece is the image's own bytes");
    }
    Require(nBytes == written.size(), "the host writes whole packets only");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    VRN::Fuzz::SilenceQtMessages();
    static QCoreApplication s_App(*pArgc, *pArgv);
    QStandardPaths::setTestModeEnabled(true);
    s_pLibrary = new Library_t;
    if (!LoadLibrary(*s_pLibrary))
    {
        std::fprintf(stderr, "The package library could not be loaded\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VRN::Fuzz::SerialFuzzDevice device(s_pLibrary->pController, s_pLibrary->targets);
    Require(device.RequestFirmwareUpdate(s_pLibrary->sPackageId), "the update starts");
    device.TakeWritten();
    for (size_t i = 0; i < size;)
    {
        const size_t nLength = std::min<size_t>(data[i], size - i - 1);
        const QByteArray packet(reinterpret_cast<const char*>(data + i + 1), static_cast<qsizetype>(nLength));
        i += nLength + 1;
        ReadRequest(packet);
        device.ParseFwUpdatePacket(packet);
        Require(device.GetUpdateProgress() <= 100, "progress within 0..100");
    }
    CheckAnswers(device.TakeWritten(), s_pLibrary->targets, s_pLibrary->images);
    return 0;
}
