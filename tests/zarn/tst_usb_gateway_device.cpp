/*
 * Tests the USB gateway device against an emulator that stands behind a rig. initTestCase makes
 * one firmware package controller that every rig shares; each test calls Start to build a fresh
 * rig with an optional emulator identity, and cleanup destroys it afterwards. A test then tunes
 * the emulator, runs Init or opens only the connector, and checks the raw bytes the host sent, the
 * packets the emulator parsed from them, the device's attributes and the messages logged. The
 * helpers in the anonymous namespace count configuration queries in raw bytes and list the command
 * words of parsed packets.
 */
#include "devices/zarn/GatewayModeSwitcher.h"
#include "devices/zarn/UsbGatewayDevice.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "firmware/ZarnGatewayFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"
#include "tests/zarn/GatewayTestKit.h"
#include "tests/zarn/UsbGatewayRig.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using VRN::Test::UsbGatewayEmulator;
using VRN::Zarn::GatewayDevice;
using VRN::Zarn::GatewayModeSwitcher;
using VRN::Zarn::UsbGatewayDevice;
using Item = VRN::Zarn::GatewayDevice::Attributes::Item;
using DeviceItem = VRN::DeviceAttributes::Item;
using Mode_e = VRN::Zarn::GatewayDevice::OperationMode_e;
using Kind_e = UsbGatewayEmulator::Kind_e;
using ZarnPayload = VRN::Zarn::DevicePayload;
using VRN::Test::MessageCapture;

namespace
{

// QByteArray::fromHex skips characters that are not hex digits, so the spaced strings below parse
// as written.
QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// A transmitter frame as a gateway relays it: marker, signal level, frame of type 2 from
// transmitter 42, two trailing bytes.
const QByteArray s_relayedPayload = Hex("01 C4 02 00 0E 02 00 09 00 2A 00 00 00 01 FF FF 00 00");
// Eight header bytes, the payload and two closing bytes; byte 10 of the packet is therefore the
// payload's third byte, the frame type.
const QByteArray s_relayedPacket = Hex("02 00 1C 02 00 0B 00 4C") + s_relayedPayload + Hex("03 AF");
// A frame the gateway is to send to transmitters.
const QByteArray s_radioFrame = Hex("02 00 0E 02 00 01 00 00 00 2A 2C 01 FF FF");

// Configuration queries among raw bytes, whatever their sequence numbers.
int CountConfigQueries(const QByteArray& raw)
{
    // Every configuration query in the Init sequence starts with these four bytes.
    const QByteArray head = Hex("02 00 0A 02");
    int nCount = 0;
    // The search restarts one byte after each hit, so hits that overlap are found too; indexOf
    // returning -1 ends the loop.
    for (qsizetype i = raw.indexOf(head); i >= 0; i = raw.indexOf(head, i + 1))
    {
        // Offsets 4 and 5 hold the sequence number, which varies, so only the two bytes after it
        // are compared with the query's 00 1E.
        nCount += raw.mid(i + 6, 2) == Hex("00 1E") ? 1 : 0;
    }
    return nCount;
}

// Command words of the parsed packets, in the order the host sent them.
QList<quint16> Commands(const QList<UsbGatewayEmulator::HostPacket_t>& packets)
{
    QList<quint16> commands;
    for (const UsbGatewayEmulator::HostPacket_t& packet : packets)
    {
        commands.append(packet.wCommand);
    }
    return commands;
}

} // namespace

