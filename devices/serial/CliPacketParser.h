#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace VRN
{

// Checks command-line replies. Stateless; the pattern lists are constants.
class CliPacketParser
{
public:
    CliPacketParser() = delete;

    // Texts the device prints that are never the awaited answer: assertion reports, the prompt and
    // error lines. Checked in this order.
    static const QString s_sAssertPattern;
    static const QString s_sCommandPromptPattern;
    static const QString s_sErrorPattern;
    static const QList<QString> s_IgnoreRegEx;

    // True when the trimmed reply matches no ignore pattern and matches the pattern (an empty pattern
    // accepts it); the value is then replaced by the trimmed reply as a QString.
    static bool ParseCliResponse(const QString& sReply, const QString& sPattern, const QList<QString>& ignorePatterns,
                                 QVariant& value);

    // The text of a command-line or message payload: UTF-8 with every U+0000 removed.
    static QString DecodePayloadText(const QByteArray& payload);
};

} // namespace VRN
