/*
 * Tests the firmware-update packet layer of the CRC-16 serial protocol. Builder output is either
 * compared byte for byte with fixed wire examples or unwrapped again with the generic CRC-16
 * parser, so that the inner firmware-update fields can be checked. Parser tests feed inner packets
 * straight to the firmware-update parser and use MessageCapture to count the warnings it logs.
 * Rejected input must leave the caller's output variables at their preset values. A last group
 * pins down how version text is split into four numbers.
 */
#include "devices/serial/Crc16FirmwarePacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketParser.h"
#include "devices/serial/Crc16PacketParser.h"
#include "devices/serial/FwVersionInfo.h"
#include "tests/support/MessageCapture.h"

#include <QtTest>

using VRN::Crc16FirmwarePacketBuilder;
using VRN::Crc16FirmwarePacketParser;
using VRN::Test::MessageCapture;
namespace FwUpdate = VRN::FwUpdate;

namespace
{

// The firmware-update packet inside one complete CRC-16 packet, or empty.
QByteArray Unwrap(const QByteArray& wire)
{
    // The outer parser is fed one byte at a time, the way bytes arrive on the serial line. The
    // inner payload is returned only if the packet completes on the very last byte and carries the
    // FwUpdate sub-command, so trailing bytes or a wrong sub-command make the comparison fail.
    VRN::Crc16PacketParser parser;
    VRN::ICrc16SerialProtocol::Command_e command{};
    VRN::ICrc16SerialProtocol::SubCommand_e subCommand{};
    QByteArray payload;
    for (qsizetype i = 0; i < wire.size(); ++i)
    {
        if (parser.ParseNextCrc16Packet(wire[i], command, subCommand, payload))
        {
            const bool fWhole = i + 1 == wire.size() && subCommand == VRN::ICrc16SerialProtocol::SubCommand_e::FwUpdate;
            return fWhole ? payload : QByteArray();
        }
    }
    return {};
}

// Builds a deterministic fill where byte i is (i * 7 + 3) & 0xFF. Because 7 and 256 share no
// factor, any 256 consecutive bytes all differ, so a chunk taken from the wrong offset cannot
// compare equal.
QByteArray Image(int nSize)
{
    QByteArray image(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
    {
        image[i] = char((i * 7 + 3) & 0xFF);
    }
    return image;
}

} // namespace

// Registers the enum with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(FwUpdate::Command_e)

class FwUpdatePacketsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ConnectRequestExample()
    {
        const QByteArray packet = Crc16FirmwarePacketBuilder::BuildConnectRequestPacket(QStringLiteral("1.2.3.4"));
        QCOMPARE(packet, QByteArray::fromHex("112200031016" "0101001100" "01"
                                             "01000000020000000300000004000000" "C268"));
    }

    void DisconnectionAckExample()
    {
        QCOMPARE(Crc16FirmwarePacketBuilder::BuildDisconnectionAckPacket(5),
                 QByteArray::fromHex("11220003100501070000" "05" "AA5D"));
    }

    // The image is 256 bytes of filler followed by 4 marker bytes. With offset 256 and a maximum
    // of 64, only 260 - 256 = 4 bytes remain, so the packet carries just the marker bytes and
    // dwSent becomes 4.
    void ImageDataResponseExample()
    {
        QByteArray image(256, '\x55');
        image.append(QByteArray::fromHex("DEADBEEF"));
        quint32 dwSent = 0;
        const QByteArray packet =
            Crc16FirmwarePacketBuilder::BuildImageDataResponsePacket(2, 9, 256, 64, image, dwSent);
        QCOMPARE(packet, QByteArray::fromHex("112200031011" "0105000C09"
                                             "01" "00010000" "0200" "04" "DEADBEEF" "7F32"));
        QCOMPARE(dwSent, quint32(4));
    }

