// The bytes of a serial device's link arrive in whatever pieces the link hands over. The input is
// a run of pieces, each a length byte and up to that many bytes. Fed those pieces through its
// receive path, a device must handle exactly the packets that a fresh receiver finds in the same
// bytes fed one by one, in the same order, whatever they carry, and every packet found must come
// out of the packet builder byte for byte when it is one the host could have built.
#include "devices/serial/Crc16PacketBuilder.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SerialFuzzDevice.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using VRN::Fuzz::Require;
using VRN::Fuzz::SerialPacket_t;

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    VRN::Fuzz::SilenceQtMessages();
    static QCoreApplication s_App(*pArgc, *pArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QList<QByteArray> pieces;
    QByteArray stream;
    for (size_t i = 0; i < size;)
    {
        const size_t nLength = std::min<size_t>(data[i], size - i - 1);
        pieces.append(QByteArray(reinterpret_cast<const char*>(data + i + 1), static_cast<qsizetype>(nLength)));
        stream.append(pieces.last());
        i += nLength + 1;
    }
    VRN::Fuzz::SerialFuzzDevice device(nullptr, {});
    for (const QByteArray& piece : std::as_const(pieces))
    {
        device.Receive(piece);
    }
    const QList<SerialPacket_t> expected = VRN::Fuzz::PacketsIn(stream);
    Require(device.HandledPackets() == expected, "the pieces give the packets of the whole stream");
    for (const SerialPacket_t& packet : expected)
    {
        Require(packet.payload.size() <= VRN::ICrc16SerialProtocol::s_byMaxPayloadLength, "payload within bounds");
        const QByteArray rebuilt =
            VRN::Crc16PacketBuilder::BuildPacket(packet.command, packet.subCommand, 0, packet.payload);
        if (!rebuilt.isEmpty())
        {
            const QList<SerialPacket_t> again = VRN::Fuzz::PacketsIn(rebuilt);
            Require(again.size() == 1 && again.first() == packet, "a rebuilt packet reads the same");
        }
    }
    return 0;
}
