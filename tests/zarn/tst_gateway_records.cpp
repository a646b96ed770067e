/*
 * Checks the gateway payload records. Each record is either built from values or decoded from
 * bytes, and its Raw counterpart, made from a pointer to a record or from null, becomes bytes
 * through ToBytes. The tests fix the byte layout: big-endian numbers, fixed-width Latin-1 text
 * fields padded with zeros, and MAC addresses as colon-separated text. They also check that
 * decoding gives back what was encoded, that short input reads as if zeros followed it and extra
 * input is ignored, and that values wider than their field keep only their low bytes.
 */
#include "devices/zarn/GatewayPayloadRecords.h"

#include <QtTest>

namespace Payload = VRN::Zarn::GatewayDevicePayload::Packet::Payload;
using Payload::ToBytes;

namespace
{

// QByteArray::fromHex skips the spaces between the pairs, so expected layouts can be written byte
// by byte.
QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// Builds the zero fill that follows short texts and that null records write.
QByteArray Zeros(int nCount)
{
    return QByteArray(nCount, '\0');
}

// Builds one reply with every field set, shared by the layout test and the round-trip test; its
// mixed-case MAC text lets the layout test check that decoding gives it back in lower case.
Payload::BroadcastConfigReply_t ExampleReply()
{
    return Payload::BroadcastConfigReply_t(QStringLiteral("AA:bb:0C:00:01:ff"), 0x0A000102u, 0xFFFF0000u, 0x0A000001u,
                                           0x08080808u, 1, QStringLiteral("Stage left"), 0x0102,
                                           QStringLiteral("ZARN GW-4"), 0xDEADBEEFu, 0x010A, 4);
}

} // namespace

class GatewayRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The config record is 43 bytes: a 32-byte name, three single bytes, a big-endian word, a
    // byte, two words and a final byte, so 500 = 0x01F4 is written 01 F4, 300 as 01 2C and 60 as
    // 00 3C.
    void ConfigEncodesBigEndianWithAPaddedName()
    {
        const Payload::Config_t config(QStringLiteral("ABC"), 5, 2, 3, 500, 1, 300, 60, 1);
        const QByteArray bytes = ToBytes(Payload::RawConfig_t(&config));
        QCOMPARE(bytes.toHex(' '), (Hex("41 42 43") + Zeros(29) + Hex("05 02 03 01 F4 01 01 2C 00 3C 01")).toHex(' '));

        const Payload::Config_t decoded(bytes);
        QCOMPARE(decoded.sName, QStringLiteral("ABC"));
        QCOMPARE(decoded.wRetryInterval, quint16(500));
        QCOMPARE(decoded.wEthernetIdleDisconnectTime, quint16(300));
        QCOMPARE(decoded.wVisibleTransmitterExpireTime, quint16(60));
        QVERIFY(decoded == config);
    }

    // Forty characters fill all 32 name bytes, leaving no zero behind them, so byte 32 is already
    // the RF channel, 9.
    void ConfigNameFillingTheFieldHasNoTerminator()
    {
        const QString sLong = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
        const Payload::Config_t config(sLong, 9, 0, 0, 0, 0, 0, 0, 0);
        const QByteArray bytes = ToBytes(Payload::RawConfig_t(&config));
        QCOMPARE(bytes.left(32), sLong.left(32).toLatin1());
        QCOMPARE(bytes.at(32), char(9));
        // The read stops at the field's end, not at the channel byte behind it.
        QCOMPARE(Payload::Config_t(bytes).sName, sLong.left(32));
    }

    // Arguments wider than their field keep only their low bytes: 0x1FF gives 0xFF, 0x12345 gives
    // 0x2345 and 0x101 gives 1; the RF power passed as the text "7" comes out as the number 7.
    void ValuesAreCutToTheirFieldWidth()
    {
        const Payload::Config_t config(QStringLiteral("x"), 0x1FF, QStringLiteral("7"), 0, 0x12345, 0, 0, 0, 0);
        QCOMPARE(config.byRfChannel, quint8(0xFF));
        QCOMPARE(config.byRfPower, quint8(7));
        QCOMPARE(config.wRetryInterval, quint16(0x2345));
        const Payload::Metrics_t metrics(0x101, 0, 0x1010A, 0, 0, 0);
        QCOMPARE(metrics.byProductId, quint8(1));
        QCOMPARE(metrics.wFirmwareVersion, quint16(0x010A));
    }

    // The 10 metric bytes are two single bytes and four big-endian words, so 30 39 reads as 12345
    // and the firmware word 01 0A has 1 in its high byte and 10 in its low byte.
    void MetricsDecodeAndEncode()
    {
        const QByteArray bytes = Hex("01 02 01 0A 30 39 00 00 00 03");
        const Payload::Metrics_t metrics(bytes);
        QCOMPARE(metrics.byProductId, quint8(1));
        QCOMPARE(metrics.byHardwareVersion, quint8(2));
        QCOMPARE(metrics.wFirmwareVersion >> 8, 1);
        QCOMPARE(metrics.wFirmwareVersion & 0xFF, 10);
        QCOMPARE(metrics.wSerialNumber, quint16(12345));
        QCOMPARE(metrics.wTxMessagesInQueue, quint16(0));
        QCOMPARE(metrics.wVisibleTransmitters, quint16(3));
        QCOMPARE(ToBytes(Payload::RawMetrics_t(&metrics)), bytes);
    }

    // wCurrentBroadcast is written as the two bytes FF FF and decodes back to 0xFFFF.
    void MessageKillOfTheCurrentBroadcast()
    {
        const Payload::MessageKill_t kill(Payload::MessageKill_t::wCurrentBroadcast);
        const QByteArray bytes = ToBytes(Payload::RawMessageKill_t(&kill));
        QCOMPARE(bytes, Hex("FF FF"));
        QCOMPARE(Payload::MessageKill_t(bytes).wMessageId, quint16(0xFFFF));
    }

    // The 83 reply bytes are: MAC (6), four 32-bit addresses (16), one byte, a 32-byte name, a
    // 16-bit word, a 16-byte model name, a 32-bit serial, then firmware major, minor and revision,
    // hardware version and two reserved bytes.
    void ReplyFromValuesCarriesVersionBytes()
    {
        const Payload::BroadcastConfigReply_t reply = ExampleReply();
        const QByteArray bytes = ToBytes(Payload::RawBroadcastConfigReply_t(&reply));
        QCOMPARE(bytes.size(), 83);
        QCOMPARE(bytes.left(23).toHex(' '),
                 Hex("AA BB 0C 00 01 FF 0A 00 01 02 FF FF 00 00 0A 00 00 01 08 08 08 08 01").toHex(' '));
        QCOMPARE(bytes.mid(23, 32), QByteArray("Stage left") + Zeros(22));
        QCOMPARE(bytes.mid(55, 2), Hex("01 02"));
        QCOMPARE(bytes.mid(57, 16), QByteArray("ZARN GW-4") + Zeros(7));
        QCOMPARE(bytes.mid(73, 4), Hex("DE AD BE EF"));
        QCOMPARE(bytes.mid(77).toHex(' '), Hex("01 0A 00 04 00 00").toHex(' '));

        const Payload::BroadcastConfigReply_t decoded(bytes);
        QCOMPARE(decoded.sMacAddress, QStringLiteral("aa:bb:0c:00:01:ff"));
        QCOMPARE(decoded.dwIpAddress, 0x0A000102u);
        QCOMPARE(decoded.dwSerialNumber, 0xDEADBEEFu);
        QCOMPARE(decoded.sModelName, QStringLiteral("ZARN GW-4"));
        QCOMPARE(decoded.byFirmwareMajor, quint8(1));
        QCOMPARE(decoded.byFirmwareMinor, quint8(10));
        QCOMPARE(decoded.byHardwareVersion, quint8(4));
    }

    // A null reply encodes as 83 zero bytes. The revision and reserved bytes, which the value
    // constructor leaves at zero, are set here and must survive decoding and re-encoding
    // unchanged.
    void ReplyKeepsItsTrailingBytesAsReceived()
    {
        QByteArray bytes = ToBytes(Payload::RawBroadcastConfigReply_t(nullptr));
        bytes.replace(77, 6, Hex("03 04 05 06 07 08"));
        const Payload::BroadcastConfigReply_t decoded(bytes);
        QCOMPARE(decoded.byFirmwareRevision, quint8(5));
        QCOMPARE(decoded.abReserved[1], quint8(8));
        QCOMPARE(ToBytes(Payload::RawBroadcastConfigReply_t(&decoded)), bytes);
    }

    // These 20 bytes end inside the DNS address, so its last two bytes read as zero and every
    // later field is zero or empty. A name ends at its first zero byte, a name with no zero runs
    // to the end of the input, and a lone byte of a word fills its high byte, so 12 gives 0x1200.
    void ShortPayloadsReadAsZeroPadded()
    {
        const QByteArray twenty = Hex("00 1A 2B 3C 4D 5E C0 A8 00 32 FF FF FF 00 C0 A8 00 01 08 08");
        const Payload::BroadcastConfigReply_t reply(twenty);
        QCOMPARE(reply.sMacAddress, QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(reply.dwGatewayIp, 0xC0A80001u);
        QCOMPARE(reply.dwDnsServer, 0x08080000u);
        QCOMPARE(reply.sName, QString());
        QCOMPARE(reply.wProductId, quint16(0));
        QCOMPARE(reply.dwSerialNumber, 0u);

        const Payload::Config_t config(QByteArray("Rack 3") + Zeros(4) + QByteArray("junk"));
        QCOMPARE(config.sName, QStringLiteral("Rack 3"));
        QCOMPARE(config.byRfChannel, quint8(0));

        const QByteArray nameOnly = QByteArray("Twenty byte name!!!!");
        QCOMPARE(Payload::Config_t(nameOnly).sName, QString::fromLatin1(nameOnly));
        QCOMPARE(Payload::Metrics_t(Hex("07")).byProductId, quint8(7));
        QCOMPARE(Payload::MessageKill_t(Hex("12")).wMessageId, quint16(0x1200));
    }

    // Three extra bytes after the 10 metric bytes leave the decoded record unchanged.
    void BytesBeyondTheRecordAreIgnored()
    {
        const QByteArray bytes = Hex("01 02 01 0A 30 39 00 00 00 03");
        QVERIFY(Payload::Metrics_t(bytes + Hex("FF FF FF")) == Payload::Metrics_t(bytes));
    }

    // The config-set record is 55 bytes: MAC, four 32-bit addresses, the DHCP byte and a 32-byte
    // name; here "GW1" is followed by 29 zeros.
    void ConfigSetDecodesItsNetworkSettings()
    {
        const QByteArray bytes = Hex("00 1A 2B 3C 4D 5E C0 A8 00 32 FF FF FF 00 C0 A8 00 01 00 00 00 00 00 47 57 31")
                               + Zeros(29);
        const Payload::BroadcastConfigSet_t settings(bytes);
        QCOMPARE(settings.sMacAddress, QStringLiteral("00:1a:2b:3c:4d:5e"));
        QCOMPARE(settings.dwIpAddress, 0xC0A80032u);
        QCOMPARE(settings.dwSubnetMask, 0xFFFFFF00u);
        QCOMPARE(settings.dwGatewayIp, 0xC0A80001u);
        QCOMPARE(settings.dwDnsServer, 0u);
        QCOMPARE(settings.byDhcp, quint8(0));
        QCOMPARE(settings.sName, QStringLiteral("GW1"));
        QCOMPARE(ToBytes(Payload::RawBroadcastConfigSet_t(&settings)), bytes);
    }

    // Each row is a text that is not six colon-separated hexadecimal groups.
    void MacTextsThatAreNoAddressEncodeAsZeros_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::newRow("five groups") << QStringLiteral("00:1a:2b:3c:4d");
        QTest::newRow("empty group") << QStringLiteral("00:1a::3c:4d:5e");
        QTest::newRow("not hexadecimal") << QStringLiteral("00:1a:2b:3c:4d:zz");
        QTest::newRow("empty") << QString();
    }

    // Any such text writes six zero bytes where the MAC goes, while the other fields are still
    // written.
    void MacTextsThatAreNoAddressEncodeAsZeros()
    {
        QFETCH(QString, mac);
        const Payload::BroadcastConfigSet_t settings(mac, 1, 2, 3, 4, 0, QStringLiteral("GW"));
        QCOMPARE(ToBytes(Payload::RawBroadcastConfigSet_t(&settings)).left(6), Zeros(6));
    }

    // A Raw record made from null writes the record's full length in zeros, and a record read from
    // null equals one decoded from zeros; a zero MAC reads as six 00 groups.
    void NullRecordsReadAndWriteAsZeros()
    {
        QCOMPARE(ToBytes(Payload::RawConfig_t(nullptr)), Zeros(43));
        QCOMPARE(ToBytes(Payload::RawMetrics_t(nullptr)), Zeros(10));
        QCOMPARE(ToBytes(Payload::RawBroadcastConfigSet_t(nullptr)), Zeros(55));
        QVERIFY(Payload::Config_t(static_cast<const Payload::RawConfig_t*>(nullptr)) == Payload::Config_t(Zeros(43)));
        QCOMPARE(Payload::BroadcastConfigReply_t(static_cast<const Payload::RawBroadcastConfigReply_t*>(nullptr))
                     .sMacAddress,
                 QStringLiteral("00:00:00:00:00:00"));
    }

    // A record decoded once writes bytes that decode to an equal record, so repeated round trips
    // stay stable.
    void DecodedRecordsSurviveAnotherRoundTrip()
    {
        const Payload::BroadcastConfigReply_t reply = ExampleReply();
        const Payload::BroadcastConfigReply_t once(ToBytes(Payload::RawBroadcastConfigReply_t(&reply)));
        const Payload::BroadcastConfigReply_t twice(ToBytes(Payload::RawBroadcastConfigReply_t(&once)));
        QVERIFY(once == twice);
        QCOMPARE(once.sName, reply.sName);
        // Latin-1 texts keep their accented letters.
        const Payload::Config_t config(QString::fromLatin1("B\xFChne"), 1, 1, 1, 1, 1, 1, 1, 1);
        QCOMPARE(Payload::Config_t(ToBytes(Payload::RawConfig_t(&config))).sName, QString::fromLatin1("B\xFChne"));
    }
};

// Runs the slots with a QCoreApplication only, since no GUI is needed.
QTEST_GUILESS_MAIN(GatewayRecordsTest)
#include "tst_gateway_records.moc"
