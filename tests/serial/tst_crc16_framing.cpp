/*
 * Exercises the CRC16 serial framing: Crc16PacketBuilder turns a command, subcommand, header byte
 * and payload into a packet, and Crc16PacketParser or Crc16SerialReceiver take the bytes back one
 * at a time. On the wire a packet is the sync bytes 0x11 0x22, a header byte, the command, the
 * subcommand, a length byte, up to 150 payload bytes and a CRC sent high byte first, so a packet
 * is its payload plus 8 bytes. The CRC covers every byte before it and is checked against a
 * bitwise reference step. The receiver's per-byte result (Taken, Dropped, Complete) and its state
 * show how it hunts for sync, abandons bad packets and resumes.
 */
#include "devices/serial/Crc16PacketBuilder.h"
#include "devices/serial/Crc16PacketParser.h"
#include "tests/support/MessageCapture.h"

#include <QtTest>

using VRN::Crc16PacketBuilder;
using VRN::Crc16PacketParser;
using VRN::Crc16SerialReceiver;
using VRN::ICrc16SerialProtocol;
using Command_e = ICrc16SerialProtocol::Command_e;
using SubCommand_e = ICrc16SerialProtocol::SubCommand_e;
using Result_e = Crc16SerialReceiver::Result_e;
using VRN::Test::MessageCapture;

namespace
{

// One delivered packet, with command and subcommand kept as raw bytes so tests can compare them
// with wire values.
struct Received_t
{
    quint8 byCommand;
    quint8 bySubCommand;
    QByteArray payload;
};

// Feeds the bytes one at a time and collects every packet the parser reports complete; the parser
// keeps its state between calls, so a packet begun in one call can finish in the next, which the
// chunked test relies on.
QList<Received_t> ParseAll(Crc16PacketParser& parser, const QByteArray& bytes)
{
    QList<Received_t> packets;
    for (const char byte : bytes)
    {
        Command_e command{};
        SubCommand_e subCommand{};
        QByteArray payload;
        // The outputs are fresh for each byte and are only read when the call returns true.
        if (parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
        {
            packets.append({static_cast<quint8>(command), static_cast<quint8>(subCommand), payload});
        }
    }
    return packets;
}

// Builds a standard command-line packet with header byte 0; Cli(QByteArray("abc", 4)) gives the
// 12-byte example checked below.
QByteArray Cli(const QByteArray& payload)
{
    return Crc16PacketBuilder::BuildPacket(Command_e::Standard, SubCommand_e::Cli, 0, payload);
}

// Reference CRC step done bit by bit: XOR the byte into the low end, then shift right eight times,
// XORing 0xA001 whenever the bit shifted out was 1. The table-driven Crc16 must match it for every
// register value and byte tried.
quint16 BitwiseArc(quint16 wCrc, quint8 byByte)
{
    wCrc ^= byByte;
    for (int bit = 0; bit < 8; ++bit)
    {
        wCrc = (wCrc & 1) ? static_cast<quint16>((wCrc >> 1) ^ 0xA001) : static_cast<quint16>(wCrc >> 1);
    }
    return wCrc;
}

} // namespace

class Crc16FramingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 0xBB3D is the well-known CRC-16/ARC check value of "123456789" from a zero start.
    void CrcIsArcWithItsCheckValue()
    {
        quint16 wCrc = 0;
        for (const char byte : QByteArray("123456789"))
        {
            wCrc = ICrc16SerialProtocol::Crc16(wCrc, static_cast<quint8>(byte));
        }
        QCOMPARE(wCrc, quint16(0xBB3D));
        // 0x498C is the register after the sync bytes 0x11 0x22 from a zero start, so every
        // packet's CRC continues from this value.
        QCOMPARE(ICrc16SerialProtocol::Crc16(ICrc16SerialProtocol::Crc16(0, 0x11), 0x22), quint16(0x498C));
    }

