// A command-line reply is the payload of one CRC-16 packet, decoded as text and checked against
// the pattern of the command that was sent and the list of texts that are never an answer.
// Whatever the payload: the check must not crash; a reply it accepts is the trimmed text, free of
// zero characters, and matches the pattern; and the payload must reach the receiver whole when the
// host frames it.
#include "devices/serial/CliCommandTables.h"
#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16PacketBuilder.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SerialFuzzDevice.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

using VRN::CliPacketParser;
using VRN::Fuzz::Require;

namespace
{

// Every pattern a command of the two families waits for, and the empty one that takes any reply.
QStringList Patterns()
{
    QStringList patterns{QString()};
    for (const auto& commands :
         {VRN::CliCommandTables::GetRecorderCommands(), VRN::CliCommandTables::GetLm60TransmitterCommands()})
    {
        for (const VRN::CliCommand_t& command : commands)
        {
            patterns.append(command.sResponsePattern);
        }
    }
    patterns.removeDuplicates();
    return patterns;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QStringList s_Patterns = Patterns();
    const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString sText = CliPacketParser::DecodePayloadText(payload);
    Require(!sText.contains(QChar(u'\0')), "decoded text has no zero character");
    for (const QString& sPattern : s_Patterns)
    {
        QVariant value;
        if (!CliPacketParser::ParseCliResponse(sText, sPattern, CliPacketParser::s_IgnoreRegEx, value))
        {
            Require(!value.isValid(), "a refused reply leaves the value");
            continue;
        }
        Require(value.toString() == sText.trimmed(), "an accepted reply is the trimmed text");
        Require(sPattern.isEmpty() || QRegularExpression(sPattern, QRegularExpression::DotMatchesEverythingOption)
                                          .match(value.toString())
                                          .hasMatch(),
                "an accepted reply matches the pattern");
    }
    const QByteArray packet = VRN::Crc16PacketBuilder::BuildPacket(
        VRN::ICrc16SerialProtocol::Command_e::Standard, VRN::ICrc16SerialProtocol::SubCommand_e::Cli, 0, payload);
    Require(packet.isEmpty() == (size > VRN::ICrc16SerialProtocol::s_byMaxPayloadLength),
            "only an oversized payload cannot be framed");
    if (!packet.isEmpty())
    {
        const QList<VRN::Fuzz::SerialPacket_t> packets = VRN::Fuzz::PacketsIn(packet);
        Require(packets.size() == 1 && packets.first().payload == payload, "the framed payload arrives whole");
    }
    return 0;
}
