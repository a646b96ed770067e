#pragma once

#include <QByteArray>
#include <QString>

namespace VRN
{

// Builds command-line packets (sub-command Cli): the text as UTF-8 followed by one zero byte.
class Crc16CliPacketBuilder
{
public:
    Crc16CliPacketBuilder() = delete;

    // Empty for an empty text (silently) or a text too long for one packet (with a warning).
    static QByteArray BuildCliPacket(const QString& sText);

    // The account packet sent before privileged commands: "su " followed by the argument.
    static QByteArray BuildCliUserPacket(const QString& sArgument);

    // Hexadecimal dump of written bytes for the log. The account argument of any account packet in
    // them, and that packet's CRC, are replaced by a mask so the credential never reaches a log.
    static QString FormatForLog(const QByteArray& bytes);

    static const QString s_sMask;
};

} // namespace VRN