    void CrcStepEqualsTheBitwiseUpdateForEveryByte()
    {
        // The registers include zero, all ones, the post-sync value and 0x8001 with both end bits
        // set; all 256 bytes are tried on each.
        for (const quint16 wCrc : {0x0000, 0xFFFF, 0x498C, 0x8001, 0x1234})
        {
            for (int byte = 0; byte < 256; ++byte)
            {
                QCOMPARE(ICrc16SerialProtocol::Crc16(wCrc, quint8(byte)), BitwiseArc(wCrc, quint8(byte)));
            }
        }
    }

    void BuildsTheCommandLineExampleByteForByte()
    {
        // The length 4 in QByteArray("abc", 4) takes in the terminating NUL, so the length byte is
        // 04 and the payload is 61 62 63 00; the last two bytes are the CRC, high byte first.
        QCOMPARE(Cli(QByteArray("abc", 4)), QByteArray::fromHex("112200030B0461626300" "9885"));
    }

    // Payload sizes on both sides of the 150-byte limit; packetSize is payload plus 8, or 0 where
    // the builder refuses and returns an empty array.
    void BuildRespectsThePayloadLimit_data()
    {
        QTest::addColumn<int>("payloadSize");
        QTest::addColumn<int>("packetSize");
        QTest::newRow("empty") << 0 << 8;
        QTest::newRow("largest") << 150 << 158;
        QTest::newRow("one too many") << 151 << 0;
        QTest::newRow("far too many") << 1000 << 0;
    }

    void BuildRespectsThePayloadLimit()
    {
        QFETCH(int, payloadSize);
        QFETCH(int, packetSize);
        MessageCapture capture;
        const QByteArray packet = Cli(QByteArray(payloadSize, '\x11'));
        QCOMPARE(packet.size(), packetSize);
        const int nWarnings =
            capture.Logged(MessageCapture::Warning, {"Invalid CRC16 payload length", QString::number(payloadSize)});
        // A refusal logs exactly one warning naming the bad length; an accepted build logs none.
        QCOMPARE(nWarnings, packetSize == 0 ? 1 : 0);
        if (packetSize != 0)
        {
            // Index 5 is the length byte; 150 still fits in it, and the largest packet round-trips
            // through the parser.
            QCOMPARE(quint8(packet[5]), quint8(payloadSize));
            Crc16PacketParser parser;
            const auto packets = ParseAll(parser, packet);
            QCOMPARE(packets.size(), 1);
            QCOMPARE(packets[0].payload, QByteArray(payloadSize, '\x11'));
        }
    }