class UsbGatewayDeviceTest : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase and handed to each rig.
    VRN::PacketController::Ptr_t m_pPackages;
    // Reset after every test, so no emulator state or byte count carries over.
    std::unique_ptr<VRN::Test::UsbGatewayRig> m_pRig;

    // Each call replaces any earlier rig; an invalid rig fails the test.
    void Start(const UsbGatewayEmulator::Identity_t& identity = {})
    {
        m_pRig = std::make_unique<VRN::Test::UsbGatewayRig>(m_pPackages, identity);
        QVERIFY(m_pRig->IsValid());
    }

    UsbGatewayEmulator& Emulator() const { return m_pRig->Emulator(); }
    const QSharedPointer<UsbGatewayDevice>& Device() const { return m_pRig->Device(); }
    QString Value(const QString& sItem) const { return m_pRig->Value(sItem); }

    // Packets sent after a count taken earlier, so a test checks only what its own step caused.
    QList<UsbGatewayEmulator::HostPacket_t> ApplicationPacketsFrom(qsizetype nFirst) const
    {
        return Emulator().HostPackets(Kind_e::Application).mid(nFirst);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to test locations.
        QStandardPaths::setTestModeEnabled(true);
        m_pPackages = VRN::Test::MakeFamilyController(VRN::ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway);
    }

    void cleanup() { m_pRig.reset(); }

    // A new gateway numbers its packets from 1.
    void InitSendsTheProbeAndReadSequence()
    {
        Start();
        QVERIFY(Device()->Init());
        // Three application packets numbered 00 01 to 00 03, then the terminal register reads and
        // the write as text, then a fourth packet numbered 00 04; the text lines take no sequence
        // number.
        const QByteArray expected = Hex("02 00 0A 02 00 01 00 1E 89 E8") + Hex("02 00 0A 02 00 02 00 38 94 1C") +
                                    Hex("02 00 0A 02 00 03 00 4E BD 7D") + "$RR 13\r" + "$RR 5\r" + "$RR 14\r" +
                                    "$RR 15\r" + "$RR 16\r" + "$RW 13,0\r" + Hex("02 00 0A 02 00 04 00 1E 62 18");
        QCOMPARE(Emulator().RawFromHost(), expected);
        // No dropped bytes means the emulator parsed everything the host sent.
        QCOMPARE(Emulator().DroppedBytes(), quint64(0));

        QCOMPARE(Device()->GetId(), QStringLiteral("12345"));
        QCOMPARE(Value(Item::sSerialNumber), QStringLiteral("12345"));
        QCOMPARE(Value(DeviceItem::sFirmwareVersion), QStringLiteral("1.10.4.0"));
        QCOMPARE(Value(Item::sBootloaderVersion), QStringLiteral("1.10.2"));
        QVERIFY(Device()->GetValue(DeviceItem::sIsUpdateable).toBool());
        QVERIFY(Device()->GetValue(Item::sBroadcastStopSupport).toBool());
        QVERIFY(Device()->GetValue(Item::sHasTerminalMode).toBool());
        QCOMPARE(Value(Item::sConnectorProtocol), QStringLiteral("usb"));
        QCOMPARE(Value(Item::sName), QStringLiteral("ABC"));
        QCOMPARE(Device()->GetValue(Item::sRfChannel), QVariant(5u));
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
        QCOMPARE(Device()->GetConnectorValue(VRN::UsbConnector::Attributes::Item::sBaudRate), QVariant(115200u));
        QCOMPARE(m_pRig->HostBaudRate(), 115200u);
        QVERIFY(!Device()->GetValue(Item::sSerialPort).isNull());
    }

    void FirmwareWithoutTerminalModeReadsNoRegister()
    {
        UsbGatewayEmulator::Identity_t identity;
        identity.wFirmwareVersion = 0x0109;
        Start(identity);
        QVERIFY(Device()->Init());
        // Only commands 30 and 56 go out and no terminal packet, so the register reads of the full
        // sequence are skipped.
        QCOMPARE(Commands(Emulator().HostPackets(Kind_e::Application)), (QList<quint16>{30, 56}));
        QVERIFY(Emulator().HostPackets(Kind_e::Terminal).isEmpty());
        QVERIFY(!Device()->GetValue(Item::sHasTerminalMode).toBool());
        QCOMPARE(Value(DeviceItem::sFirmwareVersion), QStringLiteral("1.9.0.0"));
        QVERIFY(!Device()->GetValue(Item::sBroadcastStopSupport).toBool());
        QVERIFY(!Device()->GetValue(DeviceItem::sIsUpdateable).toBool());
    }

    void UnreadBootloaderRevisionLeavesTheGatewayNotUpdateable()
    {
        Start();
        // Register 16 is the last read of the full sequence; leaving it unanswered shortens the
        // bootloader version from "1.10.2" to "1.10".
        Emulator().IgnoreRegister(16);
        MessageCapture capture;
        QVERIFY(Device()->Init());
        QCOMPARE(Value(Item::sBootloaderVersion), QStringLiteral("1.10"));
        QVERIFY(!Device()->GetValue(DeviceItem::sIsUpdateable).toBool());
        // Exactly one warning naming serial 12345, and the gateway still ends in application mode.
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayDevice::s_sFailedToReadTerminalAttributes, "12345"}),
                 1);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
    }

    void ProbeTakesALateAnswer()
    {
        Start();
        // Only the second configuration query gets an answer.
        Emulator().AnswerOnlyQuery(2);
        // Opens the connector only, so the mode switcher must find the application mode itself,
        // from the answer to its second query.
        QVERIFY(Device()->GetConnector()->Init());
        QVERIFY(Device()->GetModeSwitcher().IsApplicationMode());
        QCOMPARE(Emulator().ConfigQueries(), 2);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Application);
    }

    void NoiseBeforeTheFirstReplyIsSkipped()
    {
        Start();
        // These bytes reach the host ahead of the next reply and must not be taken for one.
        Emulator().SendGarbageBeforeNextReply(Hex("55 AA 13 37 41 2E 46 46 0A 24 52 45"));
        QVERIFY(Device()->Init());
        // The first probe took the reply behind the noise; the second query ends the register read.
        QCOMPARE(Emulator().ConfigQueries(), 2);
        QCOMPARE(Value(DeviceItem::sFirmwareVersion), QStringLiteral("1.10.4.0"));
    }

    void GatewayInItsBootloaderIsNamedByItsUsbSerial()
    {
        Start();
        Emulator().SetMode(UsbGatewayEmulator::Mode_e::Bootloader);
        QVERIFY(Device()->Init());
        // Three configuration queries and three terminal probes at 115200 baud go unheard.
        QCOMPARE(Emulator().DroppedBytes(), quint64(3 * 10 + 3 * 7));
        QCOMPARE(Emulator().HostPackets(Kind_e::Dummy).size(), 1);
        // The single dummy packet goes at 38400 baud, not the 115200 of the other probes.
        QCOMPARE(Emulator().HostPackets(Kind_e::Dummy).at(0).dwBaudRate, 38400u);
        const QString sUsbSerial = Emulator().Identity().sUsbSerial;
        // With no serial number read, the USB serial becomes both the id and the serial number.
        QCOMPARE(Device()->GetId(), sUsbSerial);
        QCOMPARE(Value(Item::sSerialNumber), sUsbSerial);
        QCOMPARE(Value(Item::sConnectorProtocol), QStringLiteral("usb"));
        QVERIFY(Device()->GetValue(DeviceItem::sIsUpdateable).toBool());
        QCOMPARE(Device()->GetOperationMode(), Mode_e::Bootloader);
    }

    void SilentGatewayIsNotTaken()
    {
        Start();
        Emulator().SetSilent(true);
        MessageCapture capture;
        // With nothing answering, Init fails, one warning names the connector, and no mode is set.
        QVERIFY(!Device()->Init());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {GatewayModeSwitcher::s_sFailedToConfirmVrnGateway, Emulator().ConnectorId()}),
                 1);
        QCOMPARE(Device()->GetOperationMode(), Mode_e::None);
        const QByteArray raw = Emulator().RawFromHost();
        // Three rounds of each probe: the configuration query, the terminal register read, and the
        // bytes FramesForTheRadioWaitForApplicationMode expects once the gateway is in its
        // bootloader.
        QCOMPARE(CountConfigQueries(raw), 3);
        QCOMPARE(raw.count("$RR 13\r"), 3);
        QCOMPARE(raw.count(Hex("02 53 30 30 33 30 30 30 30 46 43 0A")), 3);
    }

    void BytesBeforeTheFirstProbeAreParsedLater()
    {
        Start();
        QSignalSpy relayed(Device().data(), &VRN::Device::DevicePayloadAvailable);
        // Only the connector is opened, so the device knows no mode yet.
        QVERIFY(Device()->GetConnector()->Init());
        Emulator().SendRaw(s_relayedPacket);
        // The packet is buffered whole but not parsed while no mode is known.
        QTRY_COMPARE(Device()->GetIncomingBufferSize(), s_relayedPacket.size());
        QCOMPARE(relayed.count(), 0);
        QVERIFY(Device()->Init());
        // Init parses the buffered packet into exactly one payload.
        QCOMPARE(relayed.count(), 1);
    }

    void ReceiveBufferIsCappedInNoKnownMode()
    {
        Start();
        MessageCapture capture;
        QVERIFY(Device()->GetConnector()->Init());
        // One MiB of bytes that form no packet.
        Emulator().SendRaw(QByteArray(1024 * 1024, 'G'));
        // The buffer stops at s_nMaxIncomingBufferSize, and the warning is logged once however
        // many bytes overflow.
        QTRY_COMPARE(Device()->GetIncomingBufferSize(), GatewayDevice::s_nMaxIncomingBufferSize);
        QCOMPARE(
            capture.Logged(MessageCapture::Warning, {GatewayDevice::s_sIncomingBufferFull, Emulator().ConnectorId()}),
            1);
        QVERIFY(Device()->Init());
        // Init empties the buffer once a mode is known.
        QCOMPARE(Device()->GetIncomingBufferSize(), 0);
    }

    void ConfigurationChangeSendsTheWholeConfiguration()
    {
        Start();
        QVERIFY(Device()->Init());
        const qsizetype nBefore = Emulator().HostPackets(Kind_e::Application).size();
        Device()->SetConfig({{Item::sRfPower, 4}});
        QTRY_COMPARE(Device()->GetValue(Item::sRfPower), QVariant(4u));
        // Once the change is applied no requested value is left pending.
        QVERIFY(Device()->GetAttributes()->GetSubItemValue(Item::sRfPower, "requestedValue").isNull());
        const QList<UsbGatewayEmulator::HostPacket_t> sent = ApplicationPacketsFrom(nBefore);
        // A single command 32 packet carries the whole 43-byte configuration: the name "ABC"
        // first, the last 11 bytes as given.
        QCOMPARE(Commands(sent), QList<quint16>{32});
        const QByteArray payload = sent.at(0).payload;
        QCOMPARE(payload.size(), 43);
        QVERIFY(payload.startsWith("ABC"));
        QCOMPARE(payload.right(11), Hex("05 04 03 01 F4 01 01 2C 00 3C 01"));
    }

    void CommandsAreNotSentOverUsb()
    {
        Start();
        QVERIFY(Device()->Init());
        const QByteArray before = Emulator().RawFromHost();
        MessageCapture capture;
        Device()->SendCommand({{Item::sCmdReboot, true}});
        // Reboot is only logged at debug level with the serial; nothing is sent for it.
        QCOMPARE(capture.Logged(MessageCapture::Debug, {UsbGatewayDevice::s_sUnknownCommand, "12345"}), 1);
        // A sentinel read shows that nothing went out before it.
        Device()->StopCurrentBroadcast();
        // The stop-broadcast packet is 12 bytes and the stream grows by exactly that, so the
        // reboot request added no bytes.
        QTRY_COMPARE(Emulator().RawFromHost().size(), before.size() + 12);
        QCOMPARE(Commands(Emulator().HostPackets(Kind_e::Application)).last(), quint16(53));
    }

    void RelayedFramesReachTheTransmitters()
    {
        Start();
        QVERIFY(Device()->Init());
        QSignalSpy relayed(Device().data(), &VRN::Device::DevicePayloadAvailable);
        MessageCapture capture;
        QByteArray wrongType = s_relayedPacket;
        // Frame type 2 becomes 5, which is logged as invalid; the two closing bytes are replaced
        // with FF FF too.
        wrongType[10] = 5;
        wrongType.replace(wrongType.size() - 2, 2, Hex("FF FF"));
        Emulator().SendRaw(wrongType);
        // A relayed packet too short to hold a transmitter frame, logged with the value 9.
        Emulator().SendRaw(Hex("02 00 13 02 00 0C 00 4C 01 C4 02 00 0E 02 00 09 00 FF FF"));
        Emulator().SendRaw(s_relayedPacket);
        // Of the three packets only the valid one becomes a payload.
        QTRY_COMPARE(relayed.count(), 1);

        const auto pPayload = relayed.at(0).at(0).value<VRN::DevicePayload::Ptr_t>();
        QCOMPARE(pPayload->type, int32_t(ZarnPayload::RelayedTransmitterFrame));
        QCOMPARE(pPayload->sourceDeviceId, QStringLiteral("12345"));
        // The target comes from the frame, the source is the gateway's serial, and the RF channel
        // is the gateway's own channel 5.
        QCOMPARE(pPayload->targetId, QStringLiteral("42"));
        QCOMPARE(pPayload->targetDeviceIds, QStringList{"42"});
        QCOMPARE(pPayload->data, s_relayedPayload);
        QCOMPARE(pPayload->settings.value(ZarnPayload::Settings::sRfChannel), QVariant(5u));
        QCOMPARE(capture.Logged(MessageCapture::Debug, {GatewayDevice::s_sInvalidTransmitterFrameType, "5", "12345"}),
                 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {GatewayDevice::s_sTransmitterPayloadTooShort, "9", "12345"}),
                 1);
    }

    void FramesForTheRadioBecomeLoadMessages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QList<quint16>>("commands");
        QTest::addColumn<QByteArray>("loadHead");
        // A broadcast sends command 53 before the load 52; the second byte of the load head is the
        // lifetime, 0x0A = 10 by default.
        QTest::newRow("broadcast, default lifetime")
            << int(ZarnPayload::GroupBroadcastFrame) << QVariantMap() << QList<quint16>{53, 52} << Hex("01 0A");
        // 300 is 0x12C; only its low byte 0x2C reaches the head.
        QTest::newRow("broadcast, lifetime cut to 8 bits")
            << int(ZarnPayload::GroupBroadcastFrame) << QVariantMap{{ZarnPayload::Settings::sBroadcastExpireTime, 300}}
            << QList<quint16>{53, 52} << Hex("01 2C");
        // A frame for one transmitter gets lifetime 0x1E = 30 and no stop packet first.
        QTest::newRow("one transmitter") << int(ZarnPayload::TransmitterFrame) << QVariantMap() << QList<quint16>{52}
                                         << Hex("01 1E");
        // A stop sends only 53 and nothing is loaded, so loadHead stays empty and unchecked.
        QTest::newRow("stop the broadcast")
            << int(ZarnPayload::StopBroadcast) << QVariantMap() << QList<quint16>{53} << QByteArray();
    }

    void FramesForTheRadioBecomeLoadMessages()
    {
        QFETCH(int, type);
        QFETCH(QVariantMap, settings);
        QFETCH(QList<quint16>, commands);
        QFETCH(QByteArray, loadHead);
        Start();
        QVERIFY(Device()->Init());
        const qsizetype nBefore = Emulator().HostPackets(Kind_e::Application).size();
        const auto pPayload = QSharedPointer<ZarnPayload>::create();
        pPayload->type = type;
        pPayload->data = s_radioFrame;
        pPayload->settings = settings;
        Device()->RequestSendDevicePayload(pPayload);
        QTRY_COMPARE(Commands(ApplicationPacketsFrom(nBefore)), commands);
        const QList<UsbGatewayEmulator::HostPacket_t> sent = ApplicationPacketsFrom(nBefore);
        if (commands.first() == 53)
        {
            // The stop packet carries FF FF.
            QCOMPARE(sent.first().payload, Hex("FF FF"));
        }
        if (commands.last() == 52)
        {
            // The load payload is the two-byte head followed by the frame unchanged.
            QCOMPARE(sent.last().payload, loadHead + s_radioFrame);
        }
    }

    void FramesForTheRadioWaitForApplicationMode()
    {
        Start();
        QVERIFY(Device()->Init());
        const auto pPayload = QSharedPointer<ZarnPayload>::create();
        pPayload->type = ZarnPayload::TransmitterFrame;
        pPayload->data = s_radioFrame;

        // In terminal mode a frame for the radio must be held back.
        QVERIFY(Device()->GetModeSwitcher().SetTerminalMode());
        qsizetype nBefore = Emulator().RawFromHost().size();
        Device()->RequestSendDevicePayload(pPayload);
        QVERIFY(Device()->RequestRegisterRead(GatewayDevice::Register_e::SerialNumber, Item::sSerialNumber, {}));
        // Only the register read reaches the emulator, so the frame did not go out as text or as a
        // packet.
        QTRY_COMPARE(Emulator().RawFromHost().mid(nBefore), QByteArray("$RR 2\r"));

        QVERIFY(Device()->GetModeSwitcher().SetApplicationMode());
        // The host believes it is in application mode while the emulator now answers as its
        // bootloader, and the mode switcher sees the bootloader.
        Emulator().SetMode(UsbGatewayEmulator::Mode_e::Bootloader);
        QVERIFY(Device()->GetModeSwitcher().IsBootloaderMode());
        nBefore = Emulator().RawFromHost().size();
        Device()->RequestSendDevicePayload(pPayload);
        // Asking to send the frame does not change the mode.
        QVERIFY(Device()->GetModeSwitcher().IsBootloaderMode());
        // Only the bootloader bytes go out and no load packet follows.
        QTRY_COMPARE(Emulator().RawFromHost().mid(nBefore), Hex("02 53 30 30 33 30 30 30 30 46 43 0A"));
    }
};

QTEST_GUILESS_MAIN(UsbGatewayDeviceTest)
#include "tst_usb_gateway_device.moc"