    // The version text "9.8.7" is written as four 32-bit little-endian numbers, and the missing
    // fourth part is zero. The 16-bit and 32-bit arguments also appear byte-reversed, which shows
    // the little-endian layout.
    void DescriptorResponseLayout()
    {
        const QByteArray packet =
            Unwrap(Crc16FirmwarePacketBuilder::BuildImageDescriptorResponsePacket(0x0604, 0x01020304, 77, "9.8.7"));
        QCOMPARE(packet, QByteArray::fromHex("010300174D" "01" "0406" "04030201"
                                             "09000000" "08000000" "07000000" "00000000"));
    }

    void ImageDataCount_data()
    {
        QTest::addColumn<int>("imageSize");
        QTest::addColumn<quint32>("offset");
        QTest::addColumn<int>("maxCount");
        // The count sent is the smaller of the bytes left after offset and maxCount, further
        // capped at 137. Example: 300 - 256 = 44 < 200 gives 44. For 1000 bytes at offset 10 with
        // a maximum of 255, the cap gives 137, since 8 response bytes plus 137 equal the 145-byte
        // payload limit.
        QTest::addColumn<int>("expectedCount"); // -1: nothing is built
        QTest::newRow("rest of the image") << 300 << quint32(256) << 200 << 44;
        QTest::newRow("at the end") << 300 << quint32(300) << 200 << -1;
        QTest::newRow("past the end") << 300 << quint32(0xFFFFFFFF) << 200 << -1;
        QTest::newRow("empty image") << 0 << quint32(0) << 64 << -1;
        QTest::newRow("capped at 137") << 1000 << quint32(10) << 255 << 137;
        QTest::newRow("requested maximum") << 1000 << quint32(10) << 64 << 64;
        QTest::newRow("last byte") << 1000 << quint32(999) << 64 << 1;
        // A maximum of 0 yields an empty data packet here, unlike request parsing, where a count
        // of 0 means 64.
        QTest::newRow("zero maximum") << 1000 << quint32(0) << 0 << 0;
    }

    void ImageDataCount()
    {
        QFETCH(int, imageSize);
        QFETCH(quint32, offset);
        QFETCH(int, maxCount);
        QFETCH(int, expectedCount);
        const QByteArray image = Image(imageSize);
        // Preset to a marker value so the test can prove that a rejected build leaves dwSent
        // untouched.
        quint32 dwSent = 4711;
        const QByteArray wire =
            Crc16FirmwarePacketBuilder::BuildImageDataResponsePacket(3, 1, offset, quint8(maxCount), image, dwSent);
        if (expectedCount < 0)
        {
            QVERIFY(wire.isEmpty());
            QCOMPARE(dwSent, quint32(4711));
            return;
        }
        QCOMPARE(dwSent, quint32(expectedCount));
        const QByteArray packet = Unwrap(wire);
        // The inner packet is a 5-byte header followed by an 8-byte response prefix and the data.
        // Byte 3 holds the payload length (8 + count), and the last prefix byte holds the count.
        QCOMPARE(packet.size(), 5 + 8 + expectedCount);
        QCOMPARE(quint8(packet[3]), quint8(8 + expectedCount));
        QCOMPARE(quint8(packet[5 + 7]), quint8(expectedCount));
        QCOMPARE(packet.mid(5 + 8), image.mid(offset, expectedCount));
    }

