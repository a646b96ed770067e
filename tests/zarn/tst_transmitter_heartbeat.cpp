/*
 * Exercises the transmitter heartbeat record and the helpers that turn it into item values. Random
 * or hand-built records go through DecodeHeartbeat and back through EncodeHeartbeat, which pins
 * down the byte offsets, the big-endian fields and the two record lengths: 85 bytes for product 1
 * and 95 for products 3, 4 and 98. The UI feature mask tests drive BuildUiFeatureMask,
 * ParseUiFeatureMask and BuildUiConfigFeatureMask through the ten-field Ui_t bundle. The remaining
 * slots check the version text, temperature, time-code and item-map conversions of
 * TransmitterHeartbeatValues on a record built from SimulatedValues.
 */
#include "devices/zarn/TransmitterHeartbeatValues.h"
#include "devices/zarn/TransmitterPacketBuilder.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RandomBytes.h"

#include <QtTest>

using VRN::Test::MessageCapture;
using VRN::Zarn::TransmitterDevicePayload;
using VRN::Zarn::TransmitterHeartbeatValues;
using Payload = TransmitterDevicePayload::Packet::Payload;
using Heartbeat_t = Payload::Heartbeat_t;
using UiType_e = TransmitterDevicePayload::UiType_e;

namespace
{

// Fills nSize seeded random bytes and then forces byte 0, the product id, which picks the layout
// the decoder uses. A seed therefore names a reproducible case.
QByteArray RandomRecord(quint8 byProduct, int nSize, quint32 dwSeed)
{
    QByteArray record = VRN::Test::RandomBytes(nSize, dwSeed);
    record[0] = static_cast<char>(byProduct);
    return record;
}

// Aborts the whole test run through qFatal when the decoder refuses the record, so callers pass
// only products that have a layout.
Heartbeat_t Decode(const QByteArray& payload)
{
    Heartbeat_t heartbeat;
    if (!Payload::DecodeHeartbeat(payload, heartbeat))
    {
        qFatal("heartbeat not decoded");
    }
    return heartbeat;
}

// Name bytes after the first zero byte do not survive a decode.
QByteArray WithCleanName(QByteArray record)
{
    // The name field is 16 bytes at offset 50. For a name "AB\0CD..." the zero sits at index 2, so
    // bytes 52 to 65 become 14 zero bytes, which is what an encode of the decoded name writes.
    const int nZero = record.mid(50, 16).indexOf('\0');
    if (nZero >= 0)
    {
        record.replace(50 + nZero, 16 - nZero, QByteArray(16 - nZero, '\0'));
    }
    return record;
}

// Holds the ten UI values in the order ParseUiFeatureMask and BuildUiFeatureMask take them. An
// invalid QVariant means the value is not set.
struct Ui_t
{
    QVariant onOff, heartbeatLed, brightnessSupported, brightness, audioLedsSupported, audioLedsMode, auxMode,
        auxAvailable, auxType, auxLeds;
};

// Returns whether the UI type is known. The fields of ui can still be written when it returns
// false, as the unknown-type test shows.
bool ParseUi(UiType_e uiType, quint32 dwMask, Ui_t& ui)
{
    return Payload::ParseUiFeatureMask(uiType, dwMask, ui.onOff, ui.heartbeatLed, ui.brightnessSupported, ui.brightness,
                                       ui.audioLedsSupported, ui.audioLedsMode, ui.auxMode, ui.auxAvailable, ui.auxType,
                                       ui.auxLeds);
}

quint32 BuildUi(UiType_e uiType, const Ui_t& ui, bool* pKnown = nullptr)
{
    // Seeded with a nonzero value so the tests can see the builder write zero for UI types it does
    // not handle, rather than leave the mask alone.
    quint32 dwMask = 0xDEAD;
    const bool bKnown = Payload::BuildUiFeatureMask(uiType, ui.onOff, ui.heartbeatLed, ui.brightnessSupported,
                                                    ui.brightness, ui.audioLedsSupported, ui.audioLedsMode, ui.auxMode,
                                                    ui.auxAvailable, ui.auxType, ui.auxLeds, dwMask);
    if (pKnown != nullptr)
    {
        *pKnown = bKnown;
    }
    return dwMask;
}

// The 71 item values of a simulated transmitter, in the order of the record's constructor.
QVariantList SimulatedValues()
{
    // The groups add up to 5+5+7+2+5+7+4+7+4+2+10+8+5 = 71 entries. Indices 48 to 57 are the ten
    // UI values that the packing test feeds straight to BuildUiFeatureMask, so inserting an entry
    // shifts those indices and trips the size assert in FromValues.
    return {
        98, 0x0203, 7, 0x0405, -61,                        // product, firmware, side version, hardware, RSSI
        3, 1, 2, 1, 1,                                     // power, mute, charge, lock, encryption
        3700, 4, 0x11, -12, 15, 6, 1,                      // voltage, reset, features, gain, channel, inner, LED
        1000, 50,                                          // sleep/wake interval and duration
        606000000u, 470000000u, 698000000u, 25000, 0x8001u, // frequency, range, step, group mask
        5, 2, 10, 20, 30, 40, 50,                          // PA power count, selected, levels
        3, 1, "Sim-TX", 4,                                 // companding available, selected, name, UI type
        87, -250, 26, 1234, 2000, 1900, 1500,              // battery
        9, 512, -5, 2,                                     // outer power, heartbeat counter, MCU, faults
        0x15, 6,                                           // roll-off available, selected
        2, 1, 1, 1, 1, 3, 5, 1, 1, true,                   // the ten UI values
        true, 0x0C, 3, 5, 4320000u, 0xCAFEBABEu, 12, 0x0A, // recorder, jammers, mode, frame rate, time code
        2, 200, true, 4, 720,                              // sample rate, hours, jammed, memory, duration
    };
}

Heartbeat_t FromValues(const QVariantList& v)
{
    // Passes the list to the Heartbeat_t constructor by position, so the list order must match the
    // constructor's parameter order exactly.
    Q_ASSERT(v.size() == 71);
    return Heartbeat_t(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14],
                       v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22], v[23], v[24], v[25], v[26], v[27], v[28],
                       v[29], v[30], v[31], v[32], v[33], v[34], v[35], v[36], v[37], v[38], v[39], v[40], v[41], v[42],
                       v[43], v[44], v[45], v[46], v[47], v[48], v[49], v[50], v[51], v[52], v[53], v[54], v[55], v[56],
                       v[57], v[58], v[59], v[60], v[61], v[62], v[63], v[64], v[65], v[66], v[67], v[68], v[69],
                       v[70]);
}

} // namespace

class TransmitterHeartbeatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers three full-layout products with 20 seeds each. A decode followed by an encode must
    // give back the same 95 bytes, except that byte 71 comes back zero and the name tail is
    // cleared. A second decode must equal the first.
    void FullLayoutRoundTripsExceptReservedByteAndNameTail()
    {
        for (const quint8 byProduct : {3, 4, 98})
        {
            for (quint32 dwSeed = 1; dwSeed <= 20; ++dwSeed)
            {
                const QByteArray record = RandomRecord(byProduct, 95, dwSeed * byProduct);
                QByteArray expected = WithCleanName(record);
                // Byte 71 is not kept by the decode, so the encoder writes zero there whatever the
                // random record held.
                expected[71] = '\0';
                const Heartbeat_t heartbeat = Decode(record);
                QCOMPARE(Payload::EncodeHeartbeat(heartbeat).toHex(' '), expected.toHex(' '));
                QCOMPARE(Decode(Payload::EncodeHeartbeat(heartbeat)), heartbeat);
            }
        }
    }

    // Product 1 uses the 85-byte layout, which keeps every byte except the name tail, byte 71
    // included.
    void CompactLayoutRoundTripsExceptNameTail()
    {
        for (quint32 dwSeed = 1; dwSeed <= 20; ++dwSeed)
        {
            const QByteArray record = RandomRecord(1, 85, dwSeed);
            const Heartbeat_t heartbeat = Decode(record);
            QCOMPARE(Payload::EncodeHeartbeat(heartbeat).toHex(' '), WithCleanName(record).toHex(' '));
        }
    }

    // Builds a zeroed product-3 record with known values at fixed offsets, each multi-byte value
    // most significant byte first. For example, 0E 74 at offset 5 is 3700 and 00 41 EB 00 at
    // offset 84 is 4320000.
    void FieldsSitAtTheirOffsetsBigEndian()
    {
        QByteArray full(95, '\0');
        full[0] = 3;
        full[1] = 2;
        full[8] = 7;
        full[9] = 1;
        full.replace(5, 2, QByteArray::fromHex("0E74"));
        full.replace(19, 4, QByteArray::fromHex("241ED380"));
        full.replace(37, 4, QByteArray::fromHex("00004ABC"));
        full.replace(48, 2, QByteArray::fromHex("1234"));
        // FF 06 is 0xFF06, which reads as -250 when taken as signed.
        full.replace(68, 2, QByteArray::fromHex("FF06"));
        // 0xF6 is stored as the raw signed byte -10. Conversion to degrees happens only in
        // TransmitterHeartbeatValues.
        full[70] = static_cast<char>(0xF6);
        full.replace(76, 2, QByteArray::fromHex("0A53"));
        full.replace(84, 4, QByteArray::fromHex("0041EB00"));
        full.replace(93, 2, QByteArray::fromHex("02D0"));
        const Heartbeat_t h = Decode(full);
        QCOMPARE(h.wBatteryVoltage, quint16(3700));
        QCOMPARE(h.dwFrequency, 606000000u);
        QCOMPARE(h.dwUiFeatureMask, 0x4ABCu);
        QCOMPARE(h.wFrequencyAllocGroupId, quint16(0x1234));
        QCOMPARE(h.nBatteryAverageCurrent, qint16(-250));
        QCOMPARE(h.nBatteryTemperature, qint8(-10));
        QCOMPARE(h.wRecorder, quint16(0x0A53));
        QCOMPARE(h.dwSamplesSinceMidnight, 4320000u);
        QCOMPARE(h.wRecordingDuration, quint16(720));
        // Fields the 95-byte layout does not carry.
        QCOMPARE(h.byFirmwareSideVersion, quint8(0));
        QCOMPARE(h.wBatteryAveragePower, quint16(0));
        // Product 3 shows three parts: the major from byte 1, then bytes 8 and 9, giving 2.7.1.
        QCOMPARE(TransmitterHeartbeatValues::FirmwareVersionText(h), QStringLiteral("2.7.1"));
    }

    void ShortPayloadsArePaddedAndLongOnesCut()
    {
        // Keeps 90 of the 95 bytes. The missing tail, offsets 90 to 94, decodes as zeros, while
        // the samples at 84 to 87 still match the full record.
        const QByteArray full = RandomRecord(3, 95, 77);
        const Heartbeat_t padded = Decode(full.left(90));
        QCOMPARE(padded.byRecordingHoursRemaining, quint8(0));
        QCOMPARE(padded.wRecordingDuration, quint16(0));
        QCOMPARE(padded.dwSamplesSinceMidnight, Decode(full).dwSamplesSinceMidnight);

        // A product-1 record longer than 85 bytes decodes the same as its first 85 bytes, whatever
        // the extra bytes hold.
        const QByteArray compact = RandomRecord(1, 100, 78);
        QCOMPARE(Decode(compact), Decode(compact.left(85)));
        QCOMPARE(Decode(compact), Decode(compact.left(85) + QByteArray(10, '\0')));

        // Even a lone product byte is accepted and padded with zeros to the full 95 bytes.
        QCOMPARE(Decode(QByteArray(1, '\x03')), Decode(QByteArray(1, '\x03') + QByteArray(94, '\0')));
    }

    void OnlyProductsWithALayoutAreDecoded()
    {
        // A refused decode must leave the output untouched, which the counter preset to 5 shows.
        Heartbeat_t heartbeat;
        heartbeat.wHeartbeatCounter = 5;
        // Products 0, 2, 5 and 99 have no layout; 99 sits right next to 98, which does have one.
        for (const char byProduct : {'\x00', '\x02', '\x05', '\x63'})
        {
            QVERIFY(!Payload::DecodeHeartbeat(RandomRecord(static_cast<quint8>(byProduct), 95, 3), heartbeat));
        }
        QVERIFY(!Payload::DecodeHeartbeat(QByteArray(), heartbeat));
        QCOMPARE(heartbeat.wHeartbeatCounter, quint16(5));
    }

    void NamesAreReadUpToTheFirstZeroAndNeverPastTheField()
    {
        // Product 4 with a 16-byte name that has no terminator. Byte 66, just past the field, is
        // set to 'Z' to show that the read stops at the field end.
        QByteArray record(95, '\0');
        record[0] = 4;
        record.replace(50, 16, "ABCDEFGHIJKLMNOP");
        record[66] = 'Z';
        QCOMPARE(Decode(record).sName, QStringLiteral("ABCDEFGHIJKLMNOP"));
        // A zero at index 2 ends the name, so the bytes after it are dropped.
        record.replace(50, 16, QByteArray("AB\0CD", 5) + QByteArray(11, 'x'));
        QCOMPARE(Decode(record).sName, QStringLiteral("AB"));
    }

    void ValuesOfTheSimulatedTransmitterArePackedIntoTheFullLayout()
    {
        // The constructor packs several small values into shared bytes. The shifts below are the
        // bit positions the encoder writes.
        const Heartbeat_t h = FromValues(SimulatedValues());
        QCOMPARE(h.byFirmwareMajor, quint8(2));
        QCOMPARE(h.byFirmwareMinor, quint8(0));
        QCOMPARE(h.byHardwareMajor, quint8(4));
        QCOMPARE(h.byHardwareMinor, quint8(5));
        // power 3, mute 1, charge 2, lock 1, encryption 1
        QCOMPARE(h.byStatusBits, quint8(0x03 | 0x04 | 0x10 | 0x20 | 0x40));
        // roll-off selected 6, available 0x15
        QCOMPARE(h.byLowFreqRolloff, quint8((0x15 << 3 | 6) & 0xFF));
        // jammers available 0x0C, active 0x0A
        QCOMPARE(h.byJammer, quint8(0xAC));
        // recorder, mode 3, jammed, frame rate 5, sample rate 2, memory 4
        QCOMPARE(h.wRecorder, quint16(1 | 3 << 1 | 1 << 4 | 5 << 5 | 2 << 8 | 4 << 11));
        QCOMPARE(h.wFrequencyAllocGroupId, quint16(0));
        QCOMPARE(h.dwProduct1Word, 0u);

        const QByteArray record = Payload::EncodeHeartbeat(h);
        QCOMPARE(record.size(), 95);
        // Byte 0 is 0x62 = 98, byte 3 is -61 as 0xC3, and byte 4 is the status bits
        // 0x03|0x04|0x10|0x20|0x40 = 0x77.
        QCOMPARE(record.mid(0, 5).toHex(' '), QByteArray("62 02 04 c3 77"));
        // Bytes 8 and 9 are zero here, and byte 10 holds the jammer byte 0xAC: active 0x0A in the
        // high nibble, available 0x0C in the low one.
        QCOMPARE(record.mid(8, 3).toHex(' '), QByteArray("00 00 ac"));
        // The six-character name is followed by zeros inside the 16-byte field.
        QCOMPARE(record.mid(50, 7), QByteArray("Sim-TX\0", 7));
        // UI type 4 sits at offset 66, right after the name field.
        QCOMPARE(static_cast<quint8>(record.at(66)), quint8(4));
        // Battery temperature is stored coded: 26 here, which the values helper turns into 25.
        QCOMPARE(static_cast<quint8>(record.at(70)), quint8(26));
        QCOMPARE(record.mid(84, 4).toHex(), QByteArray("0041eb00"));
        QCOMPARE(record.mid(93, 2).toHex(), QByteArray("02d0"));

        quint32 dwUi = 0;
        const QVariantList v = SimulatedValues();
        // Builds the expected mask from the same ten values at indices 48 to 57. It is compared
        // with what the constructor packed and with the four big-endian bytes at offset 37.
        QVERIFY(Payload::BuildUiFeatureMask(UiType_e::FromMask, v[48], v[49], v[50], v[51], v[52], v[53], v[54], v[55],
                                            v[56], v[57], dwUi));
        QCOMPARE(h.dwUiFeatureMask, dwUi);
        QCOMPARE(record.mid(37, 4).toHex(), QByteArray::number(dwUi, 16).rightJustified(8, '0'));
    }

    void UiMaskBitsSitWhereTheTransmitterReadsThem_data()
    {
        // Each row sets one of the ten UI values and gives the only bits it may set. The cut rows
        // show wider values masked to their field: on/off 6 keeps only 0b10, and brightness 3
        // keeps only its low bit as 0x0040.
        QTest::addColumn<int>("index");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<uint>("mask");
        QTest::newRow("on/off button mode") << 0 << QVariant(3) << 0x0003u;
        QTest::newRow("on/off button mode cut") << 0 << QVariant(6) << 0x0002u;
        QTest::newRow("heartbeat LED") << 1 << QVariant(true) << 0x0010u;
        QTest::newRow("brightness supported") << 2 << QVariant(true) << 0x0020u;
        QTest::newRow("brightness, low bit") << 3 << QVariant(3) << 0x0040u;
        QTest::newRow("audio LEDs supported") << 4 << QVariant(true) << 0x0080u;
        QTest::newRow("audio LEDs mode") << 5 << QVariant(2) << 0x0008u;
        QTest::newRow("aux button mode") << 6 << QVariant(7) << 0x0700u;
        QTest::newRow("aux button available") << 7 << QVariant(true) << 0x0800u;
        QTest::newRow("aux button type") << 8 << QVariant(2) << 0x2000u;
        QTest::newRow("aux LEDs") << 9 << QVariant(true) << 0x4000u;
    }

    void UiMaskBitsSitWhereTheTransmitterReadsThem()
    {
        QFETCH(int, index);
        QFETCH(QVariant, value);
        // The other nine entries stay invalid QVariants, which add no bits.
        QVariantList values(10);
        values[index] = value;
        Ui_t ui{values[0], values[1], values[2], values[3], values[4],
                values[5], values[6], values[7], values[8], values[9]};
        QTEST(BuildUi(UiType_e::FromMask, ui), "mask");
    }

    void UiMaskBuildsOnlyForKnownUiTypes()
    {
        // Every value is at its field's maximum: 0x3 | 0x10 | 0x20 | 0x40 | 0x80 | 0xC | 0x700 |
        // 0x800 | 0x3000 | 0x4000 = 0x7FFF.
        const Ui_t ui{3, true, true, 1, true, 3, 7, true, 3, true};
        bool bKnown = false;
        QCOMPARE(BuildUi(UiType_e::FromMask, ui, &bKnown), 0x7FFFu);
        QVERIFY(bKnown);
        // The capture starts after the known-type build, so only the next three builds count.
        // NoUiInformation and Unknown return zero without logging, and type 9 logs once.
        MessageCapture capture;
        QCOMPARE(BuildUi(UiType_e::NoUiInformation, ui, &bKnown), 0u);
        QVERIFY(!bKnown);
        QCOMPARE(BuildUi(UiType_e::Unknown, ui, &bKnown), 0u);
        QVERIFY(capture.Messages().isEmpty());
        QCOMPARE(BuildUi(UiType_e(9), ui, &bKnown), 0u);
        QVERIFY(!bKnown);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Unknown UI Type", "9"}), 1);
    }

    void UiTypeDecidesTheAuxButtonWhateverTheMaskSays()
    {
        Ui_t ui;
        // Aux button type 0 with mask bits 12 and 13 set: the aux type comes from the UI type, not
        // from the mask.
        QVERIFY(ParseUi(UiType_e::AuxButtonType0, 0x3000, ui));
        QCOMPARE(ui.auxAvailable, QVariant(true));
        QCOMPARE(ui.auxType.toUInt(), 0u);

        QVERIFY(ParseUi(UiType_e::AuxButtonType1, 0, ui));
        QCOMPARE(ui.auxAvailable, QVariant(true));
        QCOMPARE(ui.auxType.toUInt(), 1u);

        // Under FromMask, 0x0800 would mark the aux button available; this UI type forces it to
        // false.
        QVERIFY(ParseUi(UiType_e::WithoutAuxButton, 0x0800, ui));
        QCOMPARE(ui.auxAvailable, QVariant(false));

        // Only under FromMask are the bits read: 0x2000 is aux type 2, 0x0800 is availability,
        // 0x0040 is brightness 1 and 0x0003 is on/off mode 3.
        QVERIFY(ParseUi(UiType_e::FromMask, 0x2800 | 0x0040 | 0x0003, ui));
        QCOMPARE(ui.auxAvailable.toUInt(), 1u);
        QCOMPARE(ui.auxType.toUInt(), 2u);
        QCOMPARE(ui.brightness.toUInt(), 1u);
        QCOMPARE(ui.onOff.toUInt(), 3u);
        QCOMPARE(ui.auxLeds.toUInt(), 0u);
    }

    void UiTypeZeroReportsNoCapabilityAndNoConfiguration()
    {
        // Fields are preset to 1 to show that type zero overwrites every one of them, not just the
        // ones it reports.
        Ui_t ui{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        QVERIFY(ParseUi(UiType_e::NoUiInformation, 0x7FFF, ui));
        QCOMPARE(ui.brightnessSupported, QVariant(false));
        QCOMPARE(ui.audioLedsSupported, QVariant(false));
        QCOMPARE(ui.auxAvailable, QVariant(false));
        for (const QVariant* pValue :
             {&ui.onOff, &ui.heartbeatLed, &ui.brightness, &ui.audioLedsMode, &ui.auxMode, &ui.auxType, &ui.auxLeds})
        {
            QVERIFY(!pValue->isValid());
        }
    }

    void UnknownUiTypesFailTheParseAndAllButTheLastAreReported()
    {
        Ui_t ui;
        MessageCapture capture;
        // The parse fails for type 5 yet still fills the on/off mode from the mask.
        QVERIFY(!ParseUi(UiType_e(5), 0x0003, ui));
        QCOMPARE(ui.onOff.toUInt(), 3u);
        // UiType_e::Unknown fails without logging, so only type 5 leaves a message.
        QVERIFY(!ParseUi(UiType_e::Unknown, 0x0003, ui));
        QCOMPARE(capture.Messages().size(), 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Unknown UI Type", "5"}), 1);
    }

    void ConfigMaskKeepsTheReportedCapabilities()
    {
        quint32 dwMask = 0xDEAD;
        // An invalid cached mask, or a UI type without UI information, refuses the build and
        // writes zero.
        QVERIFY(!Payload::BuildUiConfigFeatureMask(UiType_e::FromMask, QVariant(), 1, 1, 1, 1, 1, 1, dwMask));
        QCOMPARE(dwMask, 0u);
        QVERIFY(!Payload::BuildUiConfigFeatureMask(UiType_e::NoUiInformation, 0x0FFFu, 1, 1, 1, 1, 1, 1, dwMask));
        QCOMPARE(dwMask, 0u);

        // Capabilities 0x38A0 and an unused high bit stay; the six configuration fields change.
        QVERIFY(Payload::BuildUiConfigFeatureMask(UiType_e::FromMask, 0x100038A0u | 0x4713u, 2, false, 0, 1, 5, true,
                                                  dwMask));
        // The configuration bits of the cached 0x4713 are cleared: on/off 3, heartbeat LED 0x10,
        // aux mode 0x700 and aux LEDs 0x4000. The new bits are on/off 2, audio LED mode 1 as
        // 0x0004, aux mode 5 as 0x0500 and aux LEDs as 0x4000. Heartbeat false and brightness 0
        // add nothing.
        QCOMPARE(dwMask, 0x100038A0u | 0x0002u | 0x0004u | 0x0500u | 0x4000u);
    }

    void FrequencyAllocMaskReplacesBitZeroOnly()
    {
        quint8 byMask = 0xFF;
        // Bit 0 holds the flag; the other bits of the cached mask pass through unchanged.
        QVERIFY(Payload::BuildFrequencyAllocFeatureMask(0x0F, false, byMask));
        QCOMPARE(byMask, quint8(0x0E));
        QVERIFY(Payload::BuildFrequencyAllocFeatureMask(0xF0, true, byMask));
        QCOMPARE(byMask, quint8(0xF1));
        // An invalid cached mask fails and writes zero. An invalid flag fails too.
        QVERIFY(!Payload::BuildFrequencyAllocFeatureMask(QVariant(), true, byMask));
        QCOMPARE(byMask, quint8(0));
        QVERIFY(!Payload::BuildFrequencyAllocFeatureMask(0x0F, QVariant(), byMask));

        QVariant flag;
        QVERIFY(Payload::ParseFrequencyAllocFeatureMask(0x0F, flag));
        QCOMPARE(flag, QVariant(true));
        QVERIFY(Payload::ParseFrequencyAllocFeatureMask(0x0E, flag));
        QCOMPARE(flag, QVariant(false));
    }

    void BatteryTemperatureIsCodedAroundZero_data()
    {
        // The coded byte is 0 for no reading, one above the value for 0 and up (0x1A is 25), and
        // the value itself when negative (0xF6 is -10).
        QTest::addColumn<int>("coded");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("0x00") << 0x00 << QVariant();
        QTest::newRow("0x01") << 0x01 << QVariant(0);
        QTest::newRow("0x1A") << 0x1A << QVariant(25);
        QTest::newRow("0xF6") << 0xF6 << QVariant(-10);
        QTest::newRow("0x80") << 0x80 << QVariant(-128);
    }

    void BatteryTemperatureIsCodedAroundZero()
    {
        QFETCH(int, coded);
        QFETCH(QVariant, value);
        const QVariant converted = TransmitterHeartbeatValues::BatteryTemperature(static_cast<qint8>(coded));
        // Validity is compared first, because toInt of an invalid QVariant is also zero.
        QCOMPARE(converted.isValid(), value.isValid());
        QCOMPARE(converted.toInt(), value.toInt());
    }

    void TimeCodeFollowsTheSampleRateCode_data()
    {
        // Code 2 is 48 kHz: 4320000 / 48000 = 90 s, shown as 00:01:30. Code 1 is 46.875 kHz, so
        // 46875 × 3661 samples are 3661 s, shown as 01:01:01. Codes 0 and 3 give no display.
        QTest::addColumn<uint>("samples");
        QTest::addColumn<uint>("code");
        QTest::addColumn<QVariant>("display");
        QTest::newRow("48 kHz") << 4320000u << 2u << QVariant("00:01:30");
        QTest::newRow("46.875 kHz") << 46875u * 3661u << 1u << QVariant("01:01:01");
        QTest::newRow("code 0") << 4320000u << 0u << QVariant();
        QTest::newRow("code 3") << 4320000u << 3u << QVariant();
    }

    void TimeCodeFollowsTheSampleRateCode()
    {
        QFETCH(uint, samples);
        QFETCH(uint, code);
        QTEST(TransmitterHeartbeatValues::TimeCodeDisplay(samples, code), "display");
    }

    void ItemValuesSplitThePackedFields()
    {
        const Heartbeat_t h = FromValues(SimulatedValues());
        // Splits the packed bytes into items. A recording duration of 720 becomes 3600 seconds,
        // five per stored unit, and the coded battery temperature 26 becomes 25.
        QVariantMap values = TransmitterHeartbeatValues::ItemValues(h);
        // Product 98 shows two firmware parts, and the firmware minor packed here is zero.
        QCOMPARE(values.value("firmwareVersion"), QVariant("2.0"));
        QCOMPARE(values.value("hardwareVersion"), QVariant("4.5"));
        QCOMPARE(values.value("firmwareSideVersion"), QVariant("7"));
        QCOMPARE(values.value("powerMode").toUInt(), 3u);
        QCOMPARE(values.value("muteMode").toUInt(), 1u);
        QCOMPARE(values.value("chargeState").toUInt(), 2u);
        QCOMPARE(values.value("encryptionEnabled").toUInt(), 1u);
        QCOMPARE(values.value("lowFreqRolloffSelected").toUInt(), 6u);
        QCOMPARE(values.value("lowFreqRolloffAvailable").toUInt(), 0x15u);
        QCOMPARE(values.value("timeCodeJammersAvailable").toUInt(), 0x0Cu);
        QCOMPARE(values.value("activeJammers").toUInt(), 0x0Au);
        QCOMPARE(values.value("hasRecorder"), QVariant(true));
        QCOMPARE(values.value("recordingMode").toUInt(), 3u);
        QCOMPARE(values.value("isJammed"), QVariant(true));
        QCOMPARE(values.value("frameRate").toUInt(), 5u);
        QCOMPARE(values.value("sampleRate").toUInt(), 2u);
        QCOMPARE(values.value("memoryStatus").toUInt(), 4u);
        QCOMPARE(values.value("recordingDuration").toUInt(), 3600u);
        QCOMPARE(values.value("recordingDurationDisplay"), QVariant("01:00:00"));
        QCOMPARE(values.value("timeCodeDisplay"), QVariant("00:01:30"));
        QCOMPARE(values.value("audioMicGain").toInt(), -12);
        QCOMPARE(values.value("mcuTemperature").toInt(), -5);
        QCOMPARE(values.value("batteryAverageCurrent").toInt(), -250);
        QCOMPARE(values.value("batteryTemperature").toInt(), 25);
        QCOMPARE(values.value("name"), QVariant("Sim-TX"));
        QCOMPARE(values.value("cachedUiFeatureMask").toUInt(), h.dwUiFeatureMask);
        QCOMPARE(values.value("auxButtonType").toUInt(), 1u);
        // Product 98 gets no frequency allocation items, and the heartbeat supplies no link or
        // security items.
        QVERIFY(!values.contains("frequencyAllocGroupId"));
        QVERIFY(!values.contains("isSecured"));
        QVERIFY(!values.contains("linkId"));

        // Sub-items give the version parts separately, including a revision of zero that the
        // version text leaves out.
        const QList<VRN::AttributeItem::SubItemView_t> subItems = TransmitterHeartbeatValues::SubItemValues(h);
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("hardwareVersion", "minor", 5)));
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("hardwareVersion", "revision", 0)));
        QVERIFY(subItems.contains(VRN::AttributeItem::SubItemView_t("firmwareVersion", "major", 2)));
    }

    void FirmwareSideVersionZeroKeepsTheDevicesValue()
    {
        // A default heartbeat has firmware side version zero, which adds no item.
        Heartbeat_t h;
        h.byProductId = 1;
        QVERIFY(!TransmitterHeartbeatValues::ItemValues(h).contains("firmwareSideVersion"));
    }

    void FrequencyAllocationIsShownForProductFourWithAGroupOnly_data()
    {
        // Only product 4 with a nonzero group id reports the allocation items.
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("groupId");
        QTest::addColumn<bool>("shown");
        QTest::newRow("product 4, group 0x0102") << 4 << 0x0102 << true;
        QTest::newRow("product 4, group 0") << 4 << 0 << false;
        QTest::newRow("product 3, group 0x0102") << 3 << 0x0102 << false;
    }

    void FrequencyAllocationIsShownForProductFourWithAGroupOnly()
    {
        QFETCH(int, product);
        QFETCH(int, groupId);
        QFETCH(bool, shown);
        Heartbeat_t h;
        h.byProductId = static_cast<quint8>(product);
        h.wFrequencyAllocGroupId = static_cast<quint16>(groupId);
        // Bit 0 is set, so the licence-exempt flag reads true whenever the items are shown.
        h.byFrequencyAllocFeatureMask = 0x0F;
        const QVariantMap values = TransmitterHeartbeatValues::ItemValues(h);
        QCOMPARE(values.contains("frequencyAllocGroupId"), shown);
        if (shown)
        {
            QCOMPARE(values.value("frequencyAllocGroupId").toUInt(), 0x0102u);
            QCOMPARE(values.value("cachedFrequencyAllocFeatureMask").toUInt(), 0x0Fu);
            QCOMPARE(values.value("frequencyAllocLicenceExemptOnly"), QVariant(true));
        }
    }

    void FirmwareVersionShowsTheRevisionForProductsThreeAndFour_data()
    {
        // Products 3 and 4 show major.minor.revision; products 1 and 98 drop the revision.
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("text");
        QTest::newRow("product 1") << 1 << "3.14";
        QTest::newRow("product 3") << 3 << "3.14.15";
        QTest::newRow("product 4") << 4 << "3.14.15";
        QTest::newRow("product 98") << 98 << "3.14";
    }

    void FirmwareVersionShowsTheRevisionForProductsThreeAndFour()
    {
        QFETCH(int, product);
        Heartbeat_t h;
        h.byProductId = static_cast<quint8>(product);
        h.byFirmwareMajor = 3;
        h.byFirmwareMinor = 14;
        h.byFirmwareRevision = 15;
        QTEST(TransmitterHeartbeatValues::FirmwareVersionText(h), "text");
    }
};

QTEST_GUILESS_MAIN(TransmitterHeartbeatTest)
#include "tst_transmitter_heartbeat.moc"