    void BuildRefusesCommandsAboveTwelve()
    {
        MessageCapture capture;
        // A command value of 13 is refused with an empty result and one warning.
        QVERIFY(Crc16PacketBuilder::BuildPacket(Command_e(13), SubCommand_e::Cli, 0, "x").isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Failed to prepare CRC16 packet"}), 1);
        // Command_e::Max is still accepted: one payload byte plus 8 gives 9 bytes.
        QCOMPARE(Crc16PacketBuilder::BuildPacket(Command_e::Max, SubCommand_e::Cli, 0, "x").size(), 9);
    }

    void PreparePacketRefusesBadRecords()
    {
        // A null record yields false.
        QVERIFY(!ICrc16SerialProtocol::PreparePacket(nullptr));
        ICrc16SerialProtocol::Packet_t packet;
        packet.byCommand = 3;
        packet.byLength = 151;
        // Length 151 is refused; 150 is accepted, and afterwards the record holds both sync bytes.
        QVERIFY(!ICrc16SerialProtocol::PreparePacket(&packet));
        packet.byLength = 150;
        QVERIFY(ICrc16SerialProtocol::PreparePacket(&packet));
        QCOMPARE(packet.byFirstSync, quint8(0x11));
        QCOMPARE(packet.bySecondSync, quint8(0x22));
    }

    void EmptyPayloadGoesFromLengthStraightToTheCrc()
    {
        // With length 0 the receiver must skip the payload state: after the six header bytes it
        // already waits for the CRC high byte, and the next two bytes finish the packet.
        const QByteArray packet = Crc16PacketBuilder::BuildPacket(Command_e::Standard, SubCommand_e::FwUpdate, 0, {});
        // After the sync pair and header 00 come command 03, subcommand 10 (FwUpdate, as checked
        // below) and length 00.
        QCOMPARE(packet.left(6), QByteArray::fromHex("112200031000"));
        Crc16SerialReceiver receiver;
        for (int i = 0; i < 6; ++i)
        {
            QCOMPARE(receiver.ReceivedCharHandler(quint8(packet[i])), Result_e::Taken);
        }
        QCOMPARE(receiver.GetState(), Crc16SerialReceiver::State_e::CrcHigh);
        QCOMPARE(receiver.ReceivedCharHandler(quint8(packet[6])), Result_e::Taken);
        QCOMPARE(receiver.ReceivedCharHandler(quint8(packet[7])), Result_e::Complete);
        QCOMPARE(receiver.GetPacket()->byLength, quint8(0));

        Crc16PacketParser parser;
        const auto packets = ParseAll(parser, packet);
        QCOMPARE(packets.size(), 1);
        QVERIFY(packets[0].payload.isEmpty());
        QCOMPARE(packets[0].bySubCommand, quint8(0x10));
    }

    void FindsPacketsSplitAcrossReadsAndAmidNoise()
    {
        // The noise before, between and after the packets holds lone sync bytes: a 22 with no 11
        // before it, 22 33 after the first packet and a final 11. The second payload itself holds
        // 11 22, which must be read as payload because the length byte counts it.
        const QByteArray first = Cli(QByteArray("first", 6));
        const QByteArray second = Crc16PacketBuilder::BuildPacket(Command_e::Standard, SubCommand_e::ChargeDock, 0,
                                                                  QByteArray::fromHex("1122001122"));
        const QByteArray stream = QByteArray::fromHex("00FF22") + first + QByteArray::fromHex("2233") + second +
                                  QByteArray::fromHex("11");
        Crc16PacketParser parser;
        QList<Received_t> packets;
        // Feed in uneven reads, as a serial link delivers them.
        for (qsizetype i = 0, nChunk = 1; i < stream.size(); i += nChunk, nChunk = nChunk % 5 + 1)
        {
            // nChunk runs 1, 2, 3, 4, 5, 1, 2, ... so packets and sync pairs land across chunk
            // boundaries, all fed to the same parser.
            packets += ParseAll(parser, stream.mid(i, nChunk));
        }
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets[0].payload, QByteArray("first", 6));
        QCOMPARE(packets[0].bySubCommand, quint8(0x0B));
        QCOMPARE(packets[1].payload, QByteArray::fromHex("1122001122"));
        QCOMPARE(packets[1].bySubCommand, quint8(0x11));
        // The trailing 0x11 was taken as a first sync byte, so the parser ends waiting for the
        // second.
        QCOMPARE(parser.GetState(), Crc16SerialReceiver::State_e::SecondSync);
    }

    void BackToBackPacketsInOneReadAreBothDelivered()
    {
        Crc16PacketParser parser;
        // Cli("a") converts from a C string, so each payload is one byte with no NUL; the second
        // packet starts right after the first one's CRC.
        const auto packets = ParseAll(parser, Cli("a") + Cli("b"));
        QCOMPARE(packets.size(), 2);
        QCOMPARE(packets[0].payload, QByteArray("a"));
        QCOMPARE(packets[1].payload, QByteArray("b"));
    }

