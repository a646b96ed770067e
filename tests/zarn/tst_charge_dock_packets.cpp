/*
 * Checks the charge-dock wire format from both ends. Builders produce wrapped serial packets,
 * Unwrap feeds them byte by byte through Crc16PacketParser to get the inner frame, and
 * ChargeDockPacketParser reads the command, transaction ID, link ID and payload back out. Further
 * cases decode the fixed-size device and bay heartbeat records (80 and 68 bytes), turn them into
 * named item values through ChargeDockHeartbeatValues, and round-trip discovery datagrams. Failure
 * paths are checked in two ways: MessageCapture counts the logged messages, and the tests confirm
 * that a refused parse leaves its output arguments at the sentinel values set in Frame_t.
 */
#include "devices/serial/Crc16PacketParser.h"
#include "devices/zarn/ChargeDockHeartbeatValues.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/ChargeDockPacketParser.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RandomBytes.h"

#include <QtTest>

using VRN::Crc16PacketParser;
using VRN::ICrc16SerialProtocol;
using VRN::Test::MessageCapture;
using VRN::Test::RandomBytes;
using VRN::Zarn::ChargeDockDevicePayload;
using VRN::Zarn::ChargeDockHeartbeatValues;
using VRN::Zarn::ChargeDockPacketBuilder;
using VRN::Zarn::ChargeDockPacketParser;
using CommandId_e = ChargeDockDevicePayload::CommandId_e;
using Payload = ChargeDockDevicePayload::Packet::Payload;
using DeviceHeartbeat_t = Payload::DeviceHeartbeat_t;
using BayHeartbeat_t = Payload::BayHeartbeat_t;

