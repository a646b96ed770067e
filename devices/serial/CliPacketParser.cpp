/*
 * Decides whether a trimmed reply is the awaited value: a match with any ignore pattern rejects
 * it, and then the expected pattern must match. Also turns payload bytes into text.
 */
#include "devices/serial/CliPacketParser.h"

#include <QRegularExpression>

#include <algorithm>

namespace VRN
{

namespace
{

bool Matches(const QString& sPattern, const QString& sText)
{
    // Searches anywhere in the text and lets . cross line breaks, so "CLI>" on any line of a reply
    // is enough to ignore it. The pattern is compiled anew on each call.
    return QRegularExpression(sPattern, QRegularExpression::DotMatchesEverythingOption).match(sText).hasMatch();
}

} // namespace

const QString CliPacketParser::s_sAssertPattern = QStringLiteral(R"(.*\s+line\s+\d+\s*$)");
const QString CliPacketParser::s_sCommandPromptPattern = QStringLiteral("CLI>");
// Unanchored and case-sensitive: "Invalid" anywhere rejects a reply, but "invalid" does not.
const QString CliPacketParser::s_sErrorPattern = QStringLiteral("Failed|Invalid|Unrecognized");
const QList<QString> CliPacketParser::s_IgnoreRegEx = {s_sAssertPattern, s_sCommandPromptPattern, s_sErrorPattern};

bool CliPacketParser::ParseCliResponse(const QString& sReply, const QString& sPattern,
                                       const QList<QString>& ignorePatterns, QVariant& value)
{
    // Trimming first lets anchored patterns accept padded replies; "42\r\n" becomes "42" and
    // matches ^\d+$.
    const QString sTrimmed = sReply.trimmed();
    const bool fIgnored = std::any_of(ignorePatterns.cbegin(), ignorePatterns.cend(),
                                      [&](const QString& sIgnore) { return Matches(sIgnore, sTrimmed); });
    if (fIgnored)
    {
        return false;
    }
    if (!sPattern.isEmpty() && !Matches(sPattern, sTrimmed))
    {
        return false;
    }
    value = QVariant(sTrimmed);
    return true;
}

QString CliPacketParser::DecodePayloadText(const QByteArray& payload)
{
    // For example, the bytes "1.2" followed by a zero byte give "1.2".
    return QString::fromUtf8(payload).remove(QChar(u'\0'));
}

} // namespace VRN
