#include "devices/serial/Crc16CliPacketBuilder.h"

#include "devices/serial/Crc16PacketBuilder.h"

#include <QStringList>

#include <algorithm>

namespace VRN
{

namespace
{

const QString s_sUserCommand = QStringLiteral("su ");

// Index of the first byte after "su " of an account packet that starts at the index, or -1.
qsizetype AccountArgumentStart(const QByteArray& bytes, qsizetype nStart)
{
    const QByteArray prefix = s_sUserCommand.toUtf8();
    const qsizetype nArgument = nStart + ICrc16SerialProtocol::s_nHeadLength + prefix.size();
    if (nArgument > bytes.size())
    {
        return -1;
    }
    const bool fAccountPacket =
        static_cast<quint8>(bytes[nStart]) == ICrc16SerialProtocol::s_byFirstSync &&
        static_cast<quint8>(bytes[nStart + 1]) == ICrc16SerialProtocol::s_bySecondSync &&
        static_cast<quint8>(bytes[nStart + 4]) == static_cast<quint8>(ICrc16SerialProtocol::SubCommand_e::Cli) &&
        bytes.mid(nStart + ICrc16SerialProtocol::s_nHeadLength, prefix.size()) == prefix;
    return fAccountPacket ? nArgument : -1;
}

// End of the masked part of an account packet: the end its length byte gives, or the end of its
// zero-terminated text and CRC when that lies further (a damaged length must not uncover the text).
qsizetype AccountPacketEnd(const QByteArray& bytes, qsizetype nStart, qsizetype nArgument)
{
    const qsizetype nDeclaredEnd = nStart + ICrc16SerialProtocol::s_nHeadLength +
                                   static_cast<quint8>(bytes[nStart + 5]) + ICrc16SerialProtocol::s_nCrcLength;
    const qsizetype nZero = bytes.indexOf('\0', nArgument);
    const qsizetype nTextEnd = nZero < 0 ? bytes.size() : nZero + 1 + ICrc16SerialProtocol::s_nCrcLength;
    return std::min(std::max(nDeclaredEnd, nTextEnd), bytes.size());
}

} // namespace

const QString Crc16CliPacketBuilder::s_sMask = QStringLiteral("**");

QByteArray Crc16CliPacketBuilder::BuildCliPacket(const QString& sText)
{
    if (sText.isEmpty())
    {
        return {};
    }
    QByteArray payload = sText.toUtf8();
    payload.append('\0');
    return Crc16PacketBuilder::BuildPacket(ICrc16SerialProtocol::Command_e::Standard,
                                           ICrc16SerialProtocol::SubCommand_e::Cli, 0, payload);
}

QByteArray Crc16CliPacketBuilder::BuildCliUserPacket(const QString& sArgument)
{
    return BuildCliPacket(s_sUserCommand + sArgument);
}

QString Crc16CliPacketBuilder::FormatForLog(const QByteArray& bytes)
{
    QStringList parts;
    qsizetype nCopied = 0;
    qsizetype i = 0;
    while (i < bytes.size())
    {
        const qsizetype nArgument = AccountArgumentStart(bytes, i);
        if (nArgument < 0)
        {
            ++i;
            continue;
        }
        parts.append(QString::fromLatin1(bytes.mid(nCopied, nArgument - nCopied).toHex(' ')));
        parts.append(s_sMask);
        nCopied = i = AccountPacketEnd(bytes, i, nArgument);
    }
    if (nCopied < bytes.size())
    {
        parts.append(QString::fromLatin1(bytes.mid(nCopied).toHex(' ')));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace VRN