namespace
{

// Output holder whose defaults act as sentinels. A refused parse must leave them unchanged, and
// the frame-size test checks this through the payload "untouched" and the link ID 0xBBBB.
struct Frame_t
{
    bool bOk = false;
    CommandId_e command = CommandId_e(0xBEEF);
    quint16 wTransactionId = 0xAAAA;
    quint16 wLinkId = 0xBBBB;
    QByteArray payload = "untouched";
};

// Runs ParseFramePacket on a bare frame with no serial wrapping, and gathers its result flag and
// four outputs into one value so tests can compare them.
Frame_t ParseFrame(const QByteArray& frame)
{
    Frame_t parsed;
    parsed.bOk = ChargeDockPacketParser::ParseFramePacket(frame, parsed.command, parsed.wTransactionId, parsed.wLinkId,
                                                          parsed.payload);
    return parsed;
}

// The frame carried by the one CRC-16 packet in the bytes, read as the dock's receiver reads it.
QByteArray Unwrap(const QByteArray& bytes)
{
    // The parser is local, so nothing left over from an earlier call can leak into this one.
    Crc16PacketParser parser;
    QList<QByteArray> frames;
    // Bytes are fed one at a time, as a serial receiver sees them. Whenever ParseNextCrc16Packet
    // returns true, its outputs hold one whole packet.
    for (const char byte : bytes)
    {
        ICrc16SerialProtocol::Command_e command{};
        ICrc16SerialProtocol::SubCommand_e subCommand{};
        QByteArray payload;
        if (parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
        {
            if (command != ICrc16SerialProtocol::Command_e::Standard ||
                subCommand != ICrc16SerialProtocol::SubCommand_e::ChargeDock)
            {
                // qFatal stops the whole run instead of failing one row, because a wrong command
                // or sub-command means the packet was wrapped for another purpose.
                qFatal("not a charge-dock packet");
            }
            frames.append(payload);
        }
    }
    // Zero packets and several packets both give an empty array. A broken or doubled packet then
    // makes the later size and field checks fail, instead of passing on the first packet.
    return frames.size() == 1 ? frames.first() : QByteArray();
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows for the slot with
// the same name, which reads them through QFETCH or QTEST.
class ChargeDockPacketsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void CommandPacketsAreBuiltByteExact_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("expected");
        // Each row pins the whole packet the builder returns, wrapping included, as a fixed hex
        // string. Any change in byte order, field width or trailing bytes fails here.
        QTest::newRow("request heartbeat")
            << ChargeDockPacketBuilder::BuildRequestHeartbeatCmdFramePacket(12345, 1, 0)
            << QByteArray::fromHex("11 22 00 03 11 0C 01 0C 0D 00 39 30 00 00 01 00 10 00 67 02");
        QTest::newRow("bay 1 charge rate 300")
            << ChargeDockPacketBuilder::BuildBayConfigSetFramePacket("chargeRate", 300, 12345, 1, 2, 0x1234)
            << QByteArray::fromHex("11 22 00 03 11 0F 01 0F 39 12 39 30 00 00 02 00 05 00 01 2C 01 4D 0D");
    }

    void CommandPacketsAreBuiltByteExact()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, expected);
        // Comparing the space-separated hex text rather than the raw arrays makes a failure print
        // both packets byte by byte.
        QCOMPARE(packet.toHex(' '), expected.toHex(' '));
    }

    void EveryCommandCarriesItsNumberAndPayload_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        using Dock = ChargeDockPacketBuilder;
        // Every byte of this dock ID differs, so the offset check in the test slot shows the byte
        // order: 0xA1B2C3D4 must appear as D4 C3 B2 A1.
        const quint32 dwDock = 0xA1B2C3D4;
        // The trailing 3 and 9 are the transaction ID and link ID that the test slot expects back
        // after parsing.
        QTest::newRow("identify dock") << Dock::BuildDeviceIdentifyMeCmdFramePacket(dwDock, 3, 9) << 14 << QByteArray();
        QTest::newRow("start jam") << Dock::BuildStartTimeCodeJamCmdFramePacket(dwDock, 3, 9) << 17 << QByteArray();
        QTest::newRow("stop jam") << Dock::BuildStopTimeCodeJamCmdFramePacket(dwDock, 3, 9) << 18 << QByteArray();
        // For bay commands the bay index is the first payload byte, here 4.
        QTest::newRow("identify bay") << Dock::BuildBayIdentifyMeCmdFramePacket(dwDock, 4, 3, 9) << 15
                                      << QByteArray::fromHex("04");
        QTest::newRow("forget time code")
            << Dock::BuildForgetTimeCodeCmdFramePacket(dwDock, 5, 3, 9) << 19 << QByteArray::fromHex("05");
        QTest::newRow("format memory") << Dock::BuildFormatRecorderMemoryCmdFramePacket(dwDock, 6, 3, 9) << 20
                                       << QByteArray::fromHex("06");
        // Auto-forget carries bay 7 and then the value 48 (0x30), one byte each.
        QTest::newRow("auto-forget") << Dock::BuildSetTimeCodeAutoForgetCmdFramePacket(dwDock, 7, 48, 3, 9) << 21
                                     << QByteArray::fromHex("0730");
        // The mode value 0x102 keeps only its low byte, so the payload is bay 2 followed by 0x02.
        QTest::newRow("bay mode") << Dock::BuildBayConfigSetFramePacket("mode", 0x102, dwDock, 2, 3, 9) << 3
                                  << QByteArray::fromHex("0202");
        // 1000 is 0x03E8, written low byte first as E8 03 after the bay byte.
        QTest::newRow("cycle target") << Dock::BuildBayConfigSetFramePacket("cycleTarget", 1000, dwDock, 2, 3, 9) << 4
                                      << QByteArray::fromHex("02E803");
        // 0x12345 is cut to its low 16 bits, 0x2345, so the payload is 02 45 23.
        QTest::newRow("discharge rate") << Dock::BuildBayConfigSetFramePacket("dischargeRate", 0x12345, dwDock, 2, 3, 9)
                                        << 6 << QByteArray::fromHex("024523");
        QTest::newRow("storage SoC") << Dock::BuildBayConfigSetFramePacket("storageSoc", 60, dwDock, 2, 3, 9) << 7
                                     << QByteArray::fromHex("023C");
        // Names fill a 32-byte field: three characters are followed by 29 zero bytes.
        QTest::newRow("name, 3 characters") << Dock::BuildDeviceConfigSetFramePacket("name", "Abc", dwDock, 3, 9) << 8
                                            << QByteArray("Abc") + QByteArray(29, '\0');
        // A 40-character name is cut to its first 32 characters, which drops the trailing digits.
        QTest::newRow("name, 40 characters")
            << Dock::BuildDeviceConfigSetFramePacket("name", QString(32, 'n') + "12345678", dwDock, 3, 9) << 8
            << QByteArray(32, 'n');
        // The link ID 0xBEEF is written low byte first.
        QTest::newRow("link ID") << Dock::BuildDeviceConfigSetFramePacket("linkId", 0xBEEF, dwDock, 3, 9) << 9
                                 << QByteArray::fromHex("EFBE");
        QTest::newRow("DHCP") << Dock::BuildDeviceConfigSetFramePacket("dhcpEnabled", true, dwDock, 3, 9) << 10
                              << QByteArray::fromHex("01");
        QTest::newRow("IP address") << Dock::BuildDeviceConfigSetFramePacket("ethIpAddress", "192.168.0.50", dwDock, 3,
                                                                             9)
                                    << 11 << QByteArray::fromHex("C0A80032");
        QTest::newRow("gateway") << Dock::BuildDeviceConfigSetFramePacket("ethGatewayIp", "192.168.0.1", dwDock, 3, 9)
                                 << 12 << QByteArray::fromHex("C0A80001");
        QTest::newRow("subnet mask") << Dock::BuildDeviceConfigSetFramePacket("ethSubnetMask", "255.255.255.0", dwDock,
                                                                              3, 9)
                                     << 13 << QByteArray::fromHex("FFFFFF00");
    }

    void EveryCommandCarriesItsNumberAndPayload()
    {
        QFETCH(QByteArray, packet);
        const QByteArray frame = Unwrap(packet);
        // Builder frames start with 0x01, then a byte equal to the frame's total size. For a
        // 13-byte frame the expected text is "010d".
        QCOMPARE(frame.left(2).toHex(), QByteArray("01") + QByteArray::number(frame.size(), 16).rightJustified(2, '0'));
        // Bytes 4 to 7 hold the dock ID, least significant byte first.
        QCOMPARE(frame.mid(4, 4), QByteArray::fromHex("D4C3B2A1"));
        const Frame_t parsed = ParseFrame(frame);
        QVERIFY(parsed.bOk);
        // QTEST compares the value against the column of the same name in the current row.
        QTEST(static_cast<int>(parsed.command), "command");
        QTEST(parsed.payload, "payload");
        QCOMPARE(parsed.wTransactionId, quint16(3));
        QCOMPARE(parsed.wLinkId, quint16(9));
    }

    void AddressesThatAreNotDottedIpv4GiveNoPacket_data()
    {
        QTest::addColumn<QString>("text");
        // Each row is text that none of the three address items may accept, from an out-of-range
        // part to an IPv6 form.
        QTest::newRow("256") << "255.255.255.256";
        QTest::newRow("three parts") << "10.0.1";
        QTest::newRow("five parts") << "10.0.0.1.5";
        QTest::newRow("letters") << "a.b.c.d";
        QTest::newRow("blank") << " 10.0.0.1";
        QTest::newRow("sign") << "10.0.+1.1";
        QTest::newRow("empty part") << "10..0.1";
        QTest::newRow("empty") << "";
        QTest::newRow("IPv6") << "::1";
    }

    void AddressesThatAreNotDottedIpv4GiveNoPacket()
    {
        QFETCH(QString, text);
        MessageCapture capture;
        for (const char* pItem : {"ethIpAddress", "ethGatewayIp", "ethSubnetMask"})
        {
            QVERIFY(ChargeDockPacketBuilder::BuildDeviceConfigSetFramePacket(pItem, text, 1, 1, 0).isEmpty());
        }
        // Rejected addresses are silent. Unknown items log a message, but here the capture must
        // stay empty.
        QVERIFY(capture.Messages().isEmpty());
    }

    void UnknownItemsGiveNoPacketAndAMessage()
    {
        MessageCapture capture;
        // "current" appears among the device heartbeat values, yet it cannot be set. "batteryTemp"
        // is refused as a bay item, and "name" is a device item but not a bay item.
        QVERIFY(ChargeDockPacketBuilder::BuildDeviceConfigSetFramePacket("current", 1, 1, 1, 0).isEmpty());
        QVERIFY(ChargeDockPacketBuilder::BuildBayConfigSetFramePacket("batteryTemp", 1, 1, 0, 1, 0).isEmpty());
        QVERIFY(ChargeDockPacketBuilder::BuildBayConfigSetFramePacket("name", 1, 1, 0, 1, 0).isEmpty());
        // One Debug message per refused call, three in all.
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Unknown Charge Dock device Command ID", "0"}), 3);
    }

    void LinkIdSurvivesEveryTransactionAndLength()
    {
        // The values cover zero, the one-byte boundaries, the top bit and all ones.
        const quint16 awValues[] = {0x0000, 0x0001, 0x00FF, 0x0100, 0x1234, 0x8000, 0xFFFF};
        for (const quint16 wLinkId : awValues)
        {
            for (const quint16 wTransactionId : awValues)
            {
                // 0 and 243 are the smallest and largest payloads a frame accepts. 68 and 80 are
                // the bay and device record sizes.
                for (const int nPayload : {0, 1, 68, 80, 243})
                {
                    // BuildFramePacket returns a bare frame, so it goes straight to ParseFrame
                    // without Unwrap.
                    const QByteArray frame = ChargeDockPacketBuilder::BuildFramePacket(
                        CommandId_e::BayHeartbeat, QByteArray(nPayload, 'p'), 7, wTransactionId, wLinkId);
                    const Frame_t parsed = ParseFrame(frame);
                    QVERIFY(parsed.bOk);
                    QCOMPARE(parsed.wLinkId, wLinkId);
                    QCOMPARE(parsed.wTransactionId, wTransactionId);
                    QCOMPARE(parsed.payload.size(), nPayload);
                }
            }
        }
        // 0x1239 is 0x1234 XOR 0x000D, and 0x0D is 15 XOR 2. UnscrambleLinkId with the same two
        // numbers restores 0x1234 in place.
        quint16 wValue = ChargeDockPacketBuilder::ScrambleLinkId(0x1234, 15, 2);
        QCOMPARE(wValue, quint16(0x1239));
        ChargeDockPacketParser::UnscrambleLinkId(15, 2, wValue);
        QCOMPARE(wValue, quint16(0x1234));
    }

    void FramesMustBeAsLongAsTheirLengthByteSays()
    {
        // A hand-built 12-byte frame with an empty payload; its second byte, 0x0C, equals that
        // length.
        const QByteArray bare = QByteArray::fromHex("070C0000FFFFFFFF05001000");
        const Frame_t parsed = ParseFrame(bare);
        QVERIFY(parsed.bOk);
        QCOMPARE(parsed.command, CommandId_e::RequestHeartbeat);
        QCOMPARE(parsed.wTransactionId, quint16(5));
        // The expected link ID, 9, is 5 XOR 12, taken from this frame's transaction ID 5 and its
        // length 12.
        QCOMPARE(parsed.wLinkId, quint16(5 ^ 12));
        QVERIFY(parsed.payload.isEmpty());

        MessageCapture capture;
        // The frame is refused when it is one byte too long, one byte too short, empty, or a
        // single byte. Any size other than the one the length byte states fails.
        for (const QByteArray& refused : {bare + 'x', bare.left(11), QByteArray(), QByteArray::fromHex("01")})
        {
            const Frame_t kept = ParseFrame(refused);
            QVERIFY(!kept.bOk);
            QCOMPARE(kept.payload, QByteArray("untouched"));
            QCOMPARE(kept.wLinkId, quint16(0xBBBB));
        }
        // Each refused frame logs the size message once, four in all.
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Invalid frame packet size"}), 4);
    }

    void FramesTheOneByteLengthCannotDescribeAreRefused()
    {
        // 243 payload bytes give a 255-byte frame. So the header takes 12 bytes, and 255 is the
        // most the one-byte length can state.
        QCOMPARE(ChargeDockPacketBuilder::BuildFramePacket(CommandId_e::DeviceHeartbeat, QByteArray(243, 'x'), 1, 1, 0)
                     .size(),
                 255);
        MessageCapture capture;
        // One more payload byte would need a length of 256, so the builder returns an empty array
        // and warns with the payload size.
        QVERIFY(ChargeDockPacketBuilder::BuildFramePacket(CommandId_e::DeviceHeartbeat, QByteArray(244, 'x'), 1, 1, 0)
                    .isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {"Cannot build charge dock frame: payload too long", "244"}),
                 1);
    }

    void HeartbeatFramesCarryTheRawRecords()
    {
        DeviceHeartbeat_t device;
        device.sName = "Dock";
        device.byBayCount = 6;
        // The device record is 80 bytes, so the frame is 12 + 80 = 92 bytes.
        const QByteArray deviceFrame = Unwrap(ChargeDockPacketBuilder::BuildHeartbeatFramePacket(&device, 99, 4, 0x55));
        QCOMPARE(deviceFrame.size(), 92);
        Frame_t parsed = ParseFrame(deviceFrame);
        QVERIFY(parsed.bOk);
        QCOMPARE(parsed.command, CommandId_e::DeviceHeartbeat);
        QCOMPARE(parsed.wLinkId, quint16(0x55));
        // Decoding the payload gives back the struct that was sent, compared as a whole.
        QCOMPARE(Payload::DecodeDeviceHeartbeat(parsed.payload), device);

        BayHeartbeat_t bay;
        bay.byVersion = 2;
        bay.byBayIndex = 3;
        bay.nBatteryTemp = -7;
        const QByteArray bayFrame = Unwrap(ChargeDockPacketBuilder::BuildBayHeartbeatFramePacket(&bay, 99, 5, 0x55));
        // The bay record is 68 bytes, so the frame is 12 + 68 = 80 bytes. The negative temperature
        // set above exercises a signed field.
        QCOMPARE(bayFrame.size(), 80);
        parsed = ParseFrame(bayFrame);
        QCOMPARE(parsed.command, CommandId_e::BayHeartbeat);
        QCOMPARE(Payload::DecodeBayHeartbeat(parsed.payload), bay);
    }

    void DeviceHeartbeatFieldsSitAtTheirOffsets()
    {
        // Each write targets one field of the 80-byte record. Fields left at zero show how zeros
        // decode; for example, the gateway and bootloader version come out as 0.0.0.0.
        QByteArray raw(80, '\0');
        raw[0] = 9;
        // All 32 name bytes are set with no zero terminator, and the name still decodes to 32
        // characters.
        raw.replace(1, 32, QByteArray(32, 'D'));
        raw[33] = 2;
        raw.replace(35, 4, QByteArray::fromHex("C0A80032"));
        raw.replace(43, 4, QByteArray::fromHex("FFFFFF00"));
        // MAC bytes come out in unpadded decimal, so 00 1A FF 01 02 03 reads as 0:26:255:1:2:3.
        raw.replace(47, 6, QByteArray::fromHex("001AFF010203"));
        raw.replace(53, 4, QByteArray::fromHex("01020304"));
        raw.replace(61, 3, QByteArray::fromHex("050607"));
        raw[64] = 6;
        // Part number category 0x3039 = 12345 and item 7 are four bytes each, low byte first, and
        // are shown together as 12345.7.
        raw.replace(65, 8, QByteArray::fromHex("39300000 07000000"));
        // FE FF FF FF, read as a signed little-endian value, is -2.
        raw.replace(73, 4, QByteArray::fromHex("FEFFFFFF"));
        // 02 01, low byte first, gives the counter 0x0102.
        raw.replace(77, 2, QByteArray::fromHex("0201"));
        raw[79] = 1;
        const DeviceHeartbeat_t h = Payload::DecodeDeviceHeartbeat(raw);
        QCOMPARE(h.sName, QString(32, 'D'));
        QVERIFY(h.bHasEthernet);
        QVERIFY(!h.bDhcpEnabled);
        QCOMPARE(h.dwIpAddress, 0xC0A80032u);
        QCOMPARE(h.nCurrent, -2);
        QCOMPARE(h.wHeartbeatCounter, quint16(0x0102));

        const QVariantMap values = ChargeDockHeartbeatValues::DeviceItemValues(h);
        QCOMPARE(values.value("ethIpAddress"), QVariant("192.168.0.50"));
        QCOMPARE(values.value("ethSubnetMask"), QVariant("255.255.255.0"));
        QCOMPARE(values.value("ethGatewayIp"), QVariant("0.0.0.0"));
        QCOMPARE(values.value("ethMacAddress"), QVariant("0:26:255:1:2:3"));
        QCOMPARE(values.value("firmwareVersion"), QVariant("1.2.3.4"));
        QCOMPARE(values.value("bootloaderVersion"), QVariant("0.0.0.0"));
        QCOMPARE(values.value("hardwareVersion"), QVariant("5.6.7"));
        QCOMPARE(values.value("partNumber"), QVariant("12345.7"));
        QCOMPARE(values.value("bayCount").toUInt(), 6u);
        QCOMPARE(values.value("current").toInt(), -2);
        QCOMPARE(values.value("timeCodeJamActive"), QVariant(true));
        QVERIFY(!values.contains("linkId"));

        const QList<VRN::AttributeItem::SubItemView_t> subItems = ChargeDockHeartbeatValues::DeviceSubItemValues(h);
        // There are 13 sub-items, written as 4 + 4 + 3 + 2. The entries below show that firmware
        // part 4 is named build, hardware part 3 is named revision, and the part number splits
        // into category and item.
        QCOMPARE(subItems.size(), 4 + 4 + 3 + 2);
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("firmwareVersion", "build", 4)));
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("hardwareVersion", "revision", 7)));
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("partNumber", "category", 12345u)));
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("partNumber", "item", 7u)));
    }

    void BayHeartbeatFieldsFeedTheBayItems()
    {
        BayHeartbeat_t h;
        h.byVersion = 2;
        h.byBayIndex = 4;
        h.wChargeRate = 300;
        h.dwErrors = 0x80000001u;
        // The reserved byte is set to a distinct value, so the test can check that it sits at
        // offset 25 and survives decoding.
        h.byReserved = 0x5A;
        h.wBatteryCycles = 250;
        h.dwSamplesSinceMidnight = 90000;
        h.dwSampleRate = 25;
        h.dwUserBits = 0xAB12;
        h.bJammerActive = true;
        h.nBatteryCurrent = -1500;
        const QByteArray raw = Payload::RawBayHeartbeat_t(h).ToBytes();
        QCOMPARE(raw.size(), 68);
        // chargeRate sits at offsets 3 and 4: 300 = 0x012C, written low byte first.
        QCOMPARE(raw.mid(3, 2), QByteArray::fromHex("2C01"));
        QCOMPARE(static_cast<quint8>(raw.at(25)), quint8(0x5A));
        QCOMPARE(Payload::DecodeBayHeartbeat(raw).byReserved, quint8(0x5A));

        const QVariantMap values = ChargeDockHeartbeatValues::BayItemValues(h);
        // The error list names the set bit positions: 0x80000001 has bits 0 and 31 set.
        QCOMPARE(values.value("errors").toStringList(), QStringList({"0", "31"}));
        // Battery cycles are scaled by one hundredth, so 250 gives 2.5.
        QCOMPARE(values.value("batteryCycles").toDouble(), 2.5);
        // 90000 / 25 = 3600, which is shown as 01:00:00.
        QCOMPARE(values.value("timeCodeDisplay"), QVariant("01:00:00"));
        // User bits are shown as eight upper-case hex digits, zero-padded.
        QCOMPARE(values.value("userBits"), QVariant("0000AB12"));
        QCOMPARE(values.value("jammerActive"), QVariant(true));
        QCOMPARE(values.value("batteryCurrent").toInt(), -1500);
        QCOMPARE(values.value("chargeRate").toUInt(), 300u);
        QVERIFY(!values.contains("chargeStatus"));
        QVERIFY(!values.contains("lastHeartbeat"));
        // The bay path nests the record's bay index, 4, under "bays".
        QCOMPARE(ChargeDockHeartbeatValues::BayPath(h),
                 VRN::AttributeItem::NestedItems_t({{QStringLiteral("bays"), QStringLiteral("4")}}));
    }

    void BayConversionsHaveTheirEmptyValues()
    {
        // 0xFFFF gives an invalid variant, while 0 still gives a real 0.0.
        QVERIFY(!ChargeDockHeartbeatValues::BatteryCycles(0xFFFF).isValid());
        QCOMPARE(ChargeDockHeartbeatValues::BatteryCycles(0).toDouble(), 0.0);
        // A time code needs both a nonzero sample count and a nonzero rate; if either is zero, no
        // value is returned.
        QVERIFY(!ChargeDockHeartbeatValues::TimeCodeDisplay(90000, 0).isValid());
        QVERIFY(!ChargeDockHeartbeatValues::TimeCodeDisplay(0, 25).isValid());
        QVERIFY(ChargeDockHeartbeatValues::ErrorList(0).isEmpty());
    }

    void RecordsRoundTripThroughTheirDecodedForm()
    {
        for (quint32 dwSeed = 1; dwSeed <= 30; ++dwSeed)
        {
            const QByteArray deviceRaw = RandomBytes(80, dwSeed);
            const DeviceHeartbeat_t device = Payload::DecodeDeviceHeartbeat(deviceRaw);
            // Device records are compared only in decoded form, not byte by byte.
            QCOMPARE(Payload::DecodeDeviceHeartbeat(Payload::RawDeviceHeartbeat_t(device).ToBytes()), device);

            // The +1000 offset gives the bay records seeds that differ from the device seeds.
            const QByteArray bayRaw = RandomBytes(68, dwSeed + 1000);
            const BayHeartbeat_t bay = Payload::DecodeBayHeartbeat(bayRaw);
            const QByteArray bayAgain = Payload::RawBayHeartbeat_t(bay).ToBytes();
            QCOMPARE(Payload::DecodeBayHeartbeat(bayAgain), bay);
            // Only the three flag bytes may change: they come back as 0 or 1.
            for (int i = 0; i < 68; ++i)
            {
                if (i < 49 || i > 51)
                {
                    QCOMPARE(bayAgain.at(i), bayRaw.at(i));
                }
            }
        }
    }

    void HeartbeatPayloadsAreCutOrPaddedToTheirRecord()
    {
        const QByteArray raw = RandomBytes(80, 42);
        // Bytes past the 80-byte record are ignored.
        QCOMPARE(Payload::DecodeDeviceHeartbeat(raw + "extra"), Payload::DecodeDeviceHeartbeat(raw));
        // A 70-byte payload ends before the counter at offsets 77 and 78, so the counter decodes
        // as 0.
        QCOMPARE(Payload::DecodeDeviceHeartbeat(raw.left(70)).wHeartbeatCounter, quint16(0));
        QCOMPARE(Payload::DecodeBayHeartbeat(QByteArray(1, '\x02')).byVersion, quint8(2));
        // An empty payload decodes to a default-constructed record.
        QCOMPARE(Payload::DecodeBayHeartbeat(QByteArray()), BayHeartbeat_t());
    }

    void DiscoveryDatagramsAreFortyFourBytes()
    {
        const Payload::Discovery_t discovery{"WD-Corvid", 12345, 0x01020304, 7};
        const QByteArray datagram = ChargeDockPacketBuilder::BuildDiscoveryDatagram(discovery);
        // The dock ID starts at offset 32. The remaining 12 bytes hold it and the two part number
        // values, four bytes each.
        QCOMPARE(datagram.size(), 44);
        // The description is followed by a zero byte.
        QCOMPARE(datagram.left(10), QByteArray("WD-Corvid\0", 10));
        QCOMPARE(datagram.mid(32, 4), QByteArray::fromHex("39300000"));

        Payload::Discovery_t read;
        QVERIFY(ChargeDockPacketParser::ParseDiscoveryDatagram(datagram, read));
        QCOMPARE(read.sDescription, QStringLiteral("WD-Corvid"));
        QCOMPARE(read.dwDockId, 12345u);
        QCOMPARE(read.dwPartNumberCategory, 0x01020304u);
        QCOMPARE(read.dwPartNumberItem, 7u);

        Payload::Discovery_t kept{"kept", 1, 2, 3};
        // A datagram one byte short or one byte long is refused, and the output keeps its earlier
        // values.
        QVERIFY(!ChargeDockPacketParser::ParseDiscoveryDatagram(datagram.left(43), kept));
        QVERIFY(!ChargeDockPacketParser::ParseDiscoveryDatagram(datagram + '\0', kept));
        QCOMPARE(kept.sDescription, QStringLiteral("kept"));
        QCOMPARE(kept.dwDockId, 1u);
    }
};

// Generates a main that runs every slot under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(ChargeDockPacketsTest)
#include "tst_charge_dock_packets.moc"