    void DropsPacketsWithABadCrcWhole_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        // In this 12-byte packet, indices 0 to 5 are the header part, 6 to 9 the payload "abc\0",
        // and 10 and 11 the CRC.
        const QByteArray good = Cli(QByteArray("abc", 4));
        QByteArray swapped = good;
        // Swapping the CRC bytes 98 and 85 keeps the rest intact but makes the stored CRC wrong.
        std::swap(swapped[10], swapped[11]);
        QByteArray flipped = good;
        // Index 7 is the 'b' of the payload.
        flipped[7] = 'x';
        QTest::newRow("crc bytes swapped") << swapped;
        QTest::newRow("payload byte changed") << flipped;
        // A packet that carries another whole packet as payload: once dropped, the inner one is
        // not searched for.
        QByteArray outer = Cli(Cli("in"));
        // Flipping the low bit of the last byte spoils only the outer CRC; the 10-byte inner
        // packet sits intact inside the 18-byte outer one.
        outer[outer.size() - 1] = char(outer[outer.size() - 1] ^ 0x01);
        QTest::newRow("inner packet of a dropped one") << outer;
    }

    void DropsPacketsWithABadCrcWhole()
    {
        QFETCH(QByteArray, damaged);
        Crc16SerialReceiver receiver;
        // Every byte but the last is taken, since a wrong CRC shows only once the low CRC byte
        // arrives.
        for (qsizetype i = 0; i + 1 < damaged.size(); ++i)
        {
            QCOMPARE(receiver.ReceivedCharHandler(quint8(damaged[i])), Result_e::Taken);
        }
        // The failing CRC drops the whole packet and sends the receiver back to hunting for 0x11.
        QCOMPARE(receiver.ReceivedCharHandler(quint8(damaged.back())), Result_e::Dropped);
        QCOMPARE(receiver.GetState(), Crc16SerialReceiver::State_e::Hunting);

        Crc16PacketParser parser;
        // A packet appended after the damaged one is still found, and nothing from the damaged
        // bytes is delivered.
        const auto packets = ParseAll(parser, damaged + Cli("next"));
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets[0].payload, QByteArray("next"));
    }

    void ARepeatedFirstSyncByteIsDropped()
    {
        const QByteArray packet = Cli("x");
        Crc16SerialReceiver receiver;
        QCOMPARE(receiver.ReceivedCharHandler(0x11), Result_e::Taken);
        // While the receiver waits for the second sync byte, further 0x11 bytes are dropped but it
        // keeps waiting, so the first 0x11 still starts the packet.
        QCOMPARE(receiver.ReceivedCharHandler(0x11), Result_e::Dropped);
        QCOMPARE(receiver.ReceivedCharHandler(0x11), Result_e::Dropped);
        Result_e result = Result_e::Dropped;
        // From index 1 the real packet follows, starting at its 0x22.
        for (qsizetype i = 1; i < packet.size(); ++i)
        {
            result = receiver.ReceivedCharHandler(quint8(packet[i]));
        }
        QCOMPARE(result, Result_e::Complete);
    }

    void AWrongSecondSyncByteAbandonsThePacket()
    {
        Crc16SerialReceiver receiver;
        QCOMPARE(receiver.ReceivedCharHandler(0x11), Result_e::Taken);
        // Any other byte after 0x11 abandons the packet and returns to hunting.
        QCOMPARE(receiver.ReceivedCharHandler(0x23), Result_e::Dropped);
        QCOMPARE(receiver.GetState(), Crc16SerialReceiver::State_e::Hunting);
        // Back in hunting, 0x22 is not a first sync byte, so it is dropped too.
        QCOMPARE(receiver.ReceivedCharHandler(0x22), Result_e::Dropped);
    }

    void AnOversizedLengthAbandonsThePacket()
    {
        // Length 151: the packet is abandoned and its "payload" is hunted through; a 0x11 inside it
        // starts the next packet.
        const QByteArray next = Cli("ok");
        // The sixth byte, hex 97, is the oversized length; the 0x55 filler holds no sync byte, so
        // hunting runs through it to the next packet's 0x11.
        const QByteArray stream = QByteArray::fromHex("112200030B97") + QByteArray(20, '\x55') + next;
        Crc16SerialReceiver receiver;
        QList<Result_e> results;
        for (const char byte : stream.left(6))
        {
            results.append(receiver.ReceivedCharHandler(quint8(byte)));
        }
        // The length byte itself is the one reported Dropped.
        QCOMPARE(results.back(), Result_e::Dropped);
        QCOMPARE(receiver.GetState(), Crc16SerialReceiver::State_e::Hunting);

        Crc16PacketParser parser;
        const auto packets = ParseAll(parser, stream);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets[0].payload, QByteArray("ok"));
    }

    void HeaderAndCommandBytesAreCarriedUnchecked()
    {
        // Command 0 and header 0xEE are built without complaint, and index 2 carries the header
        // byte.
        const QByteArray packet = Crc16PacketBuilder::BuildPacket(Command_e(0), SubCommand_e::Cli, 0xEE, "z");
        QCOMPARE(quint8(packet[2]), quint8(0xEE));
        // A hand-made packet with header AB, command 7F, subcommand 42, length 01 and payload 'A';
        // its CRC is computed here and appended high byte first.
        QByteArray foreign = QByteArray::fromHex("1122AB7F420141");
        quint16 wCrc = 0;
        for (const char byte : foreign)
        {
            wCrc = ICrc16SerialProtocol::Crc16(wCrc, quint8(byte));
        }
        foreign.append(char(wCrc >> 8)).append(char(wCrc & 0xFF));
        Crc16PacketParser parser;
        const auto packets = ParseAll(parser, foreign);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets[0].byCommand, quint8(0x7F));
        QCOMPARE(packets[0].bySubCommand, quint8(0x42));
        QCOMPARE(packets[0].payload, QByteArray("A"));
        // The header is not among the parser's outputs; it is read from the record GetPacket
        // returns.
        QCOMPARE(parser.GetPacket()->byHeader, quint8(0xAB));
    }

    void ParserLeavesItsOutputsAloneUntilAPacketCompletes()
    {
        Crc16PacketParser parser;
        Command_e command = Command_e::Max;
        SubCommand_e subCommand = SubCommand_e::ChargeDock;
        QByteArray payload("untouched");
        const QByteArray packet = Cli("new");
        for (qsizetype i = 0; i + 1 < packet.size(); ++i)
        {
            // Until the final CRC byte each call returns false, and the output arguments keep
            // their values.
            QVERIFY(!parser.ParseNextCrc16Packet(packet[i], command, subCommand, payload));
        }
        QCOMPARE(payload, QByteArray("untouched"));
        QCOMPARE(command, Command_e::Max);
        QVERIFY(parser.ParseNextCrc16Packet(packet.back(), command, subCommand, payload));
        QCOMPARE(payload, QByteArray("new"));
        QCOMPARE(command, Command_e::Standard);
        QCOMPARE(subCommand, SubCommand_e::Cli);
    }

    void RandomBytesOnlyYieldPacketsWhoseCrcHolds()
    {
        // Untrusted bytes: whatever arrives, the receiver stays inside its record (checked under the
        // sanitizers) and delivers only packets whose CRC is right.
        QRandomGenerator random(4711);
        Crc16PacketParser parser;
        for (int i = 0; i < 200000; ++i)
        {
            Command_e command{};
            SubCommand_e subCommand{};
            QByteArray payload;
            // Every seventh position is 0x11 and the next one 0x22, so sync pairs come often and
            // random lengths and CRCs get tried; the other bytes are random.
            const char byte = (i % 7 == 0) ? '\x11' : (i % 7 == 1) ? '\x22' : char(random.bounded(256));
            if (!parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
            {
                continue;
            }
            const ICrc16SerialProtocol::Packet_t* pPacket = parser.GetPacket();
            // Nothing longer than the 150-byte limit gets through.
            QVERIFY(payload.size() <= 150);
            // Rebuilds the wire form of the delivered packet from its outputs and header, then
            // recomputes the CRC over it from zero.
            QByteArray wire = QByteArray::fromHex("1122");
            wire.append(char(pPacket->byHeader)).append(char(command)).append(char(subCommand));
            wire.append(char(payload.size())).append(payload);
            quint16 wCrc = 0;
            for (const char wireByte : wire)
            {
                wCrc = ICrc16SerialProtocol::Crc16(wCrc, quint8(wireByte));
            }
            // The record's CRC must equal the one recomputed over the delivered bytes.
            QCOMPARE(pPacket->GetCrc(), wCrc);
        }
    }
};

// Creates a QCoreApplication without GUI and runs each private slot as a test; the .moc include is
// needed because Crc16FramingTest declares Q_OBJECT in this .cpp.
QTEST_GUILESS_MAIN(Crc16FramingTest)
#include "tst_crc16_framing.moc"