    void FwUpdatePayloadLimit()
    {
        MessageCapture capture;
        // 145 payload bytes produce a 158-byte wire packet, which is 13 bytes of headers and CRC.
        // One byte more is refused, and exactly one warning naming the bad length is logged.
        QCOMPARE(Crc16FirmwarePacketBuilder::BuildFwUpdatePacket(9, 0, QByteArray(145, 'x')).size(), 158);
        QVERIFY(Crc16FirmwarePacketBuilder::BuildFwUpdatePacket(9, 0, QByteArray(146, 'x')).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Invalid firmware update payload length", "146"}), 1);
        QCOMPARE(capture.Messages().size(), 1);
    }

    void ParserChecks_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("warning");
        // As the rows show, byte 0 is the struct version, bytes 1-2 a little-endian command, byte
        // 3 the payload length and byte 4 the tag. Length warnings give the actual packet size and
        // then the declared length, e.g. 5 + 11 = 16 against 10.
        QTest::newRow("empty") << QByteArray() << false
                               << MessageCapture::Line(MessageCapture::Warning,
                                                       {"Invalid firmware update packet length", "0"});
        QTest::newRow("four bytes") << QByteArray::fromHex("01020000") << false
                                    << MessageCapture::Line(MessageCapture::Warning,
                                                            {"Invalid firmware update packet length", "4"});
        QTest::newRow("struct version 2")
            << QByteArray::fromHex("0202000000") << false
            << MessageCapture::Line(MessageCapture::Warning, {"Invalid struct version", "2"});
        QTest::newRow("one byte more than the length")
            << QByteArray::fromHex("0109000A00") + QByteArray(11, 'x') << false
            << MessageCapture::Line(MessageCapture::Warning, {"Invalid firmware update packet length", "16", "10"});
        QTest::newRow("one byte less than the length")
            << QByteArray::fromHex("0109000A00") + QByteArray(9, 'x') << false
            << MessageCapture::Line(MessageCapture::Warning, {"Invalid firmware update packet length", "14", "10"});
        // A declared length of 146 is rejected even though the packet size agrees with it (151 = 5
        // + 146), because 145 is the most allowed; the "longest" row below accepts exactly 145.
        QTest::newRow("length above 145")
            << QByteArray::fromHex("0109009200") + QByteArray(146, 'x') << false
            << MessageCapture::Line(MessageCapture::Warning, {"Invalid firmware update packet length", "151", "146"});
        QTest::newRow("command 11") << QByteArray::fromHex("010B000000") << false
                                    << MessageCapture::Line(MessageCapture::Warning,
                                                            {"Unrecognized firmware update command", "11"});
        QTest::newRow("command 256") << QByteArray::fromHex("0100010000") << false
                                     << MessageCapture::Line(MessageCapture::Warning,
                                                             {"Unrecognized firmware update command", "256"});
        QTest::newRow("command 0 passes") << QByteArray::fromHex("0100000000") << true << QString();
        QTest::newRow("longest") << QByteArray::fromHex("0109009100") + QByteArray(145, 'x') << true << QString();
    }

