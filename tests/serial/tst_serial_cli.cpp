/*
 * Tests the command-line channel of the CRC-16 serial protocol: building packets that carry a text
 * command, masking the account argument in log dumps, checking reply text against a pattern, and
 * the per-device command tables. Packets are unwrapped with the generic CRC-16 parser to check
 * their payload. The account argument used by the tables comes from a QSettings key. initTestCase
 * and cleanup remove that key, so each test starts from the built-in default.
 */
#include "devices/serial/CliCommandTables.h"
#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16CliPacketBuilder.h"
#include "devices/serial/Crc16PacketParser.h"
#include "devices/serial/SerialCliSettings.h"
#include "tests/support/MessageCapture.h"

#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

using VRN::CliCommand_t;
using VRN::CliCommandTables;
using VRN::CliPacketParser;
using VRN::Crc16CliPacketBuilder;
using VRN::SerialCliSettings;
using VRN::Test::MessageCapture;

namespace
{

// Returns the payload of the first complete packet, whatever its sub-command, and ignores any
// bytes after it.
QByteArray PayloadOf(const QByteArray& packet)
{
    VRN::Crc16PacketParser parser;
    VRN::ICrc16SerialProtocol::Command_e command{};
    VRN::ICrc16SerialProtocol::SubCommand_e subCommand{};
    QByteArray payload;
    for (const char byte : packet)
    {
        if (parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
        {
            return payload;
        }
    }
    return {};
}

} // namespace

class SerialCliTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode plus a dedicated organization name keep these settings apart from any real
        // application settings. Removing the key makes the default account argument apply.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("VrnSerialCliTest"));
        QSettings().remove(SerialCliSettings::s_sAccountArgumentKey);
    }

    // Runs after every test, so a value written by one test cannot leak into the next.
    void cleanup() { QSettings().remove(SerialCliSettings::s_sAccountArgumentKey); }

    void BuildsTheCommandLineExample()
    {
        QCOMPARE(Crc16CliPacketBuilder::BuildCliPacket(QStringLiteral("abc")),
                 QByteArray::fromHex("112200030B0461626300" "9885"));
    }

    void CommandTextLengths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("packetSize");
        QTest::addColumn<QString>("warning");
        // The payload is the UTF-8 text plus a terminating zero. For example, 149 characters give
        // 150 payload bytes and a 158-byte packet. 150 ASCII characters give 151 bytes, and so do
        // 75 two-byte characters, which shows the limit counts encoded bytes rather than
        // characters. Empty text builds nothing and logs nothing.
        QTest::newRow("empty") << QString() << 0 << QString();
        QTest::newRow("149 bytes") << QString(149, QLatin1Char('a')) << 158 << QString();
        QTest::newRow("150 bytes") << QString(150, QLatin1Char('a')) << 0
                                   << MessageCapture::Line(MessageCapture::Warning,
                                                           {"Invalid CRC16 payload length", "151"});
        QTest::newRow("75 two-byte characters")
            << QString(75, QChar(0xE9)) << 0
            << MessageCapture::Line(MessageCapture::Warning, {"Invalid CRC16 payload length", "151"});
    }

    void CommandTextLengths()
    {
        QFETCH(QString, text);
        QFETCH(int, packetSize);
        QFETCH(QString, warning);
        MessageCapture capture;
        const QByteArray packet = Crc16CliPacketBuilder::BuildCliPacket(text);
        QCOMPARE(packet.size(), packetSize);
        if (warning.isEmpty())
        {
            QCOMPARE(capture.Messages().size(), 0);
        }
        else
        {
            QCOMPARE(capture.Count(warning), 1);
        }
        if (packetSize > 0)
        {
            QCOMPARE(PayloadOf(packet), text.toUtf8() + QByteArray(1, '\0'));
        }
    }

    void AccountPacketIsOneCommand()
    {
        // The account packet is an ordinary command packet whose text is "su " plus the argument.
        // Its 11-byte payload includes the terminating zero.
        const QByteArray packet = Crc16CliPacketBuilder::BuildCliUserPacket(QStringLiteral("mox mox"));
        QCOMPARE(PayloadOf(packet), QByteArray("su mox mox", 11));
        QCOMPARE(packet, Crc16CliPacketBuilder::BuildCliPacket(QStringLiteral("su mox mox")));
    }

    void LogDumpMasksTheAccountArgument()
    {
        const QByteArray account = Crc16CliPacketBuilder::BuildCliUserPacket(QStringLiteral("abc xyz"));
        const QByteArray command = Crc16CliPacketBuilder::BuildCliPacket(QStringLiteral("vrn_mfgbrdserialnum"));
        const QString sSecretHex = QString::fromLatin1(QByteArray("abc xyz").toHex(' '));

        const QString sDump = Crc16CliPacketBuilder::FormatForLog(account + command);
        QVERIFY2(!sDump.contains(sSecretHex), qPrintable(sDump));
        QVERIFY(!sDump.contains(QString::fromLatin1(account.right(2).toHex(' '))));
        // Every byte after the "su " bytes, up to the end of the account packet including its CRC,
        // is replaced by a single mask. The command packet that follows is dumped in full.
        QCOMPARE(sDump, QStringLiteral("11 22 00 03 0b 0b 73 75 20 ** ") + QString::fromLatin1(command.toHex(' ')));

        // A dump cut inside the argument masks up to its end.
        QCOMPARE(Crc16CliPacketBuilder::FormatForLog(account.left(11)),
                 QStringLiteral("11 22 00 03 0b 0b 73 75 20 **"));
        // Anything else is dumped whole.
        QCOMPARE(Crc16CliPacketBuilder::FormatForLog(command), QString::fromLatin1(command.toHex(' ')));
        // Eight bytes end before the argument begins, so nothing is masked.
        QCOMPARE(Crc16CliPacketBuilder::FormatForLog(account.left(8)), QString::fromLatin1(account.left(8).toHex(' ')));
        QCOMPARE(Crc16CliPacketBuilder::FormatForLog({}), QString());
    }

    void LogDumpMasksAccountPacketsWithACorruptLength()
    {
        QByteArray account = Crc16CliPacketBuilder::BuildCliUserPacket(QStringLiteral("abc xyz"));
        // Even when the length byte is zeroed, the dump still hides the argument bytes.
        account[5] = 0; // claims no payload at all
        const QString sDump = Crc16CliPacketBuilder::FormatForLog(account);
        QVERIFY2(!sDump.contains(QString::fromLatin1(QByteArray("abc").toHex(' '))), qPrintable(sDump));
        QVERIFY(sDump.contains(Crc16CliPacketBuilder::s_sMask));
    }

    void ReplyCheck_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("value");
        const QString sNumber = QStringLiteral(R"(^\d+$)");
        const QString sVersion = QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)");
        const QString sAnyText = QStringLiteral(R"(^[\s\S]*$)");
        // Surrounding white space is trimmed before matching. Replies containing failure words,
        // the CLI prompt or an assertion report are refused even when the pattern would match.
        // After trimming, an empty reply passes only if the pattern matches empty text or there is
        // no pattern. "$" matches only at the very end, so "12\n34" is not a number.
        QTest::newRow("digits with white space") << " \t 4711\r\n" << sNumber << true << "4711";
        QTest::newRow("four dotted numbers") << "1.22.333.4444" << sVersion << true << "1.22.333.4444";
        QTest::newRow("three dotted numbers") << "1.2.3" << sVersion << false << QString();
        QTest::newRow("letter in front") << "v1.2.3.4" << sVersion << false << QString();
        QTest::newRow("Invalid for any text") << "Invalid argument" << sAnyText << false << QString();
        QTest::newRow("Failed inside") << "Command Failed" << QString() << false << QString();
        QTest::newRow("Unrecognized") << "Unrecognized command" << sAnyText << false << QString();
        QTest::newRow("assertion report") << "assert in main.c line 42 " << sAnyText << false << QString();
        QTest::newRow("assertion with more text") << "main.c line 42 more" << sAnyText << true
                                                  << "main.c line 42 more";
        QTest::newRow("begins with line") << "line 42" << sAnyText << true << "line 42";
        QTest::newRow("prompt anywhere") << "4711\r\nCLI>" << sNumber << false << QString();
        QTest::newRow("prompt with any text") << "name CLI> x" << sAnyText << false << QString();
        QTest::newRow("empty for the name") << QStringLiteral(" \r\n ") << sAnyText << true << QString();
        QTest::newRow("empty for no pattern") << QString() << QString() << true << QString();
        QTest::newRow("empty for a number") << QString() << sNumber << false << QString();
        QTest::newRow("multi-line name") << "Stage\nLeft" << sAnyText << true << "Stage\nLeft";
        QTest::newRow("dollar is the text end") << "12\n34" << sNumber << false << QString();
    }

    void ReplyCheck()
    {
        QFETCH(QString, reply);
        QFETCH(QString, pattern);
        QFETCH(bool, accepted);
        QFETCH(QString, value);
        // Preset to a marker value: a refused reply must leave it as it is, and an accepted one
        // must replace it with a QString.
        QVariant result(QStringLiteral("untouched"));
        QCOMPARE(CliPacketParser::ParseCliResponse(reply, pattern, CliPacketParser::s_IgnoreRegEx, result), accepted);
        QCOMPARE(result, accepted ? QVariant(value) : QVariant(QStringLiteral("untouched")));
        if (accepted)
        {
            QCOMPARE(result.typeId(), QMetaType::QString);
        }
    }

    void ReplyTextLosesEveryZeroCharacter()
    {
        QCOMPARE(CliPacketParser::DecodePayloadText(QByteArray("1.2.3.4\0", 8)), QStringLiteral("1.2.3.4"));
        // Zero characters are removed wherever they appear, not just at the end. In the last check
        // the remaining white space then trims to an empty, accepted reply.
        QCOMPARE(CliPacketParser::DecodePayloadText(QByteArray("ab\0\0cd\0\0", 8)), QStringLiteral("abcd"));
        QVariant value;
        QVERIFY(CliPacketParser::ParseCliResponse(CliPacketParser::DecodePayloadText(QByteArray(" \0\r\n\0", 5)),
                                                  QStringLiteral(R"(^[\s\S]*$)"), CliPacketParser::s_IgnoreRegEx,
                                                  value));
        QCOMPARE(value, QVariant(QString()));
    }

    void RecorderTable()
    {
        const QMap<QString, CliCommand_t> table = CliCommandTables::GetRecorderCommands();
        // QMap returns its keys in sorted order, so the expected list is alphabetical.
        QCOMPARE(table.keys(), (QStringList{"firmwareVersion", "id"}));
        QCOMPARE(table["firmwareVersion"].sCommand, QStringLiteral("vrn_packageVersion"));
        QVERIFY(table["firmwareVersion"].sSuArgument.isEmpty());
        QCOMPARE(table["firmwareVersion"].sResponsePattern, QStringLiteral(R"(^\d+\.\d+\.\d+\.\d+$)"));
        QCOMPARE(table["id"].sCommand, QStringLiteral("vrn_mfgbrdserialnum"));
        // The serial-number command takes its account argument from the settings, whose default
        // applies here because the key was removed.
        QCOMPARE(table["id"].sSuArgument, SerialCliSettings::s_sDefaultAccountArgument);
        QCOMPARE(table["id"].sResponsePattern, QStringLiteral(R"(^\d+$)"));
    }

    void Lm60TransmitterTable()
    {
        const QMap<QString, CliCommand_t> table = CliCommandTables::GetLm60TransmitterCommands();
        QCOMPARE(table.keys(), (QStringList{"firmwareVersion", "id", "name"}));
        QCOMPARE(table["firmwareVersion"].sCommand, QStringLiteral("vrn_packageVersion"));
        QCOMPARE(table["id"].sCommand, QStringLiteral("vrn_mfgbrdserialnum tx"));
        QCOMPARE(table["id"].sSuArgument, SerialCliSettings::s_sDefaultAccountArgument);
        QCOMPARE(table["name"].sCommand, QStringLiteral("vrn_devname"));
        QVERIFY(table["name"].sSuArgument.isEmpty());
        QCOMPARE(table["name"].sResponsePattern, QStringLiteral(R"(^[\s\S]*$)"));
    }

    void AccountArgumentComesFromTheSetting()
    {
        // This default only shows because initTestCase and cleanup removed the key beforehand.
        QCOMPARE(SerialCliSettings::GetAccountArgument(), QStringLiteral("mox mox"));
        QSettings().setValue(SerialCliSettings::s_sAccountArgumentKey, QStringLiteral("abc def"));
        QCOMPARE(CliCommandTables::GetRecorderCommands()["id"].sSuArgument, QStringLiteral("abc def"));
        QCOMPARE(CliCommandTables::GetLm60TransmitterCommands()["id"].sSuArgument, QStringLiteral("abc def"));

        // An empty setting sends the serial-number command without the account packet.
        QSettings().setValue(SerialCliSettings::s_sAccountArgumentKey, QString());
        // The tables read the setting on each call, so the change shows up without rebuilding
        // anything.
        QVERIFY(CliCommandTables::GetRecorderCommands()["id"].sSuArgument.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SerialCliTest)
#include "tst_serial_cli.moc"
