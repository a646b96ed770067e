/*
 * Pins down the ZARN gateway wire formats and the counter that numbers packets. Each builder's
 * output is compared byte for byte with a fixed sequence and then fed back through
 * GatewayPacketParser, which must recover the command, number and payload. Application and
 * broadcast packets are binary, with a length field and a two-byte CRC. Terminal messages are text
 * ending in a carriage return, and bootloader packets begin with a start byte. The stream-search
 * cases run the ParseNext functions over buffers holding garbage, partial and corrupt data, and
 * check both what is found and the offset returned for the next search.
 */
#include "core/Utils.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "devices/zarn/TransactionCounter.h"
#include "tests/support/MessageCapture.h"

#include <QtTest>

#include <thread>
#include <vector>

using VRN::Zarn::GatewayPacketBuilder;
using VRN::Zarn::GatewayPacketParser;
using VRN::Zarn::TransactionCounter;
namespace Payload = VRN::Zarn::GatewayDevicePayload::Packet::Payload;
using Mode_e = VRN::Zarn::GatewayDevicePayload::OperationMode_e;
using AppCommand_e = VRN::Zarn::GatewayDevicePayload::ApplicationMode::CommandId_e;
using BroadcastCommand_e = VRN::Zarn::GatewayDevicePayload::Broadcast::CommandId_e;
using TerminalCommand_e = VRN::Zarn::GatewayDevicePayload::TerminalMode::CommandId_e;
using Register_e = VRN::Zarn::GatewayDevicePayload::TerminalMode::Register_e;
using BootCommand_e = VRN::Zarn::GatewayDevicePayload::BootloaderMode::CommandId_e;
using AckCode_e = VRN::Zarn::GatewayDevicePayload::BootloaderMode::AckCode_e;
using VRN::Test::MessageCapture;

namespace
{

QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

QByteArray Zeros(int nCount)
{
    return QByteArray(nCount, '\0');
}

// The transmitter frame a load message wraps: an identify-me request, secured, link 7.
const QByteArray s_identifyFrame = Hex("03 00 0E 02 00 01 00 00 00 2A 2C 01 FF FF");

// Shared by several cases; ExampleConfigBytes is its expected encoding and must change along with
// it.
Payload::Config_t ExampleConfig()
{
    return Payload::Config_t(QStringLiteral("ABC"), 5, 2, 3, 500, 1, 300, 60, 1);
}

QByteArray ExampleConfigBytes()
{
    // The 3 name bytes and 29 zeros, then 11 bytes for the numbers: 43 bytes in all, which with 8
    // header bytes in front and a 2-byte CRC behind make the 53-byte configuration set packet.
    return Hex("41 42 43") + Zeros(29) + Hex("05 02 03 01 F4 01 01 2C 00 3C 01");
}

Payload::BroadcastConfigSet_t ExampleNetworkSettings()
{
    return Payload::BroadcastConfigSet_t(QStringLiteral("00:1a:2b:3c:4d:5e"), 0xC0A80032u, 0xFFFFFF00u,
                                         0xC0A80001u, 0u, 0, QStringLiteral("GW1"));
}

// Collects every output of ParseNextApplicationModePacket so that data-driven cases can compare
// them field by field.
struct AppPacket_t
{
    bool fFound = false;
    Mode_e mode = Mode_e::None;
    AppCommand_e command{};
    quint16 wSequence = 0;
    QByteArray payload;
    quint32 dwNext = 0;
};

// The mode is seeded before the call because the parser takes it in and out: the cases expect
// Application after a find and the seed left unchanged otherwise.
AppPacket_t ParseApp(const QByteArray& buffer, quint32 dwOffset = 0, Mode_e mode = Mode_e::ExpectingApplication)
{
    AppPacket_t packet;
    packet.mode = mode;
    packet.fFound = GatewayPacketParser::ParseNextApplicationModePacket(buffer, dwOffset, packet.mode, packet.command,
                                                                        packet.wSequence, packet.payload,
                                                                        packet.dwNext);
    return packet;
}

struct TerminalPacket_t
{
    bool fFound = false;
    Mode_e mode = Mode_e::None;
    TerminalCommand_e command{};
    quint16 wRegister = 0;
    QByteArray value;
    quint32 dwNext = 0;
};

TerminalPacket_t ParseTerminal(const QByteArray& buffer, quint32 dwOffset = 0)
{
    // Seeded with ExpectingTerminal for the same reason as in ParseApp: the parser changes it only
    // when it finds a message.
    TerminalPacket_t packet;
    packet.mode = Mode_e::ExpectingTerminal;
    packet.fFound = GatewayPacketParser::ParseNextTerminalModePacket(buffer, dwOffset, packet.mode, packet.command,
                                                                     packet.wRegister, packet.value, packet.dwNext);
    return packet;
}

} // namespace

class GatewayPacketsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ANewCounterGivesOneToTheFirstPacket()
    {
        TransactionCounter counter;
        // A fresh counter starts at 1, not 0.
        QCOMPARE(counter.Next(), quint16(1));
        QCOMPARE(counter.Next(), quint16(2));
    }

    void CounterWrapsAfter65535()
    {
        TransactionCounter counter;
        // The loop draws 1 to 65534, so the next draw is 65535; after it the counter wraps to 0
        // instead of skipping it, so 0 is a possible number once the counter has wrapped.
        for (int i = 1; i < 65535; ++i)
        {
            counter.Next();
        }
        QCOMPARE(counter.Next(), quint16(65535));
        QCOMPARE(counter.Next(), quint16(0));
        QCOMPARE(counter.Next(), quint16(1));
    }

    void TwoThreadsNeverDrawOneValue()
    {
        // The 60000 draws in all stay below the 65536 values of a 16-bit counter, so no value
        // repeats through wrapping; any repeat would mean both threads got the same value.
        constexpr int nPerThread = 30000;
        TransactionCounter counter;
        std::vector<quint16> first(nPerThread);
        std::vector<quint16> second(nPerThread);
        std::thread a([&] { std::generate(first.begin(), first.end(), [&] { return counter.Next(); }); });
        std::thread b([&] { std::generate(second.begin(), second.end(), [&] { return counter.Next(); }); });
        a.join();
        b.join();
        // Indexed by the drawn value; a value seen twice fails the test and prints that value.
        std::vector<bool> seen(65536, false);
        for (const auto* pValues : {&first, &second})
        {
            for (const quint16 wValue : *pValues)
            {
                QVERIFY2(!seen[wValue], qPrintable(QString::number(wValue)));
                seen[wValue] = true;
            }
        }
    }

    // Each row gives a builder's output, its expected bytes, and the command, sequence number and
    // payload that the parser must recover from it.
    void ApplicationPacketsAreByteExactAndParseBack_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QByteArray>("payload");

        const Payload::Config_t config = ExampleConfig();
        const Payload::Metrics_t metrics(1, 2, 0x010A, 12345, 0, 3);
        const Payload::MessageKill_t kill(0xFFFF);
        QTest::newRow("configuration query") << GatewayPacketBuilder::BuildConfigQueryPacket(1)
                                             << Hex("02 00 0A 02 00 01 00 1E 89 E8") << 30 << 1 << QByteArray();
        QTest::newRow("metrics query") << GatewayPacketBuilder::BuildMetricsQueryPacket(2)
                                       << Hex("02 00 0A 02 00 02 00 38 94 1C") << 56 << 2 << QByteArray();
        QTest::newRow("set bootloader mode") << GatewayPacketBuilder::BuildSetBootloaderModePacket(3)
                                             << Hex("02 00 0A 02 00 03 00 4D 8D 1E") << 77 << 3 << QByteArray();
        QTest::newRow("message kill") << GatewayPacketBuilder::BuildTransmitterMessageKillPacket(&kill, 5)
                                      << Hex("02 00 0C 02 00 05 00 35 FF FF BF D3") << 53 << 5 << Hex("FF FF");
        QTest::newRow("configuration set") << GatewayPacketBuilder::BuildConfigSetPacket(&config, 7)
                                           << Hex("02 00 35 02 00 07 00 20") + ExampleConfigBytes() + Hex("DE 3A")
                                           << 32 << 7 << ExampleConfigBytes();
        QTest::newRow("metrics reply")
            << GatewayPacketBuilder::BuildMetricsReplyPacket(&metrics, 9)
            << Hex("02 00 14 02 00 09 00 39 01 02 01 0A 30 39 00 00 00 03 73 39") << 57 << 9
            << Hex("01 02 01 0A 30 39 00 00 00 03");
        // The load-message payload is two bytes in front of the frame, then the 14-byte frame, so
        // the packet is 10 bytes of header and CRC plus 16.
        QTest::newRow("load message")
            << GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(s_identifyFrame, 10, 30)
            << Hex("02 00 1A 02 00 0A 00 34 01 1E") + s_identifyFrame + Hex("6D 48") << 52 << 10
            << Hex("01 1E") + s_identifyFrame;
    }

    void ApplicationPacketsAreByteExactAndParseBack()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QFETCH(int, command);
        QFETCH(int, sequence);
        QFETCH(QByteArray, payload);

        // Hex strings with spaces make a failure print readable bytes.
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
        const AppPacket_t packet = ParseApp(built);
        QVERIFY(packet.fFound);
        QCOMPARE(packet.mode, Mode_e::Application);
        QCOMPARE(int(packet.command), command);
        QCOMPARE(int(packet.wSequence), sequence);
        QCOMPARE(packet.payload, payload);
        // A next offset equal to the packet size shows that exactly one packet was consumed and
        // nothing past it.
        QCOMPARE(packet.dwNext, quint32(built.size()));
    }

    void CommandOnlyPacketsCarryTheirIds()
    {
        // Command-only builders put their id in the command field: 78 for set terminal mode and 31
        // for the configuration reply, whose payload must decode back into a record equal to the
        // one that was built.
        QCOMPARE(int(ParseApp(GatewayPacketBuilder::BuildSetTerminalModePacket(4)).command), 78);
        const Payload::Config_t config = ExampleConfig();
        const AppPacket_t reply = ParseApp(GatewayPacketBuilder::BuildConfigReplyPacket(&config, 8));
        QCOMPARE(int(reply.command), 31);
        QVERIFY(Payload::Config_t(reply.payload) == config);
    }

    void ReplyMessageWrapsTheFrameWithSignalLevelAndTwoZeros()
    {
        const QByteArray built = GatewayPacketBuilder::BuildTransmitterReplyMessagePacket(s_identifyFrame, 11, -20);
        // 10 bytes of header and CRC, 2 bytes in front of the frame and 2 zero bytes after it; the
        // payload check shows the level -20 stored as one signed byte, EC.
        QCOMPARE(built.size(), 10 + 2 + s_identifyFrame.size() + 2);
        const AppPacket_t packet = ParseApp(built);
        QVERIFY(packet.fFound);
        QCOMPARE(int(packet.command), 76);
        QCOMPARE(packet.payload, Hex("01 EC") + s_identifyFrame + Hex("00 00"));
    }

    void ApplicationStreamSearch_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<bool>("found");
        QTest::addColumn<uint>("next");
        QTest::addColumn<int>("sequence");

        const Payload::Config_t config = ExampleConfig();
        const QByteArray reply = GatewayPacketBuilder::BuildConfigReplyPacket(&config, 4);
        const QByteArray query = GatewayPacketBuilder::BuildConfigQueryPacket(1);
        QByteArray badCrc = query;
        // Flips one bit of the last byte, so the stored CRC no longer matches the packet.
        badCrc[9] = char(badCrc[9] ^ 1);

        QTest::newRow("empty buffer") << QByteArray() << 0u << false << 0u << 0;
        // An offset past the end finds nothing, and the next offset is clamped to the buffer size,
        // 10.
        QTest::newRow("offset beyond the data") << query << 20u << false << 10u << 0;
        QTest::newRow("garbage before a reply") << Hex("11 22 33") + reply << 0u << true << 56u << 4;
        // A partial packet is not a miss: the search stops at its start byte, offset 2, so the
        // caller keeps those bytes until the rest arrives.
        QTest::newRow("a query still arriving") << Hex("11 22") + query.left(9) << 0u << false << 2u << 0;
        // The stray byte in front is consumed, and the search waits at offset 1, where the
        // incomplete header starts.
        QTest::newRow("a header still arriving") << Hex("AA 02 00 0A") << 0u << false << 1u << 0;
        // With no start byte at all, every byte is consumed and the next offset is the buffer
        // size, 11.
        QTest::newRow("no start byte") << Hex("00 01 03 04 05 06 07 08 09 0A 0B") << 0u << false << 11u << 0;
        // A stored CRC of FF FF is not checked, and the sequence number ABCD is read from the two
        // bytes after the repeated start byte.
        QTest::newRow("CRC FF FF taken on trust") << Hex("02 00 0C 02 AB CD 12 34 56 78 FF FF") << 0u << true << 12u
                                                  << 0xABCD;
        // The corrupt copy is passed over and the query behind it is returned; 20 is the end of
        // that second copy.
        QTest::newRow("wrong CRC skipped") << badCrc + query << 0u << true << 20u << 1;
        // The 9 bytes in front claim a length shorter than any header, so they are a false start;
        // the query after them ends at 19.
        QTest::newRow("length below the header skipped") << Hex("02 00 09 02 00 00 00 00 00") + query << 0u << true
                                                         << 19u << 1;
        // From offset 1 the first query's start byte lies behind the search, so the second query,
        // ending at 20, is the one found.
        QTest::newRow("search starts at the offset") << query + query << 1u << true << 20u << 1;
        // A length field beyond any packet a gateway sends is a false start, not a reason to wait.
        QTest::newRow("false start FF FF before a query") << Hex("02 FF FF 02") + query << 0u << true << 14u << 1;
        QTest::newRow("false start just above the cap") << Hex("02 04 01 02") + query << 0u << true << 14u << 1;
        // At the cap the length is believed: the parser waits at offset 0 for more data even
        // though a query follows, whereas the two rows above skip four bytes and find the query
        // ending at 14.
        QTest::newRow("length at the cap waits") << Hex("02 04 00 02") + query << 0u << false << 0u << 0;
    }

    void ApplicationStreamSearch()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(uint, offset);
        QFETCH(bool, found);
        QFETCH(uint, next);
        QFETCH(int, sequence);

        const AppPacket_t packet = ParseApp(buffer, offset, Mode_e::ExpectingApplication);
        QCOMPARE(packet.fFound, found);
        QCOMPARE(packet.dwNext, quint32(next));
        // The mode moves to Application only when a packet is found.
        QCOMPARE(packet.mode, found ? Mode_e::Application : Mode_e::ExpectingApplication);
        if (found)
        {
            QCOMPARE(int(packet.wSequence), sequence);
        }
    }

    void ApplicationStreamYieldsPacketsInTurn()
    {
        // Two 10-byte queries with a stray zero byte between them, then the first three bytes of
        // another header: 24 bytes.
        const QByteArray buffer = GatewayPacketBuilder::BuildConfigQueryPacket(1) + Hex("00")
                                + GatewayPacketBuilder::BuildMetricsQueryPacket(2) + Hex("02 00 0A");
        QList<int> sequences;
        quint32 dwOffset = 0;
        AppPacket_t packet;
        while ((packet = ParseApp(buffer, dwOffset)).fFound)
        {
            sequences.append(packet.wSequence);
            dwOffset = packet.dwNext;
        }
        QCOMPARE(sequences, QList<int>({1, 2}));
        // The last search stops at the trailing partial header, offset 21, so those three bytes
        // stay for the next read.
        QCOMPARE(packet.dwNext, quint32(buffer.size() - 3));

        Mode_e mode = Mode_e::Terminal;
        AppCommand_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
        // buffer.mid(11) starts at the metrics query; the parser that works from the start also
        // sets the mode to Application, whatever mode it held before.
        QVERIFY(GatewayPacketParser::ParseApplicationModePacket(buffer.mid(11), mode, command, wSequence, payload));
        QCOMPARE(int(wSequence), 2);
        QCOMPARE(mode, Mode_e::Application);
    }

    // Each row holds a broadcast datagram, its expected bytes, the command value the parser
    // reports and the sequence number.
    void BroadcastPacketsAreByteExactAndParseBack_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("sequence");

        const Payload::BroadcastConfigSet_t settings = ExampleNetworkSettings();
        QTest::newRow("configuration query") << GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(1)
                                             << Hex("56 52 56 52 00 0D 00 01 00 43 51 E0 CB") << 0x4351 << 1;
        QTest::newRow("reboot") << GatewayPacketBuilder::BuildBroadcastRebootPacket(1)
                                << Hex("56 52 56 52 00 0D 00 01 00 52 43 E2 FA") << 0x5243 << 1;
        QTest::newRow("configuration set")
            << GatewayPacketBuilder::BuildBroadcastConfigSetPacket(&settings, 2)
            << Hex("56 52 56 52 00 44 00 02 00 43 53 00 1A 2B 3C 4D 5E C0 A8 00 32 FF FF FF 00 C0 A8 00 01 00 00 00 00 "
                   "00 47 57 31")
                   + Zeros(29) + Hex("C1 58")
            << 0x4353 << 2;
    }

    void BroadcastPacketsAreByteExactAndParseBack()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QFETCH(int, command);
        QFETCH(int, sequence);

        QCOMPARE(built.toHex(' '), expected.toHex(' '));
        BroadcastCommand_e parsedCommand{};
        quint16 wSequence = 0;
        QByteArray payload;
        QVERIFY(GatewayPacketParser::ParseBroadcastPacket(built, parsedCommand, wSequence, payload));
        QCOMPARE(int(parsedCommand), command);
        QCOMPARE(int(wSequence), sequence);
        // The payload is everything between the 11-byte header and the 2-byte CRC, so a 13-byte
        // datagram carries none.
        QCOMPARE(payload, built.mid(11, built.size() - 13));
    }

    void BroadcastConfigSetAndReplyDecodeFromTheirDatagrams()
    {
        const Payload::BroadcastConfigSet_t settings = ExampleNetworkSettings();
        BroadcastCommand_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
        QVERIFY(GatewayPacketParser::ParseBroadcastPacket(
            GatewayPacketBuilder::BuildBroadcastConfigSetPacket(&settings, 2), command, wSequence, payload));
        QVERIFY(Payload::BroadcastConfigSet_t(payload) == settings);

        const Payload::BroadcastConfigReply_t reply(QStringLiteral("00:1a:2b:3c:4d:5e"), 0xC0A80032u, 0xFFFFFF00u,
                                                    0xC0A80001u, 0u, 1, QStringLiteral("GW1"), 7,
                                                    QStringLiteral("ZARN-GW"), 4242, 0x0203, 5);
        const QByteArray datagram = GatewayPacketBuilder::BuildBroadcastConfigReplyPacket(&reply, 3);
        // 83 payload bytes plus the 13 bytes of header and CRC.
        QCOMPARE(datagram.size(), 83 + 13);
        QVERIFY(GatewayPacketParser::ParseBroadcastPacket(datagram, command, wSequence, payload));
        QCOMPARE(command, BroadcastCommand_e::ConfigReply);
        QVERIFY(Payload::BroadcastConfigReply_t(payload) == reply);
    }

    void BroadcastDatagramChecks_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");

        const QByteArray query = GatewayPacketBuilder::BuildBroadcastConfigQueryPacket(1);
        QByteArray shortLength = query;
        // The length sits in bytes 4 and 5; a 13-byte datagram that claims 12 is refused because
        // the length must equal the datagram size, which the trailing-byte row also shows.
        shortLength[5] = 0x0C;
        QByteArray wrongCrc = query;
        wrongCrc[12] = char(wrongCrc[12] ^ 1);
        // Changing byte 9 would break the CRC, but a stored CRC of FF FF is not checked, so the
        // datagram is still accepted.
        QByteArray trustedCrc = query;
        trustedCrc[9] = 'Z';
        trustedCrc[11] = char(0xFF);
        trustedCrc[12] = char(0xFF);
        QByteArray wrongId = query;
        wrongId[3] = 'X';
        // Byte 8 is changed and a valid CRC is computed again over the first 11 bytes, high byte
        // first, so only a check on byte 8 itself could refuse the datagram; the row expects it to
        // be accepted.
        QByteArray byteEight = query.left(11);
        byteEight[8] = 0x7E;
        const quint16 wCrc = VRN::Utils::Crc16(reinterpret_cast<const uint8_t*>(byteEight.constData()), 11, 0);
        byteEight.append(char(wCrc >> 8)).append(char(wCrc & 0xFF));

        QTest::newRow("13-byte query") << query << true;
        QTest::newRow("length one less than the size") << shortLength << false;
        QTest::newRow("wrong CRC") << wrongCrc << false;
        QTest::newRow("CRC FF FF taken on trust") << trustedCrc << true;
        QTest::newRow("not VRVR") << wrongId << false;
        QTest::newRow("shorter than a header") << query.left(12) << false;
        QTest::newRow("trailing byte") << query + Hex("00") << false;
        QTest::newRow("byte 8 unchecked") << byteEight << true;
    }

    void BroadcastDatagramChecks()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);

        BroadcastCommand_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
        QCOMPARE(GatewayPacketParser::ParseBroadcastPacket(datagram, command, wSequence, payload), accepted);
    }

    // As the write-register and register-value rows show in plain text, terminal messages start
    // with a dollar sign, separate their fields with commas or a space, and end with a carriage
    // return.
    void TerminalMessagesAreBuiltAsText_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("read mode register") << GatewayPacketBuilder::BuildReadRegisterPacket(Register_e::Mode)
                                            << Hex("24 52 52 20 31 33 0D");
        QTest::newRow("set application mode") << GatewayPacketBuilder::BuildSetApplicationModePacket()
                                              << Hex("24 52 57 20 31 33 2C 30 0D");
        QTest::newRow("write register") << GatewayPacketBuilder::BuildWriteRegisterPacket(Register_e::SerialNumber, 255)
                                        << QByteArray("$RW 2,255\r");
        QTest::newRow("register value")
            << GatewayPacketBuilder::BuildTerminalModePacket(TerminalCommand_e::RegisterValue,
                                                             Register_e::BootloaderRevision, 7)
            << QByteArray("$REG,16,7\r");
    }

    void TerminalMessagesAreBuiltAsText()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built, expected);
    }

    // The command column is 0 for a read, 1 for a write and 2 for a register value, as in the rows
    // below.
    void TerminalStreamSearch_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<uint>("offset");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("reg");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<uint>("next");

        const QByteArray example = QByteArray("$REG,14,1\r$RE");
        // "$REG,14,1\r" is 10 bytes long, so the next offset points at the partial "$RE" that
        // follows it.
        QTest::newRow("register value, then a partial one") << example << 0u << true << 2 << 14 << QByteArray("1")
                                                            << 10u;
        // Starting at that partial message, nothing is found and the next offset stays at 10, so
        // the bytes are kept.
        QTest::newRow("partial message waits") << example << 10u << false << 0 << 0 << QByteArray() << 10u;
        QTest::newRow("read") << QByteArray("xx$RR 13\r") << 0u << true << 0 << 13 << QByteArray() << 9u;
        QTest::newRow("write") << QByteArray("$RW 13,0\r") << 0u << true << 1 << 13 << QByteArray("0") << 9u;
        // An unknown command is skipped through its carriage return and the search goes on; 16 is
        // the end of the buffer.
        QTest::newRow("unknown header skipped") << QByteArray("$RX 1\r$REG,2,77\r") << 0u << true << 2 << 2
                                                << QByteArray("77") << 16u;
        // A register that is not made of digits makes the whole message invalid, and it is
        // skipped.
        QTest::newRow("letters skipped") << QByteArray("$RR abc\r$RR 5\r") << 0u << true << 0 << 5 << QByteArray()
                                         << 14u;
        // Empty fields parse as register 0 with an empty value, not as an error.
        QTest::newRow("empty groups give register 0") << QByteArray("$REG,,\r") << 0u << true << 2 << 0 << QByteArray()
                                                      << 7u;
        // When a buffer holds no message, every byte is consumed and the next offset equals the
        // buffer size.
        QTest::newRow("nothing but noise") << QByteArray("$RX 1\r") << 0u << false << 0 << 0 << QByteArray() << 6u;
        QTest::newRow("no dollar") << QByteArray("REG,1,2\r") << 0u << false << 0 << 0 << QByteArray() << 8u;
        QTest::newRow("empty buffer") << QByteArray() << 0u << false << 0 << 0 << QByteArray() << 0u;
        // An unclosed "$" is kept only while it could still be a message.
        QTest::newRow("unclosed dollar waits") << QByteArray("ab$") + QByteArray(30, '1') << 0u << false << 0 << 0
                                               << QByteArray() << 2u;
        QTest::newRow("100 bytes without CR dropped") << QByteArray("$") + QByteArray(100, '1') << 0u << false << 0 << 0
                                                      << QByteArray() << 101u;
        // 64 bytes from the dollar sign to the carriage return is the longest message accepted; at
        // 65 bytes the message is skipped and the next offset is past it.
        QTest::newRow("longest message accepted") << QByteArray("$REG,1,") + QByteArray(56, '9') + "\r" << 0u << true
                                                  << 2 << 1 << QByteArray(56, '9') << 64u;
        QTest::newRow("one byte longer skipped") << QByteArray("$REG,1,") + QByteArray(57, '9') + "\r" << 0u << false
                                                 << 0 << 0 << QByteArray() << 65u;
    }

    void TerminalStreamSearch()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(uint, offset);
        QFETCH(bool, found);
        QFETCH(int, command);
        QFETCH(int, reg);
        QFETCH(QByteArray, value);
        QFETCH(uint, next);

        const TerminalPacket_t packet = ParseTerminal(buffer, offset);
        QCOMPARE(packet.fFound, found);
        QCOMPARE(packet.dwNext, quint32(next));
        QCOMPARE(packet.mode, found ? Mode_e::Terminal : Mode_e::ExpectingTerminal);
        if (found)
        {
            QCOMPARE(int(packet.command), command);
            QCOMPARE(int(packet.wRegister), reg);
            QCOMPARE(packet.value, value);
        }
    }

    void TerminalParserFromTheStart()
    {
        Mode_e mode = Mode_e::Application;
        TerminalCommand_e command{};
        quint16 wRegister = 0;
        QByteArray value;
        // Parsing a whole message from the start moves the mode from Application to Terminal.
        QVERIFY(GatewayPacketParser::ParseTerminalModePacket("$REG,3,12\r", mode, command, wRegister, value));
        QCOMPARE(mode, Mode_e::Terminal);
        QCOMPARE(int(wRegister), 3);
        QCOMPARE(value, QByteArray("12"));
    }

    void BootloaderPacketsAreBuilt()
    {
        // The dummy packet and each firmware line start with byte 02;
        // BuildFirmwareUpdateDataPacket puts that byte in front of the line and leaves the line,
        // newline included, unchanged.
        QCOMPARE(GatewayPacketBuilder::BuildDummyPacket().toHex(' '),
                 Hex("02 53 30 30 33 30 30 30 30 46 43 0A").toHex(' '));
        const QByteArray line("S1130000000102030405060708090A0B0C0D0E0F74\n");
        QCOMPARE(GatewayPacketBuilder::BuildFirmwareUpdateDataPacket(line), QByteArray(1, '\x02') + line);
        const quint8 abData[] = {0x41, 0x42};
        QCOMPARE(GatewayPacketBuilder::BuildBootloaderModePacket(BootCommand_e::Data, abData, 2), Hex("02 41 42"));
    }

    void BootloaderStreamSearch_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("code");
        QTest::addColumn<uint>("next");

        // An acknowledgement is six bytes long, from the start byte on; the two bytes in front are
        // skipped, and the next offset is the end, 8.
        QTest::newRow("acknowledgement behind two bytes") << Hex("55 66 02 41 2E 46 46 0A") << true << 0x2E << 8u;
        // With five of the six bytes present, the search waits at offset 0 for the last one.
        QTest::newRow("five bytes wait") << Hex("02 41 2E 46 46") << false << 0 << 0u;
        // A start byte in the last position is kept, so the next offset is 1.
        QTest::newRow("start byte alone waits") << Hex("33 02") << false << 0 << 1u;
        // An unexpected code byte is still reported as a find, with the code returned as it is.
        QTest::newRow("bad code") << Hex("02 41 58 46 46 0A") << true << 0x58 << 6u;
        // If the byte after the start byte is not the one expected, the search moves on to the
        // next start byte.
        QTest::newRow("not an A skipped") << Hex("02 42 02 41 2E 46 46 0A") << true << 0x2E << 8u;
        // The filler bytes must match exactly: the first six bytes are skipped, and the valid
        // acknowledgement after them ends at 12.
        QTest::newRow("bad filler skipped") << Hex("02 41 2E 46 45 0A 02 41 2E 46 46 0A") << true << 0x2E << 12u;
        QTest::newRow("no start byte") << Hex("41 2E 46 46 0A") << false << 0 << 5u;
        QTest::newRow("empty buffer") << QByteArray() << false << 0 << 0u;
    }

    void BootloaderStreamSearch()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(bool, found);
        QFETCH(int, code);
        QFETCH(uint, next);

        Mode_e mode = Mode_e::ExpectingBootloader;
        BootCommand_e command{};
        AckCode_e ackCode = AckCode_e::NotReceived;
        quint32 dwNext = 0;
        QCOMPARE(GatewayPacketParser::ParseNextBootloaderModePacket(buffer, 0, mode, command, ackCode, dwNext), found);
        QCOMPARE(dwNext, quint32(next));
        QCOMPARE(mode, found ? Mode_e::Bootloader : Mode_e::ExpectingBootloader);
        if (found)
        {
            QCOMPARE(int(ackCode), code);
            // Every acknowledgement found is reported with the Data command.
            QCOMPARE(command, BootCommand_e::Data);
        }
    }

    void BootloaderParserFromTheStart()
    {
        Mode_e mode = Mode_e::None;
        BootCommand_e command{};
        AckCode_e ackCode = AckCode_e::NotReceived;
        QVERIFY(GatewayPacketParser::ParseBootloaderModePacket(Hex("02 41 2E 46 46 0A"), mode, command, ackCode));
        QCOMPARE(ackCode, AckCode_e::Accepted);
        QCOMPARE(mode, Mode_e::Bootloader);
    }

    // The length fields are 16 bits wide: a payload that would wrap them is refused, never sent
    // with a wrong length.
    void OverlongPayloadsGiveAWarningAndNothing_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QString>("failure");

        const QString sApplication = QStringLiteral("Failed to build ZARN Gateway application mode packet");
        const QString sBroadcast = QStringLiteral("Failed to build ZARN Gateway broadcast packet");
        const QString sBootloader = QStringLiteral("Failed to build ZARN Gateway bootloader mode packet");
        // An application packet adds 10 bytes of header and CRC, so 65525 payload bytes fill the
        // 0xFFFF length exactly. A load message adds 2 more bytes, so a 65524-byte frame is
        // refused. A broadcast packet adds 13 bytes, giving a limit of 65522, and firmware data
        // may be up to 65535 bytes.
        QTest::newRow("application payload at the limit") << 65525 << 0 << true << sApplication;
        QTest::newRow("application payload above it") << 65526 << 0 << false << sApplication;
        QTest::newRow("load message frame above it") << 65524 << 1 << false << sApplication;
        QTest::newRow("broadcast payload at the limit") << 65522 << 2 << true << sBroadcast;
        QTest::newRow("broadcast payload above it") << 65523 << 2 << false << sBroadcast;
        QTest::newRow("bootloader data at the limit") << 65535 << 3 << true << sBootloader;
        QTest::newRow("bootloader data above it") << 65536 << 3 << false << sBootloader;
    }

    void OverlongPayloadsGiveAWarningAndNothing()
    {
        QFETCH(int, size);
        QFETCH(int, kind);
        QFETCH(bool, built);
        QFETCH(QString, failure);

        const QByteArray data(size, 'x');
        const auto* pbData = reinterpret_cast<const quint8*>(data.constData());
        MessageCapture capture;
        QByteArray packet;
        switch (kind)
        {
        case 0:
            packet = GatewayPacketBuilder::BuildApplicationModePacket(AppCommand_e::ConfigSet, pbData,
                                                                      quint16(size), 1);
            break;
        case 1:
            packet = GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(data, 1, 30);
            break;
        case 2:
            packet =
                GatewayPacketBuilder::BuildBroadcastPacket(BroadcastCommand_e::ConfigSet, pbData, quint16(size), 1);
            break;
        default:
            packet = GatewayPacketBuilder::BuildFirmwareUpdateDataPacket(data);
            break;
        }
        QCOMPARE(packet.isEmpty(), !built);
        // A load message adds two bytes in front of the frame.
        const int nPayloadSize = kind == 1 ? size + 2 : size;
        // The warning names the builder, the reason and the payload size as the builder counts it.
        const QString sWarning = MessageCapture::Line(
            MessageCapture::Warning, {failure, QStringLiteral("payload too long"), QString::number(nPayloadSize)});
        QCOMPARE(capture.Count(sWarning), built ? 0 : 1);
        if (built && kind != 3)
        {
            // The length field holds the whole packet, up to 0xFFFF.
            QCOMPARE(packet.size(), 0xFFFF);
            // The length field sits at offset 1 of an application packet and at offset 4 of a
            // broadcast packet.
            QCOMPARE(packet.mid(kind == 2 ? 4 : 1, 2), Hex("FF FF"));
        }
    }

    void UnknownCommandsGiveAWarningAndNothing()
    {
        MessageCapture capture;
        // TerminalCommand_e(3) and BootCommand_e(1) are values that these builders refuse: each
        // gives an empty array and exactly one warning.
        QVERIFY(GatewayPacketBuilder::BuildTerminalModePacket(TerminalCommand_e(3), Register_e::Mode, 0).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {QStringLiteral("Failed to build ZARN Gateway terminal mode packet")}),
                 1);
        const quint8 abData[] = {0x41};
        QVERIFY(GatewayPacketBuilder::BuildBootloaderModePacket(BootCommand_e(1), abData, 1).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {QStringLiteral("Failed to build ZARN Gateway bootloader mode packet")}),
                 1);
    }

    void MissingRecordsAreNotSent()
    {
        MessageCapture capture;
        // A null record is refused, and so is a null data pointer with a nonzero size; each
        // refusal logs one message, three in all.
        QVERIFY(GatewayPacketBuilder::BuildConfigSetPacket(nullptr, 1).isEmpty());
        QVERIFY(GatewayPacketBuilder::BuildBroadcastConfigSetPacket(nullptr, 1).isEmpty());
        QVERIFY(GatewayPacketBuilder::BuildApplicationModePacket(AppCommand_e::ConfigSet, nullptr, 4, 1).isEmpty());
        QCOMPARE(capture.Messages().size(), 3);
        // A null pointer with size 0 still builds a valid command-only packet, the same bytes as
        // BuildConfigQueryPacket(1).
        QCOMPARE(GatewayPacketBuilder::BuildApplicationModePacket(AppCommand_e::ConfigQuery, nullptr, 0, 1),
                 Hex("02 00 0A 02 00 01 00 1E 89 E8"));
    }
};

QTEST_GUILESS_MAIN(GatewayPacketsTest)
#include "tst_gateway_packets.moc"