    void ParserChecks()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, accepted);
        QFETCH(QString, warning);
        MessageCapture capture;
        // Outputs start at marker values so that a rejection can be shown to leave all three
        // unchanged.
        FwUpdate::Command_e command = FwUpdate::Command_e::ErrorMessage;
        quint8 byTag = 99;
        QByteArray payload("untouched");
        QCOMPARE(Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet, command, byTag, payload), accepted);
        if (accepted)
        {
            QCOMPARE(capture.Messages().size(), 0);
            // The payload handed back is everything after the 5-byte header.
            QCOMPARE(payload, packet.mid(5));
            return;
        }
        QCOMPARE(capture.Messages().size(), 1);
        QCOMPARE(capture.Messages().first().sText, warning);
        QCOMPARE(command, FwUpdate::Command_e::ErrorMessage);
        QCOMPARE(byTag, quint8(99));
        QCOMPARE(payload, QByteArray("untouched"));
    }

    void ParserReadsCommandTagAndPayload()
    {
        FwUpdate::Command_e command{};
        quint8 byTag = 0;
        QByteArray payload;
        QVERIFY(Crc16FirmwarePacketParser::ParseFwUpdatePacket(QByteArray::fromHex("0102000307" "020099"), command,
                                                               byTag, payload));
        QCOMPARE(command, FwUpdate::Command_e::DescriptorRequest);
        QCOMPARE(byTag, quint8(7));
        QCOMPARE(payload, QByteArray::fromHex("020099"));
        quint16 wImage = 0;
        QVERIFY(Crc16FirmwarePacketParser::RarseDescriptorRequest(payload, wImage));
        QCOMPARE(wImage, quint16(2));
        // A single byte is too short for the 16-bit image number, so the descriptor request is
        // refused.
        QVERIFY(!Crc16FirmwarePacketParser::RarseDescriptorRequest(QByteArray(1, '\x02'), wImage));
    }

    void ImageDataRequest_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<quint32>("offset");
        QTest::addColumn<quint16>("image");
        QTest::addColumn<quint8>("count");
        // The request layout is a version byte, a 32-bit offset, a 16-bit image number and a
        // count, all little-endian. A count of 0 is read as 64, trailing bytes beyond the eighth
        // are ignored, and seven bytes fail without any warning.
        QTest::newRow("little-endian fields") << QByteArray::fromHex("01" "04030201" "0600" "20") << true << 0
                                              << quint32(0x01020304) << quint16(6) << quint8(32);
        QTest::newRow("count 0 asks for 64") << QByteArray::fromHex("01" "00010000" "0200" "00") << true << 0
                                             << quint32(256) << quint16(2) << quint8(64);
        QTest::newRow("extra bytes ignored") << QByteArray::fromHex("01" "00000000" "0400" "FF" "AABB") << true << 0
                                             << quint32(0) << quint16(4) << quint8(255);
        QTest::newRow("seven bytes") << QByteArray::fromHex("01" "00000000" "0400") << false << 0 << quint32(0)
                                     << quint16(0) << quint8(0);
        // A wrong struct version is the only case here that logs a warning, and a rejected request
        // leaves the outputs at zero.
        QTest::newRow("struct version 0") << QByteArray::fromHex("00" "00000000" "0400" "10") << false << 1
                                          << quint32(0) << quint16(0) << quint8(0);
    }

    void ImageDataRequest()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, accepted);
        QFETCH(int, warnings);
        QFETCH(quint32, offset);
        QFETCH(quint16, image);
        QFETCH(quint8, count);
        MessageCapture capture;
        quint16 wImage = 0;
        quint32 dwOffset = 0;
        quint8 byCount = 0;
        QCOMPARE(Crc16FirmwarePacketParser::RarseImageDataRequest(payload, wImage, dwOffset, byCount), accepted);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Invalid struct version", "0"}), warnings);
        QCOMPARE(dwOffset, offset);
        QCOMPARE(wImage, image);
        QCOMPARE(byCount, count);
    }

    // The trailing zero byte is dropped from the text. Empty input is still accepted and yields a
    // null string.
    void MessageTextLosesZeroBytes()
    {
        QString sText;
        QVERIFY(Crc16FirmwarePacketParser::ParseMessageString(QByteArray("Erasing flash\0", 14), sText));
        QCOMPARE(sText, QStringLiteral("Erasing flash"));
        QVERIFY(Crc16FirmwarePacketParser::ParseMessageString(QByteArray(), sText));
        QCOMPARE(sText, QString());
    }

    void VersionFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<quint32>>("numbers");
        // Missing parts become 0, and so do empty, non-numeric, negative or over-range parts
        // (4294967296 is one past the 32-bit maximum). Anything after the fourth part is ignored.
        QTest::newRow("two parts") << "1.2" << QList<quint32>{1, 2, 0, 0};
        QTest::newRow("empty part") << "1..3.4" << QList<quint32>{1, 0, 3, 4};
        QTest::newRow("not a number") << "a.2.3.4" << QList<quint32>{0, 2, 3, 4};
        QTest::newRow("empty") << "" << QList<quint32>{0, 0, 0, 0};
        QTest::newRow("limits and extra part")
            << "4294967295.4294967296.-1.8.9" << QList<quint32>{4294967295u, 0, 0, 8};
    }

    void VersionFromText()
    {
        QFETCH(QString, text);
        QFETCH(QList<quint32>, numbers);
        const FwVersionInfo_t version = FwVersionInfo_t::fromString(text);
        QCOMPARE((QList<quint32>{version.major, version.minor, version.revision, version.build}), numbers);
    }
};

// Runs the tests with a plain core application, so no display is needed.
QTEST_GUILESS_MAIN(FwUpdatePacketsTest)
#include "tst_fw_update_packets.moc"
