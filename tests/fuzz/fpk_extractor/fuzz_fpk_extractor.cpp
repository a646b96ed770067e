// A ".fpk" file is a ZIP archive chosen by the user. The input is written to a file and opened as
// a package: its manifest and entries are read, each within its size cap and checked against its
// CRC, and a package class examines it, reading every image its manifest lists (the checks of
// each family have a target of their own). Whatever the bytes, nothing may crash or read past
// them, no entry comes back larger than its cap, and an accepted package has a version.
#include "firmware/FpkPacketExtractor.h"
#include "firmware/Lm60TransmitterFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using VRN::FpkPacketExtractor;
using VRN::Fuzz::Require;

namespace
{

QString* s_pPath = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    VRN::Fuzz::SilenceQtMessages();
    static QCoreApplication s_App(*pArgc, *pArgv);
    static QTemporaryDir s_Folder;
    if (!s_Folder.isValid())
    {
        std::fprintf(stderr, "No folder for the package file\n");
        std::abort();
    }
    s_pPath = new QString(s_Folder.filePath(QStringLiteral("fuzz.fpk")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(*s_pPath);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the package file is written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const VRN::PacketExtractor::Ptr_t pExtractor = VRN::Test::MakeFpkExtractor(*s_pPath);
    QByteArray bytes;
    if (pExtractor->GetManifest(bytes))
    {
        Require(quint64(bytes.size()) <= FpkPacketExtractor::s_qwMaxManifestSize, "manifest within its cap");
    }
    for (const QString& sName : {QStringLiteral("main.bin"), QStringLiteral("MANIFEST.JSON"), QStringLiteral("a")})
    {
        VRN::PacketExtractor::EntrySize_t entrySize;
        const VRN::PacketExtractor::ReadResult_e result = pExtractor->ReadFile(sName, bytes, entrySize);
        if (result == VRN::PacketExtractor::ReadResult_e::Ok)
        {
            Require(quint64(bytes.size()) <= FpkPacketExtractor::s_qwMaxImageSize, "entry within its cap");
        }
        if (result == VRN::PacketExtractor::ReadResult_e::TooLarge)
        {
            Require(entrySize.qwSize > entrySize.qwLimit && bytes.isEmpty(), "a refused size passes its limit");
        }
    }
    const VRN::Packet::Ptr_t pPacket = VRN::Test::MakeFamilyPacket(
        VRN::Lm60TransmitterFwPacket::Attributes::Item::Family::sLm60Transmitter, pExtractor);
    Require(!pPacket->Init() || !pPacket->GetVersion().isEmpty(), "an accepted package has a version");
    return 0;
}
