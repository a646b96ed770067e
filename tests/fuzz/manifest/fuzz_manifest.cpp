// "Manifest.json" decides whether a package is offered to the user: its JSON is read, its size
// bounded, and the rules every family shares and each family's own are checked, images included.
// The input is the manifest's bytes, in a package whose every entry reads as a small image.
// Whatever the bytes, each family's check must end without crashing, and a package it accepts
// has a version text and an image for each target its family requires.
#include "firmware/PacketExtractor.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using VRN::PacketExtractor;
using VRN::Fuzz::Require;

namespace
{

// A package held in memory: the manifest is the input, any other entry is a few bytes.
class MemoryPacketExtractor : public PacketExtractor
{
public:
    explicit MemoryPacketExtractor(const QByteArray& manifest)
        : PacketExtractor(QSharedPointer<VRN::PacketExtractorAttributes>::create(QStringLiteral("fuzz"))),
          m_Manifest(manifest)
    {
    }

    ReadResult_e ReadFile(const QString& sName, QByteArray& bytes, EntrySize_t& /*size*/) override
    {
        bytes = sName.toUtf8().left(16) + QByteArray(16, '\x5A');
        return ReadResult_e::Ok;
    }

    bool GetManifest(QByteArray& bytes) override
    {
        bytes = m_Manifest;
        return true;
    }

    bool IsConnected() override { return true; }

private:
    QByteArray m_Manifest;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    VRN::Fuzz::SilenceQtMessages();
    static QCoreApplication s_App(*pArgc, *pArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList s_Families = VRN::Test::FpkFixture::Families();
    const QByteArray manifest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto pExtractor = QSharedPointer<MemoryPacketExtractor>::create(manifest);
    for (const QString& sFamily : s_Families)
    {
        const VRN::Packet::Ptr_t pPacket = VRN::Test::MakeFamilyPacket(sFamily, pExtractor);
        if (!pPacket->Init())
        {
            continue;
        }
        Require(!pPacket->GetVersion().isEmpty(), "an accepted package has a version");
        for (const VRN::Test::FpkFixture::Image_t& image : VRN::Test::FpkFixture::FamilyImages(sFamily))
        {
            Require(!pPacket->GetApplicationBinary(image.sTarget).isEmpty(), "a required image is there");
        }
    }
    return 0;
}
