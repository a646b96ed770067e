/*
 * Checks the transmitter frame builders against exact bytes and reads each frame back through the
 * parser. In the frames here, byte 0 is the frame type (2 plain, 3 secured), byte 2 is the total
 * length, bytes 4 and 5 are the transaction id and byte 11 is the command. The payload follows
 * from byte 12, and a two-byte trailer of FFFF or a CRC ends the frame. Parsed_t presets every
 * output to a sentinel so the tests can show that refusals leave outputs alone. The gateway relay
 * tests unwrap a frame from its DevicePayload envelope before it would reach ParseFramePacket.
 */
#include "core/Utils.h"
#include "devices/zarn/TransmitterPacketBuilder.h"
#include "devices/zarn/TransmitterPacketParser.h"
#include "tests/support/MessageCapture.h"

#include <QtTest>

using VRN::DevicePayload;
using VRN::Test::MessageCapture;
using VRN::Zarn::TransmitterDevicePayload;
using VRN::Zarn::TransmitterPacketBuilder;
using VRN::Zarn::TransmitterPacketParser;
using CommandId_e = TransmitterDevicePayload::CommandId_e;
using PropertyId_e = TransmitterDevicePayload::PropertyId_e;
using Heartbeat_t = TransmitterDevicePayload::Packet::Payload::Heartbeat_t;
using Tx = TransmitterPacketBuilder;

namespace
{

// Outputs start at sentinel values, so a test can tell whether ParseFramePacket wrote them.
struct Parsed_t
{
    bool bOk = false;
    CommandId_e command = CommandId_e(0xBEEF);
    quint16 wTransactionId = 0xAAAA;
    quint16 wLinkId = 0xBBBB;
    bool bSecured = false;
    QByteArray payload = "untouched";
};

Parsed_t Parse(const QByteArray& frame)
{
    Parsed_t parsed;
    parsed.bOk = TransmitterPacketParser::ParseFramePacket(frame, parsed.command, parsed.wTransactionId, parsed.wLinkId,
                                                           parsed.bSecured, parsed.payload);
    return parsed;
}

// Wraps raw relay bytes in a DevicePayload of type 1 from a gateway id, the form
// ParseGatewayRelayPayload reads.
DevicePayload::Ptr_t Relay(const QByteArray& data, const QString& sGateway = QStringLiteral("gw-7"))
{
    DevicePayload::Ptr_t pPayload(new DevicePayload);
    pPayload->type = 1;
    pPayload->sourceDeviceId = sGateway;
    pPayload->data = data;
    return pPayload;
}

// CRC-16 over the bytes with initial value 0. The size is cast to 16 bits, so inputs must stay
// below 65536 bytes.
quint16 Xmodem(const QByteArray& bytes)
{
    return VRN::Utils::Crc16(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<uint16_t>(bytes.size()),
                             0);
}

// Appends the CRC high byte first, the order the parser compares.
QByteArray WithCrc(const QByteArray& covered)
{
    const quint16 wCrc = Xmodem(covered);
    QByteArray frame = covered;
    frame.append(static_cast<char>(wCrc >> 8));
    frame.append(static_cast<char>(wCrc));
    return frame;
}

} // namespace

class TransmitterPacketsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the builder's output, the bytes it must equal and what the parser must read
    // back. Plain frames have zero in bytes 1 and 10 and report link id 0. Secured frames hold
    // other values there, from which the parser recovers the link id; link 0x1111, for example,
    // gives 10 and 01.
    void FramesAreBuiltByteExactAndReadBack_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("transactionId");
        QTest::addColumn<int>("linkId");
        QTest::addColumn<bool>("secured");
        QTest::addColumn<QByteArray>("payload");

        QTest::newRow("identify me, secured")
            << Tx::BuildIdentifyMeFramePacket(0, 42, 1, 7, true) << QByteArray::fromHex("03000E020001000000 2A2C01FFFF")
            << 1 << 1 << 7 << true << QByteArray();
        QTest::newRow("identify me, plain")
            << Tx::BuildIdentifyMeFramePacket(0, 42, 1, 7, false)
            << QByteArray::fromHex("02000E020001000000 2A0001FFFF") << 1 << 1 << 0 << false << QByteArray();
        QTest::newRow("link ID set, secured") << Tx::BuildLinkIdSetFramePacket(0x1234, 5, 0, 42, 2, 7, true)
                                              << QByteArray::fromHex("030011020002000000 2A2F59123405FFFF") << 89 << 2
                                              << 7 << true << QByteArray::fromHex("123405");
        // The power mode 0x103 is sent as its low byte 03, and the length byte 0x0F counts all 15
        // bytes.
        QTest::newRow("power mode, plain") << Tx::BuildPowerModeSetFramePacket(0x103, 0x0102, 0x0304, 0x0506, 0, false)
                                           << QByteArray::fromHex("02000F0205060102030400 43 03FFFF") << 67 << 0x0506
                                           << 0 << false << QByteArray::fromHex("03");
        QTest::newRow("mute mode, secured") << Tx::BuildMuteModeSetFramePacket(1, 0, 0x0010, 0x0100, 0x1111, true)
                                            << QByteArray::fromHex("03 10 0F 02 0100 0000 0010 01 44 01 FFFF") << 68
                                            << 0x0100 << 0x1111 << true << QByteArray::fromHex("01");
        QTest::newRow("format recorder memory")
            << Tx::BuildFormatRecorderMemoryFramePacket(0, 9, 3, 0, false)
            << QByteArray::fromHex("02000E02000300000009005CFFFF") << 92 << 3 << 0 << false << QByteArray();
        QTest::newRow("forget time code")
            << Tx::BuildForgetTimeCodeFramePacket(0, 9, 4, 0, false)
            << QByteArray::fromHex("02000E02000400000009005DFFFF") << 93 << 4 << 0 << false << QByteArray();
        // The payload is property byte 06 followed by the 32-bit value, most significant byte
        // first.
        QTest::newRow("configuration set of the frequency")
            << Tx::BuildConfigSetFramePacket("frequency", 0x12345678u, 3, 0, 42, 5, 0, false)
            << QByteArray::fromHex("020013020005000000 2A0041 06 12345678 FFFF") << 65 << 5 << 0 << false
            << QByteArray::fromHex("0612345678");
    }

    void FramesAreBuiltByteExactAndReadBack()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
        // Byte 2 must equal the whole frame length, header and trailer included.
        QCOMPARE(static_cast<quint8>(frame.at(2)), frame.size());

        const Parsed_t parsed = Parse(frame);
        QVERIFY(parsed.bOk);
        QTEST(static_cast<int>(parsed.command), "command");
        QTEST(static_cast<int>(parsed.wTransactionId), "transactionId");
        QTEST(static_cast<int>(parsed.wLinkId), "linkId");
        QTEST(parsed.bSecured, "secured");
        QTEST(parsed.payload, "payload");
    }

    void TrailerIsEitherNoChecksumOrTheCrcOfHeaderAndPayload()
    {
        // The 12 header bytes of an identify-me frame, whose CRC is 0x103E.
        const QByteArray plain = QByteArray::fromHex("02000E020001000000 2A0001");
        QCOMPARE(Xmodem(plain), quint16(0x103E));

        QVERIFY(Parse(plain + QByteArray::fromHex("103E")).bOk);
        // FFFF is accepted as no checksum. Any other trailer must equal the CRC, so 103F fails
        // with a debug message.
        QVERIFY(Parse(plain + QByteArray::fromHex("FFFF")).bOk);
        {
            MessageCapture capture;
            QVERIFY(!Parse(plain + QByteArray::fromHex("103F")).bOk);
            QCOMPARE(capture.Logged(MessageCapture::Debug, {"Invalid frame packet cheksum"}), 1);
        }

        // 0xFFFF passes the check whatever the frame holds.
        QByteArray garbage = QByteArray::fromHex("02FF00FF123456789ABCDEF0 0102030405 FFFF");
        QVERIFY(Parse(garbage).bOk);
        // With a real CRC, the five bytes between header and trailer come back as the payload,
        // even though the length byte is 0.
        const QByteArray withPayload = WithCrc(QByteArray::fromHex("02FF00FF123456789ABCDEF0 0102030405"));
        QCOMPARE(Parse(withPayload).payload, QByteArray::fromHex("0102030405"));
        QByteArray corrupted = withPayload;
        // Byte 14 lies inside the payload, so changing it breaks the CRC and the parse fails.
        corrupted[14] = '\x07';
        QVERIFY(!Parse(corrupted).bOk);
    }

    void ShortFramesAndUnknownTypesAreRefusedWithOutputsKept_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        // A frame under 14 bytes fails the size check before anything else is read. Types 5 and 0
        // are refused with the type in the message.
        QTest::newRow("13 bytes") << QByteArray::fromHex("02000D020001000000 2A00FF")
                                  << MessageCapture::Line(MessageCapture::Debug, {"Invalid frame packet size"});
        QTest::newRow("empty") << QByteArray()
                               << MessageCapture::Line(MessageCapture::Debug, {"Invalid frame packet size"});
        QTest::newRow("type 5") << QByteArray::fromHex("05000E020001000000 2A0001FFFF")
                                << MessageCapture::Line(MessageCapture::Debug, {"Invalid frame packet type", "5"});
        QTest::newRow("type 0") << QByteArray::fromHex("00000E020001000000 2A0001FFFF")
                                << MessageCapture::Line(MessageCapture::Debug, {"Invalid frame packet type", "0"});
    }

    void ShortFramesAndUnknownTypesAreRefusedWithOutputsKept()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        MessageCapture capture;
        const Parsed_t parsed = Parse(frame);
        QVERIFY(!parsed.bOk);
        QCOMPARE(capture.Count(message), 1);
        // A fresh Parsed_t holds the sentinels to compare against.
        const Parsed_t untouched;
        QCOMPARE(parsed.command, untouched.command);
        QCOMPARE(parsed.wTransactionId, untouched.wTransactionId);
        QCOMPARE(parsed.wLinkId, untouched.wLinkId);
        QCOMPARE(parsed.payload, untouched.payload);
    }

    void FourteenBytesParseWithAnEmptyPayload()
    {
        // Fourteen bytes is the minimum, header plus trailer. Command 0x46 is Heartbeat.
        const Parsed_t parsed = Parse(QByteArray::fromHex("02000E020009000000 2A0046FFFF"));
        QVERIFY(parsed.bOk);
        QCOMPARE(parsed.command, CommandId_e::Heartbeat);
        QCOMPARE(parsed.wTransactionId, quint16(9));
        QVERIFY(parsed.payload.isEmpty());
    }

    void TheArraySizeDecidesThePayloadNotTheLengthByte()
    {
        // The length byte says 0x40, but the frame has 17 bytes. The payload is everything from
        // byte 12 up to the last two bytes.
        const Parsed_t parsed = Parse(QByteArray::fromHex("020040020001000000 2A0046 AABBCC FFFF"));
        QVERIFY(parsed.bOk);
        QCOMPARE(parsed.payload, QByteArray::fromHex("AABBCC"));
    }

    void FrameTypesSixAndSevenCarryNoCommandAndLeaveTheRestAlone()
    {
        // Types 6 and 7 parse successfully but give command None and an empty payload.
        // Transaction, link and secured outputs stay as they were, even with two bytes after the
        // header.
        for (const char type : {'\x06', '\x07'})
        {
            QByteArray frame = QByteArray::fromHex("00000E020001000000 2A0001 1234 FFFF");
            frame[0] = type;
            const Parsed_t parsed = Parse(frame);
            QVERIFY(parsed.bOk);
            QCOMPARE(parsed.command, CommandId_e::None);
            QVERIFY(parsed.payload.isEmpty());
            const Parsed_t untouched;
            QCOMPARE(parsed.wTransactionId, untouched.wTransactionId);
            QCOMPARE(parsed.wLinkId, untouched.wLinkId);
            QCOMPARE(parsed.bSecured, untouched.bSecured);
        }
    }

    void SecuredFramesGiveBackTheirLinkIdForEveryTransactionAndDestination()
    {
        // Edge values for each 16-bit field are tried in every combination, with four destinations
        // including the group 0xFF03: 8 × 8 × 4 = 256 pairs of frames.
        const quint16 awValues[] = {0x0000, 0x0001, 0x00FF, 0x1234, 0x7FFF, 0x8000, 0xFEFF, 0xFFFF};
        for (const quint16 wLinkId : awValues)
        {
            for (const quint16 wTransactionId : awValues)
            {
                for (const quint16 wDestination : {quint16(0), quint16(42), quint16(0xFEFF), quint16(0xFF03)})
                {
                    // Uses the Packet form of the builder, which takes group destinations.
                    const QByteArray secured =
                        Tx::BuildPowerModeSetPacket(2, 0, wDestination, wTransactionId, wLinkId, true);
                    const Parsed_t parsed = Parse(secured);
                    QVERIFY(parsed.bOk);
                    QCOMPARE(parsed.wLinkId, wLinkId);
                    QCOMPARE(parsed.wTransactionId, wTransactionId);
                    QVERIFY(parsed.bSecured);

                    const Parsed_t plain =
                        Parse(Tx::BuildPowerModeSetPacket(2, 0, wDestination, wTransactionId, wLinkId, false));
                    // Plain frames report link id 0 whatever link id was passed.
                    QCOMPARE(plain.wLinkId, quint16(0));
                    QVERIFY(!plain.bSecured);
                }
            }
        }
    }

    void BroadcastGroupIdsAreTheSixteenGroupsAndEveryTransmitter_data()
    {
        // Groups run from 0xFF00 to 0xFF0F, and 0xFFFF is every transmitter. 0xFF10 and 0xFFFE are
        // neither.
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("broadcast");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("0xFEFF") << 0xFEFF << false;
        QTest::newRow("0xFF00") << 0xFF00 << true;
        QTest::newRow("0xFF05") << 0xFF05 << true;
        QTest::newRow("0xFF0F") << 0xFF0F << true;
        QTest::newRow("0xFF10") << 0xFF10 << false;
        QTest::newRow("0xFFFE") << 0xFFFE << false;
        QTest::newRow("0xFFFF") << 0xFFFF << true;
    }

    void BroadcastGroupIdsAreTheSixteenGroupsAndEveryTransmitter()
    {
        QFETCH(int, id);
        QTEST(TransmitterDevicePayload::IsBroadcastGroupId(static_cast<quint16>(id)), "broadcast");
    }

    void BuildersForOneTransmitterRefuseABroadcastDestination_data()
    {
        // Each row's tag names the builder. Every builder is called with destination 0xFFFF, which
        // the warning shows as 65535.
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        QTest::newRow("identify me") << QByteArray("identify")
                                     << MessageCapture::Line(
                                            MessageCapture::Warning,
                                            {"Cannot request identification for a broadcast group id", "65535"});
        QTest::newRow("link ID") << QByteArray("link")
                                 << MessageCapture::Line(MessageCapture::Warning,
                                                         {"Cannot set LinkId value for a broadcast group id", "65535"});
        QTest::newRow("configuration") << QByteArray("config")
                                       << MessageCapture::Line(MessageCapture::Warning,
                                                               {"Cannot set Config value for a broadcast group id",
                                                                "frequency", "65535"});
    }

    void BuildersForOneTransmitterRefuseABroadcastDestination()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        MessageCapture capture;
        QByteArray built;
        if (frame == "identify")
        {
            built = Tx::BuildIdentifyMeFramePacket(0, 0xFFFF, 1, 0, true);
        }
        else if (frame == "link")
        {
            built = Tx::BuildLinkIdSetFramePacket(1, 2, 0, 0xFFFF, 1, 0, true);
        }
        else
        {
            built = Tx::BuildConfigSetFramePacket("frequency", 1, 3, 0, 0xFFFF, 1, 0, true);
        }
        // A refusal returns an empty array and logs one warning.
        QVERIFY(built.isEmpty());
        QCOMPARE(capture.Count(message), 1);
    }

    void ConfigurationSetToAGroupIsRefusedAndToTheIdBelowIsBuilt()
    {
        MessageCapture capture;
        // 0xFF05 is group 5 and is refused. 0xFEFF, just below the group range, is built.
        QVERIFY(Tx::BuildConfigSetFramePacket("frequency", 1, 3, 0, 0xFF05, 1, 0, false).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Cannot set Config value for a broadcast group id", "frequency", "65285"}),
                 1);
        QVERIFY(!Tx::BuildConfigSetFramePacket("frequency", 1, 3, 0, 0xFEFF, 1, 0, false).isEmpty());

        // The "Packet" forms and the mode builders go to groups: that is how broadcasts are made.
        QVERIFY(!Tx::BuildIdentifyMePacket(0, 0xFF03, 1, 0, true).isEmpty());
        QVERIFY(!Tx::BuildPowerModeSetFramePacket(1, 0, 0xFF03, 0xFF03, 0, true).isEmpty());
    }

    // The first payload byte is the property id, and the value follows in that property's width.
    // Gain and channel take one byte (0x1FF keeps only FF), the sleep/wake times take two, and
    // frequency, masks and time-code values take four. Names fill 16 bytes, zero-padded and cut
    // after 16 characters, with é sent as the Latin-1 byte E9.
    void PropertiesAreSentInTheirWidthBigEndian_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("audioMicGain") << "audioMicGain" << QVariant(-3) << QByteArray::fromHex("00FD");
        QTest::newRow("rfModemChannel") << "rfModemChannel" << QVariant(0x1FF) << QByteArray::fromHex("01FF");
        QTest::newRow("sleepWakeInterval") << "sleepWakeInterval" << QVariant(1000) << QByteArray::fromHex("0403E8");
        QTest::newRow("sleepWakeDuration") << "sleepWakeDuration" << QVariant(50) << QByteArray::fromHex("050032");
        QTest::newRow("frequency") << "frequency" << QVariant(606000000u) << QByteArray::fromHex("06241ED380");
        QTest::newRow("groupMask") << "groupMask" << QVariant(0x80000001u) << QByteArray::fromHex("0780000001");
        QTest::newRow("paPowerSelected") << "paPowerSelected" << QVariant(3) << QByteArray::fromHex("0903");
        QTest::newRow("compandingTableSelected")
            << "compandingTableSelected" << QVariant(2) << QByteArray::fromHex("0A02");
        QTest::newRow("uiFeatureBitMask")
            << "uiFeatureBitMask" << QVariant(0x4ABCu) << QByteArray::fromHex("0D00004ABC");
        QTest::newRow("lowFreqRolloffSelected")
            << "lowFreqRolloffSelected" << QVariant(4) << QByteArray::fromHex("1704");
        QTest::newRow("recordingMode") << "recordingMode" << QVariant(1) << QByteArray::fromHex("1801");
        QTest::newRow("frameRate") << "frameRate" << QVariant(5) << QByteArray::fromHex("1905");
        QTest::newRow("samplesSinceMidnight")
            << "samplesSinceMidnight" << QVariant(4320000u) << QByteArray::fromHex("1A0041EB00");
        QTest::newRow("timeCodeUserBits")
            << "timeCodeUserBits" << QVariant(0xDEADBEEFu) << QByteArray::fromHex("1BDEADBEEF");
        QTest::newRow("timeCodeAutoForgetWhenIdle")
            << "timeCodeAutoForgetWhenIdle" << QVariant(8) << QByteArray::fromHex("1C08");
        QTest::newRow("activeJammers") << "activeJammers" << QVariant(2) << QByteArray::fromHex("1D02");
        QTest::newRow("frequencyAllocGroupId")
            << "frequencyAllocGroupId" << QVariant(0x1234) << QByteArray::fromHex("1E1234");
        QTest::newRow("frequencyAllocFeatureMask")
            << "frequencyAllocFeatureMask" << QVariant(0x0E) << QByteArray::fromHex("1F0E");
        QTest::newRow("debugFunction") << "debugFunction" << QVariant(7) << QByteArray::fromHex("FB07");
        QTest::newRow("name, 3 characters")
            << "name" << QVariant("Bob") << QByteArray::fromHex("0B") + "Bob" + QByteArray(13, '\0');
        QTest::newRow("name, 20 characters cut to 16")
            << "name" << QVariant("ABCDEFGHIJKLMNOPQRST") << QByteArray::fromHex("0B") + "ABCDEFGHIJKLMNOP";
        QTest::newRow("name, Latin-1") << "name" << QVariant(QStringLiteral("Caf\u00E9"))
                                       << QByteArray::fromHex("0B436166E9") + QByteArray(12, '\0');
    }

    void PropertiesAreSentInTheirWidthBigEndian()
    {
        QFETCH(QString, item);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, payload);
        // Builds for product 4, source 0, destination 42, transaction 1, plain. The payload is
        // bytes 12 to size-2.
        const QByteArray frame = Tx::BuildConfigSetFramePacket(item, value, 4, 0, 42, 1, 0, false);
        QCOMPARE(frame.mid(12, frame.size() - 14).toHex(' '), payload.toHex(' '));
        QCOMPARE(static_cast<quint8>(frame.at(2)), frame.size());
        QVERIFY(frame.endsWith("\xFF\xFF"));
        QCOMPARE(Parse(frame).command, CommandId_e::ConfigSet);
    }

    void PropertyThreeIsFramedWithOneValueByte()
    {
        // Property 3 takes one value byte, so 0x1A7 is cut to A7.
        QCOMPARE(Tx::BuildConfigSetPropertyPacket(PropertyId_e::Unassigned3, 0x1A7, 0, 42, 1, 0, false).mid(12, 2),
                 QByteArray::fromHex("03A7"));
    }

    void ItemsWithoutPropertyGiveNoFrameAndNoMessage()
    {
        // An item with no property gives an empty frame without logging.
        MessageCapture capture;
        QVERIFY(Tx::BuildConfigSetFramePacket("polarity", 1, 3, 0, 42, 1, 0, false).isEmpty());
        QVERIFY(capture.Messages().isEmpty());
    }

    void NamesExistOnlyForProductsOneThreeAndFour()
    {
        // Products 1, 3 and 4 accept a name; product 98 is refused with a debug message.
        for (const quint8 byProduct : {1, 3, 4})
        {
            QVERIFY(!Tx::BuildConfigSetFramePacket("name", "X", byProduct, 0, 42, 1, 0, false).isEmpty());
        }
        MessageCapture capture;
        QVERIFY(Tx::BuildConfigSetFramePacket("name", "X", 98, 0, 42, 1, 0, false).isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"Cannot build config set name payload for ZARN transmitter product id", "98"}),
                 1);
    }

    void UnknownPropertiesAreNotFramedWithoutTheirValue()
    {
        // The payload alone keeps the property byte, but a frame of it would make the transmitter
        // read the trailer as the value.
        MessageCapture capture;
        // Property 2 is unknown: the payload keeps only its id byte, and a debug message names it.
        QCOMPARE(Tx::BuildConfigSetPropertyPayload(PropertyId_e(2), 5), QByteArray(1, '\x02'));
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Unknown Transmitter ConfigSet property", "2"}), 1);
        // The property packet builder refuses the unknown property and also Name, for which it is
        // given no product id.
        QVERIFY(Tx::BuildConfigSetPropertyPacket(PropertyId_e(2), 5, 0, 42, 1, 0, false).isEmpty());
        QVERIFY(Tx::BuildConfigSetPropertyPacket(PropertyId_e::Name, 5, 0, 42, 1, 0, false).isEmpty());
    }

    void PayloadsLongerThanTheLengthByteAreRefused()
    {
        // 241 payload bytes plus 12 header bytes and 2 trailer bytes make 255, the largest value
        // the length byte holds. One byte more is refused with a warning that names the size.
        const QByteArray largest = Tx::BuildFramePacket(CommandId_e::Heartbeat, QByteArray(241, 'x'), 0, 1, 2, 3, true);
        QCOMPARE(largest.size(), 255);
        QCOMPARE(static_cast<quint8>(largest.at(2)), quint8(255));

        MessageCapture capture;
        QVERIFY(Tx::BuildFramePacket(CommandId_e::Heartbeat, QByteArray(242, 'x'), 0, 1, 2, 3, true).isEmpty());
        QVERIFY(Tx::BuildFramePacket(CommandId_e::Heartbeat, QByteArray(270, 'x'), 0, 1, 2, 3, false).isEmpty());
        QCOMPARE(
            capture.Logged(MessageCapture::Warning, {"Cannot build ZARN transmitter frame: payload too long", "242"}),
            1);
        QCOMPARE(
            capture.Logged(MessageCapture::Warning, {"Cannot build ZARN transmitter frame: payload too long", "270"}),
            1);
    }

    void HeartbeatFramesCarryTheLayoutOfTheirProduct_data()
    {
        // The frame size is the layout size plus 14 framing bytes. Product 2 has no layout and
        // gives an empty frame.
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("size");
        QTest::newRow("product 1") << 1 << 85 + 14;
        QTest::newRow("product 3") << 3 << 95 + 14;
        QTest::newRow("product 4") << 4 << 95 + 14;
        QTest::newRow("product 98") << 98 << 95 + 14;
        QTest::newRow("product 2") << 2 << 0;
    }

    void HeartbeatFramesCarryTheLayoutOfTheirProduct()
    {
        QFETCH(int, product);
        QFETCH(int, size);
        Heartbeat_t heartbeat;
        heartbeat.byProductId = static_cast<quint8>(product);
        MessageCapture capture;
        const QByteArray frame = Tx::BuildHeartbeatFramePacket(&heartbeat, 7, 0, 1, 0, false);
        QCOMPARE(frame.size(), size);
        if (size == 0)
        {
            QCOMPARE(capture.Logged(
                         MessageCapture::Warning,
                         {"Cannot build heartbeat packet for ZARN transmitter product id", QString::number(product)}),
                     1);
            return;
        }
        QCOMPARE(Parse(frame).command, CommandId_e::Heartbeat);
        // Byte 12, the first payload byte, is the product id of the record.
        QCOMPARE(frame.at(12), static_cast<char>(product));
    }

    void RelayEnvelopeGivesGatewayLevelAndFrame()
    {
        // The envelope is a byte 01, the RSSI byte C4 (-60), the frame, and then two trailing
        // bytes that are not part of the frame.
        const QByteArray frame = QByteArray::fromHex("03000E020001000000 2A2C01FFFF");
        QString sGateway;
        qint8 nRssi = 0;
        QByteArray opened;
        QVERIFY(TransmitterPacketParser::ParseGatewayRelayPayload(
            Relay(QByteArray::fromHex("01C4") + frame + QByteArray(2, '\0')), sGateway, nRssi, opened));
        QCOMPARE(sGateway, QStringLiteral("gw-7"));
        QCOMPARE(nRssi, qint8(-60));
        QCOMPARE(opened, frame);
    }

    void RelayEnvelopesTooShortAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        // Under four bytes the envelope size check fails. Exactly four bytes leave no frame and
        // fail the payload size check.
        QTest::newRow("empty") << QByteArray()
                               << MessageCapture::Line(MessageCapture::Debug, {"Invalid relay packet size"});
        QTest::newRow("3 bytes") << QByteArray(3, '\x01')
                                 << MessageCapture::Line(MessageCapture::Debug, {"Invalid relay packet size"});
        QTest::newRow("4 bytes") << QByteArray(4, '\x01')
                                 << MessageCapture::Line(MessageCapture::Debug, {"Invalid relay payload size"});
    }

    void RelayEnvelopesTooShortAreRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        MessageCapture capture;
        QString sGateway = QStringLiteral("kept");
        qint8 nRssi = 5;
        QByteArray frame = "kept";
        QVERIFY(!TransmitterPacketParser::ParseGatewayRelayPayload(Relay(data), sGateway, nRssi, frame));
        QCOMPARE(capture.Count(message), 1);
        QCOMPARE(sGateway, QStringLiteral("kept"));
        QCOMPARE(nRssi, qint8(5));
        QCOMPARE(frame, QByteArray("kept"));
        // A default-constructed payload pointer is refused as well.
        QVERIFY(!TransmitterPacketParser::ParseGatewayRelayPayload({}, sGateway, nRssi, frame));
    }

    void FiveRelayBytesGiveAOneByteFrameThatIsRefused()
    {
        QString sGateway;
        qint8 nRssi = 0;
        QByteArray frame;
        // Five bytes leave a one-byte frame. The relay check passes, but the frame parser refuses
        // anything under 14 bytes.
        QVERIFY(TransmitterPacketParser::ParseGatewayRelayPayload(Relay(QByteArray::fromHex("01F0020000")), sGateway,
                                                                  nRssi, frame));
        QCOMPARE(frame, QByteArray(1, '\x02'));
        QVERIFY(!Parse(frame).bOk);
    }
};

QTEST_GUILESS_MAIN(TransmitterPacketsTest)
#include "tst_transmitter_packets.moc"
