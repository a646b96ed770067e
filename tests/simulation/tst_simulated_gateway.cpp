/*
 * Drives simulated gateways end to end. Each test builds a SimulatedGatewayController, adds
 * gateways through ControllerRequests, and talks to them over TCP with GatewayTcpClient and over
 * UDP with GatewayUdpProber, while MessageCapture records log lines to check. The helpers fix the
 * call order most tests need: add a gateway, then Connect a client, which waits for an answer to a
 * config query and clears it, so later checks see only their own traffic. AnswersUpTo sends a
 * metrics query as a marker and waits for its answer, which shows that everything written before
 * it has been handled. ThreadCount counts gateway threads, so tests can check that adding,
 * removing and destroying gateways start and end them.
 */
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedGatewayDevice.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/ControllerRequests.h"
#include "tests/support/net/GatewayTcpClient.h"
#include "tests/support/net/GatewayUdpProber.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>

using VRN::DevicePayload;
using VRN::SimulatedDeviceController;
using VRN::Test::ControllerRequests;
using VRN::Test::GatewayTcpClient;
using VRN::Test::GatewayUdpProber;
using VRN::Test::MessageCapture;
using VRN::Zarn::GatewayPacketBuilder;
using VRN::Zarn::SimulatedGatewayController;
using VRN::Zarn::SimulatedGatewayDevice;
using AppCommand_e = GatewayTcpClient::Command_e;
namespace Records = VRN::Zarn::GatewayDevicePayload::Packet::Payload;

namespace
{

// Address the gateways serve on. UDP replies must come from it, and every TCP Connect targets it.
const QHostAddress s_gatewayAddress(QStringLiteral("192.168.0.2"));
// Local address the UDP prober is created on.
const QHostAddress s_hostAddress(QStringLiteral("192.168.0.1"));
// Default TCP port. Tests that add a second gateway give it 3023 so both can listen at once.
constexpr quint16 s_wDefaultPort = 3022;
// Upper bound in milliseconds for the explicit waits in the helpers and tests.
constexpr int s_nWait = 5000;

// A secured identify-me frame to transmitter 0x3039, link 7, as the host builds it (source 0).
const QByteArray s_frame = QByteArray::fromHex("03 00 0E 02 00 01 00 00 30 39 2C 01 FF FF");

QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// Builds gateway settings from the extra entries plus the id. The id key is inserted last, so an
// id already present in extra is overwritten.
QVariantMap Gateway(const QString& sId, const QVariantMap& extra = {})
{
    QVariantMap settings = extra;
    settings.insert(SimulatedGatewayDevice::Attributes::Settings::sDeviceId, sId);
    return settings;
}

// The whole response a successful Add must return for that id, compared as one value with
// QCOMPARE.
SimulatedDeviceController::Response_t Added(const QString& sId)
{
    return {SimulatedDeviceController::Success, {"Device added successfully - zarnSimulatedGateway - " + sId}};
}

// Connected, and known to the gateway: it has answered the client.
bool Connect(GatewayTcpClient& client, quint16 wPort = s_wDefaultPort)
{
    // Returns false if the TCP connection is not made within s_nWait.
    client.ConnectTo(s_gatewayAddress, wPort);
    if (!QTest::qWaitFor([&] { return client.IsConnected(); }, s_nWait))
    {
        return false;
    }
    // The answer to this config query shows the gateway has taken the client. Clear then drops it,
    // so the first packet a test sees is its own.
    client.Write(GatewayPacketBuilder::BuildConfigQueryPacket(0xFFFE));
    const bool bAnswered = QTest::qWaitFor([&] { return !client.Packets().isEmpty(); }, s_nWait);
    client.Clear();
    return bAnswered;
}

// The one answer to a query of the given sequence number, after everything written before it.
QList<GatewayTcpClient::Packet_t> AnswersUpTo(GatewayTcpClient& client, quint16 wSequence)
{
    // The gateway answers in the order it reads. Once the metrics answer with wSequence is last,
    // every packet written earlier has been handled. The returned list also holds their answers,
    // or is empty on timeout.
    client.Write(GatewayPacketBuilder::BuildMetricsQueryPacket(wSequence));
    const bool bAnswered = QTest::qWaitFor(
        [&] {
            const auto packets = client.Packets();
            return !packets.isEmpty() && packets.last().wSequence == wSequence;
        },
        s_nWait);
    return bAnswered ? client.Packets() : QList<GatewayTcpClient::Packet_t>();
}

// One gateway and a client it already answers.
struct ServedGateway_t
{
    // Members are built in declaration order, so the controller exists before requests and the spy
    // refer to it.
    SimulatedGatewayController controller;
    ControllerRequests requests{controller};
    // Records each payload the controller relays, so tests can check what a client's writes
    // forwarded, or that nothing was forwarded.
    QSignalSpy relayed{&controller, &SimulatedDeviceController::DevicePayloadAvailable};
    GatewayTcpClient client;

    bool Start(const QString& sId)
    {
        // The && skips Connect when the Add response differs, and Start then returns false.
        return requests.Add(Gateway(sId)) == Added(sId) && Connect(client);
    }
};

// A TransmitterFrame payload from source 12345 carrying s_frame. targets names the gateway ids
// whose clients should receive it, as RelayedFramesAreNumberedAcrossGateways shows.
DevicePayload::Ptr_t TransmitterFrame(const QStringList& targets)
{
    auto pPayload = QSharedPointer<VRN::Zarn::DevicePayload>::create();
    pPayload->type = VRN::Zarn::DevicePayload::TransmitterFrame;
    pPayload->sourceDeviceId = QStringLiteral("12345");
    pPayload->targetDeviceIds = targets;
    pPayload->data = s_frame;
    return pPayload;
}

// The running threads of simulated gateways, known by the name each gateway gives its thread
// (the system keeps the first 15 bytes of a thread's name). Other threads of the process, such
// as idle pool threads, come and go on their own and are not counted.
int ThreadCount()
{
    // The prefix is cut to 15 bytes the same way, so a longer family name still matches the
    // shortened thread name.
    const QByteArray prefix =
        SimulatedGatewayDevice::Attributes::Item::Family::sZarnSimulatedGateway.toLatin1().left(15);
    // Each entry under /proc/self/task is one thread of this process, so the count needs a system
    // with /proc.
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int nCount = 0;
    for (const QString& sTask : tasks)
    {
        // The comm file holds the thread name followed by a newline, so a prefix match is used
        // rather than equality.
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(sTask));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith(prefix))
        {
            ++nCount;
        }
    }
    return nCount;
}

// True if any captured message has a type at or above QtWarningMsg in QtMsgType's order. Tests use
// it to demand a quiet shutdown.
bool HasQtWarnings(const MessageCapture& capture)
{
    const auto messages = capture.Messages();
    return std::any_of(messages.cbegin(), messages.cend(),
                       [](const MessageCapture::Message_t& message) { return message.type >= QtWarningMsg; });
}

QByteArray ExpectedConfigReply(quint16 wSequence)
{
    // Name "YR-SIM", channel 14, power 255, retries 0 and 0, disconnect on idle 1, idle 30 s,
    // expiry 45 s, backlight on.
    const QByteArray record = QByteArray("YR-SIM") + QByteArray(26, '\0') + Hex("0E FF 00 00 00 01 00 1E 00 2D 01");
    // The record is 6 + 26 + 11 = 43 bytes, with the name padded with zeros to 32. Wrapped as a
    // ConfigReply with the query's sequence, it is the exact packet a fresh gateway sends.
    return GatewayPacketBuilder::BuildApplicationModePacket(
        AppCommand_e::ConfigReply, reinterpret_cast<const quint8*>(record.constData()),
        static_cast<quint16>(record.size()), wSequence);
}

} // namespace

// Each slot builds its own controller, which goes out of scope when the slot returns. That ends
// its gateways before the next slot reuses the same ports, and init waits for their threads to go.
class SimulatedGatewayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    // A gateway's thread has finished once its controller is gone, but the system may list it a
    // moment longer: every test starts when no gateway thread of an earlier one is listed.
    void init() { QTRY_COMPARE(ThreadCount(), 0); }

    // A new controller numbers the relayed frames from 1 across all its gateways.
    void RelayedFramesAreNumberedAcrossGateways()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Gateway("1")), Added("1"));
        // The second gateway gets port 3023 so its TCP server does not clash with gateway 1 on the
        // default port.
        QCOMPARE(requests.Add(Gateway("2", {{"port", 3023}, {"macAddress", "aa:bb:cc:dd:ee:02"}})), Added("2"));

        // Without a client nothing is sent, but the number is used.
        controller.RequestSendDevicePayload(TransmitterFrame({"1"}));
        GatewayTcpClient first;
        QVERIFY(Connect(first));
        controller.RequestSendDevicePayload(TransmitterFrame({"1"}));
        // Targets {"1"} reach only the client of gateway 1. The second client is not connected
        // yet.
        QTRY_COMPARE(first.Packets().size(), 1);
        GatewayTcpClient second;
        QVERIFY(Connect(second, 3023));
        controller.RequestSendDevicePayload(TransmitterFrame({"2"}));
        QTRY_COMPARE(second.Packets().size(), 1);
        controller.RequestSendDevicePayload(TransmitterFrame({"1"}));
        QTRY_COMPARE(first.Packets().size(), 2);

        // The three relayed packets in the order they were requested.
        const QList<GatewayTcpClient::Packet_t> packets{first.Packets().at(0), second.Packets().at(0),
                                                        first.Packets().at(1)};
        for (int i = 0; i < packets.size(); ++i)
        {
            const GatewayTcpClient::Packet_t& packet = packets.at(i);
            QCOMPARE(packet.command, AppCommand_e::TransmitterReplyMessage);
            // Number 1 went to the unsent frame. The numbering is shared across gateways, so
            // gateway 2's packet takes 3, between gateway 1's 2 and 4.
            QCOMPARE(packet.wSequence, quint16(i + 2));
            // Payload layout: byte 0 is 0x01, byte 1 a signed RSSI from -30 to -9, then the frame,
            // then two zero bytes. That makes it 4 bytes longer than the frame.
            QCOMPARE(packet.payload.size(), s_frame.size() + 4);
            QCOMPARE(packet.payload.at(0), '\x01');
            const auto nRssi = static_cast<qint8>(packet.payload.at(1));
            QVERIFY2(nRssi >= -30 && nRssi <= -9, qPrintable(QString::number(nRssi)));
            QCOMPARE(packet.payload.mid(2, s_frame.size()), s_frame);
            QCOMPARE(packet.payload.right(2), Hex("00 00"));
        }
    }

    // A RelayedTransmitterFrame handed to the controller is not sent to the client. The metrics
    // marker must be the only packet, and the refusal is logged once at debug level.
    void OtherPayloadTypesAreNotRelayed()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("1"));
        GatewayTcpClient& client = gateway.client;
        MessageCapture capture;
        const auto pPayload = TransmitterFrame({});
        pPayload->type = VRN::Zarn::DevicePayload::RelayedTransmitterFrame;
        gateway.controller.RequestSendDevicePayload(pPayload);
        const auto packets = AnswersUpTo(client, 5);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets.at(0).command, AppCommand_e::MetricsReply);
        const QString sIgnored = MessageCapture::Line(MessageCapture::Debug,
                                                      {"Cannot handle ZARN Simulated Gateway payload type", "1", "1"});
        QCOMPARE(capture.Count(sIgnored), 1);
    }

    void AConfigQueryIsAnsweredOncePerInterfaceFromTheServerAddress()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Gateway("12345")), Added("12345"));
        GatewayUdpProber prober(s_hostAddress);
        QVERIFY(prober.IsListening());
        QVERIFY(prober.Send(Hex("56 52 56 52 00 0D 00 01 00 43 51 E0 CB")));
        // Two answers are expected, one per interface the gateway serves, as the test's name
        // states.
        QTRY_COMPARE(prober.ConfigReplies(1).size(), 2);
        // A later probe's answers show that no third answer to the first is on its way.
        QVERIFY(prober.SendConfigQuery(2));
        QTRY_COMPARE(prober.ConfigReplies(2).size(), 2);
        QCOMPARE(prober.ConfigReplies(1).size(), 2);

        const QByteArray expected =
            Hex("56 52 56 52 00 60 00 01 00 43 52 AA BB CC DD EE FF C0 A8 00 02 FF FF FF 00 C0 A8 00 01") +
            Hex("00 00 00 00 00") +
            QByteArray("YR-SIM") + QByteArray(26, '\0') + Hex("00 63") + QByteArray("ZARN SimGateway") +
            QByteArray(1, '\0') + Hex("00 00 30 39 63 00 00 63 00 00 E2 5B");
        // Guards the expected bytes themselves: a reply is 96 bytes long.
        QCOMPARE(expected.size(), 96);
        // Every reply is byte-identical and comes from the gateway address and default port,
        // whichever interface it left by.
        for (const GatewayUdpProber::Datagram_t& reply : prober.ConfigReplies(1))
        {
            QCOMPARE(reply.bytes, expected);
            QCOMPARE(reply.sender, s_gatewayAddress);
            QCOMPARE(reply.wSenderPort, s_wDefaultPort);
        }
    }

    // Each row pairs a raw query with the complete packet the gateway must write back, CRC
    // included.
    void QueriesOnTheLinkAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("answer");
        // The config answer is the default record from ExpectedConfigReply with sequence 1.
        QTest::newRow("config") << Hex("02 00 0A 02 00 01 00 1E 89 E8") << ExpectedConfigReply(1);
        QTest::newRow("metrics") << Hex("02 00 0A 02 00 02 00 38 94 1C")
                                 << Hex("02 00 14 02 00 02 00 39 63 63 63 00 30 39 00 00 00 00 F0 6E");
    }

    void QueriesOnTheLinkAreAnswered()
    {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, answer);
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("12345"));
        GatewayTcpClient& client = gateway.client;
        QVERIFY(client.Write(query));
        // Exactly one packet, because one query gives one answer.
        QTRY_COMPARE(client.Packets().size(), 1);
        QCOMPARE(client.Packets().at(0).bytes, answer);
        // Nothing left unparsed means the answer was a whole packet with no trailing bytes.
        QVERIFY(client.Unparsed().isEmpty());
    }

    // An id with no decimal value gives zero in the serial field of the metrics record.
    void TheMetricsSerialNumberOfANonNumericIdIsZero()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("gw-a"));
        GatewayTcpClient& client = gateway.client;
        // If anything else were answered before the marker, the list would be longer than one.
        const auto packets = AnswersUpTo(client, 3);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(Records::Metrics_t(packets.at(0).payload).wSerialNumber, quint16(0));
    }

    void AConfigSetIsAnsweredWithTheNewValues()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("1"));
        GatewayTcpClient& client = gateway.client;
        const Records::Config_t config(QStringLiteral("Stage left"), 5, 10, 3, 500, 0, 60, 90, 0);
        // The reply repeats the request's sequence 7 and the stored record, which Config_t parses
        // back for comparison.
        QVERIFY(client.Write(GatewayPacketBuilder::BuildConfigSetPacket(&config, 7)));
        QTRY_COMPARE(client.Packets().size(), 1);
        QCOMPARE(client.Packets().at(0).command, AppCommand_e::ConfigReply);
        QCOMPARE(client.Packets().at(0).wSequence, quint16(7));
        QVERIFY(Records::Config_t(client.Packets().at(0).payload) == config);
        client.Clear();
        // A later query returns the same values. This shows the set changed the stored config and
        // was not just echoed.
        QVERIFY(client.Write(GatewayPacketBuilder::BuildConfigQueryPacket(8)));
        QTRY_COMPARE(client.Packets().size(), 1);
        QVERIFY(Records::Config_t(client.Packets().at(0).payload) == config);
    }

    void EveryClientGetsEveryAnswer()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        // maxConnections 2 lets two clients stay connected to one gateway.
        requests.Add(Gateway("1", {{"maxConnections", 2}}));
        GatewayTcpClient first;
        GatewayTcpClient second;
        QVERIFY(Connect(first));
        QVERIFY(Connect(second));
        // first also received the answer to second's handshake query, which Connect cleared only
        // on second. Clearing first lets its list start empty.
        QTRY_COMPARE(first.Packets().size(), 1);
        first.Clear();
        // Only first asks, yet second receives the same bytes with sequence 9: answers go to every
        // connected client.
        QVERIFY(first.Write(GatewayPacketBuilder::BuildMetricsQueryPacket(9)));
        QTRY_COMPARE(second.Packets().size(), 1);
        QTRY_COMPARE(first.Packets().size(), 1);
        QCOMPARE(second.Packets().at(0).wSequence, quint16(9));
        QCOMPARE(first.Packets().at(0).bytes, second.Packets().at(0).bytes);
    }

    void RequestsWithoutAnAnswer()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("1"));
        GatewayTcpClient& client = gateway.client;
        GatewayUdpProber prober(s_hostAddress);
        MessageCapture capture;

        const Records::MessageKill_t kill(0xFFFF);
        // The kill and bootloader packets go in one write and terminal mode in another. None of
        // the three is answered, and each is logged as an unknown command.
        client.Write(GatewayPacketBuilder::BuildTransmitterMessageKillPacket(&kill, 1) +
                     GatewayPacketBuilder::BuildSetBootloaderModePacket(2));
        client.Write(GatewayPacketBuilder::BuildSetTerminalModePacket(3));
        // Only the marker's answer, sequence 4, arrives.
        const auto packets = AnswersUpTo(client, 4);
        QCOMPARE(packets.size(), 1);
        QCOMPARE(packets.at(0).wSequence, quint16(4));
        // Each of the three commands appears exactly once in the debug log.
        for (const char* szCommand : {"53", "77", "78"})
        {
            QCOMPARE(capture.Logged(
                         MessageCapture::Debug,
                         {"Failed to parse ZARN Simulated Gateway Application packet - unknown command", szCommand}),
                     1);
        }

        // The reboot request over UDP is logged as an unknown command and gets no reply. The two
        // datagrams received are both answers to config query 21.
        QVERIFY(prober.SendReboot(20));
        QVERIFY(prober.SendConfigQuery(21));
        QTRY_COMPARE(prober.ConfigReplies(21).size(), 2);
        QCOMPARE(prober.Datagrams().size(), 2);
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"Failed to parse ZARN Simulated Gateway Broadcast packet - unknown command", "21059"}),
                 1);
    }

    // The link is a byte stream: packets arrive back to back, split or behind noise.
    void EveryCompletePacketOfTheStreamIsAnswered_data()
    {
        // Sequences 11, 12 and 13 tell the answers apart in the answered column.
        const QByteArray query = GatewayPacketBuilder::BuildConfigQueryPacket(11);
        const QByteArray metrics = GatewayPacketBuilder::BuildMetricsQueryPacket(12);
        QByteArray badCrc = GatewayPacketBuilder::BuildMetricsQueryPacket(13);
        // Flipping the lowest bit of the last byte breaks the CRC. The whole packet must be
        // discarded while the metrics query after it is still found.
        badCrc[badCrc.size() - 1] = static_cast<char>(badCrc.at(badCrc.size() - 1) ^ 0x01);
        // A false start whose length field would swallow the packet behind it.
        const QByteArray falseStart = Hex("02 FF FF 02 00 09 00 38");
        // writes are the chunks sent in order. answered lists the sequences expected back before
        // the marker. bNoise says whether a parse warning must be logged.
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<QList<quint16>>("answered");
        QTest::addColumn<bool>("bNoise");
        QTest::newRow("two in one write") << QList<QByteArray>{query + metrics} << QList<quint16>{11, 12} << false;
        // The cut after 5 bytes leaves the start of the metrics packet waiting in the buffer until
        // the next write completes it.
        QTest::newRow("split over two writes")
            << QList<QByteArray>{query + metrics.left(5), metrics.mid(5)} << QList<quint16>{11, 12} << false;
        QTest::newRow("noise before a packet") << QList<QByteArray>{Hex("00 FF 02 41") + query} << QList<quint16>{11}
                                               << true;
        // Only 12 is answered; the packet with the bad CRC gets nothing.
        QTest::newRow("a bad CRC") << QList<QByteArray>{badCrc + metrics} << QList<quint16>{12} << true;
        QTest::newRow("false start") << QList<QByteArray>{falseStart + query} << QList<quint16>{11} << true;
        // A 70000-byte run of noise must be skipped without losing the packet behind it.
        QTest::newRow("much noise") << QList<QByteArray>{QByteArray(70000, '\x55') + metrics} << QList<quint16>{12}
                                    << true;
    }

    void EveryCompletePacketOfTheStreamIsAnswered()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QList<quint16>, answered);
        QFETCH(bool, bNoise);
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("1"));
        GatewayTcpClient& client = gateway.client;
        MessageCapture capture;
        for (const QByteArray& bytes : writes)
        {
            QVERIFY(client.Write(bytes));
            // Each later write goes out only after the gateway answered what came before it.
            QVERIFY(QTest::qWaitFor([&] { return !client.Packets().isEmpty(); }, s_nWait));
        }
        // Marker 99 is written last, so sequences must equal the expected list followed by 99. No
        // answer may be lost, repeated or reordered.
        const auto packets = AnswersUpTo(client, 99);
        QList<quint16> sequences;
        for (const auto& packet : packets)
        {
            sequences << packet.wSequence;
        }
        QCOMPARE(sequences, answered + QList<quint16>{99});
        // Rows without noise must log no parse warning; noisy rows must log at least one.
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to parse ZARN Simulated Gateway Application mode packet", "1"}) > 0,
                 bNoise);
    }

    void ShortRecordsAreDropped()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("1"));
        GatewayTcpClient& client = gateway.client;
        GatewayUdpProber prober(s_hostAddress);
        MessageCapture capture;

        // 5 + 37 = 42 bytes, one less than the 43-byte record that ExpectedConfigReply builds, so
        // the set is dropped.
        const QByteArray shortConfig = QByteArray("Short") + QByteArray(37, '\0');
        client.Write(GatewayPacketBuilder::BuildApplicationModePacket(
            AppCommand_e::ConfigSet, reinterpret_cast<const quint8*>(shortConfig.constData()), 42, 1));
        // A load message whose frame ends inside its header.
        client.Write(GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(s_frame.left(11), 2, 30));
        // The answer still equals the default config. The short set changed nothing, and the short
        // load message produced no answer.
        client.Write(GatewayPacketBuilder::BuildConfigQueryPacket(3));
        QTRY_COMPARE(client.Packets().size(), 1);
        QCOMPARE(client.Packets().at(0).bytes, ExpectedConfigReply(3));
        // One warning for each of the two short records.
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to parse ZARN Simulated Gateway Application mode packet", "1"}),
                 2);

        // 10 + 44 = 54 bytes of broadcast config set, sent as one datagram.
        const QByteArray shortSet = Hex("AA BB CC DD EE FF C0 A8 00 09") + QByteArray(44, '\0');
        prober.Send(GatewayPacketBuilder::BuildBroadcastPacket(
            GatewayUdpProber::Command_e::ConfigSet, reinterpret_cast<const quint8*>(shortSet.constData()), 54, 4));
        prober.SendConfigQuery(5);
        QTRY_COMPARE(prober.ConfigReplies(5).size(), 2);
        // Two datagrams in all: the short set got no reply.
        QCOMPARE(prober.Datagrams().size(), 2);
        // 0xC0A80002 is s_gatewayAddress as a number, so the short set left the reported address
        // unchanged.
        QCOMPARE(GatewayUdpProber::DecodeConfigReply(prober.ConfigReplies(5).at(0)).dwIpAddress, 0xC0A80002u);
        const QString sShort = MessageCapture::Line(MessageCapture::Warning,
                                                    {"Failed to parse ZARN Simulated Gateway Broadcast packet", "1"});
        QCOMPARE(capture.Count(sShort), 1);
        // The short load message was not relayed either.
        QCOMPARE(gateway.relayed.size(), 0);
    }

    void NetworkSettingsApplyOnlyToTheGatewayTheyName()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        requests.Add(Gateway("1"));
        GatewayUdpProber prober(s_hostAddress);
        MessageCapture capture;
        // A set for another MAC address. It is ignored with a debug line and gets no reply.
        const GatewayUdpProber::ConfigSet_t other(QStringLiteral("aa:bb:cc:dd:ee:01"), 0xC0A80009u, 0xFFFF0000u,
                                                  0xC0A800FEu, 0x08080808u, 1, QStringLiteral("Other"));
        QVERIFY(prober.SendConfigSet(other, 30));
        // The gateway's own MAC in upper case. The match ignores case, and the reply reports the
        // MAC in lower case.
        const GatewayUdpProber::ConfigSet_t own(QStringLiteral("AA:BB:CC:DD:EE:FF"), 0xC0A80009u, 0xFFFF0000u,
                                                0xC0A800FEu, 0x08080808u, 1, QStringLiteral("Stage left"));
        QVERIFY(prober.SendConfigSet(own, 31));
        QTRY_COMPARE(prober.ConfigReplies(31).size(), 2);
        // Only the set for the gateway's own MAC was answered, with two replies.
        QCOMPARE(prober.Datagrams().size(), 2);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"ZARN Simulated Gateway ignores a Broadcast config set for "
                                                        "another MAC address",
                                                        "aa:bb:cc:dd:ee:01", "1"}),
                 1);
        const auto reply = GatewayUdpProber::DecodeConfigReply(prober.ConfigReplies(31).at(0));
        QCOMPARE(reply.sMacAddress, QStringLiteral("aa:bb:cc:dd:ee:ff"));
        QCOMPARE(reply.dwIpAddress, 0xC0A80009u);
        QCOMPARE(reply.dwSubnetMask, 0xFFFF0000u);
        QCOMPARE(reply.dwGatewayIp, 0xC0A800FEu);
        QCOMPARE(reply.dwDnsServer, 0x08080808u);
        QCOMPARE(reply.byDhcp, quint8(1));
        QCOMPARE(reply.sName, QStringLiteral("Stage left"));
        // Only the answers change: the server still listens where it did.
        for (const auto& datagram : prober.ConfigReplies(31))
        {
            QCOMPARE(datagram.sender, s_gatewayAddress);
        }
        // A TCP connection to the old address still succeeds.
        GatewayTcpClient client;
        QVERIFY(Connect(client));
    }

    void LoadMessagesGoToTheTransmittersTheyAddress_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("sTarget");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("one transmitter") << s_frame << "12345" << QStringList({"12345"});
        // Bytes 8 and 9 of the frame name the target: 0x3039 = 12345 in s_frame, 0xFF03 = 65283
        // here, 0x0007 = 7 in the plain frame. The group row expects an empty list of target
        // device ids.
        QByteArray group = s_frame;
        group[8] = '\xFF';
        group[9] = '\x03';
        QTest::newRow("a group") << group << "65283" << QStringList();
        QByteArray plain = Hex("02 00 0E 02 00 05 00 00 00 07 00 01 FF FF");
        QTest::newRow("plain header") << plain << "7" << QStringList({"7"});
    }

    void LoadMessagesGoToTheTransmittersTheyAddress()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, sTarget);
        QFETCH(QStringList, targets);
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("7"));
        GatewayTcpClient& client = gateway.client;
        // The third argument, 30, comes back as the 0x1E second byte of the relayed data.
        const QByteArray packet = GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(frame, 40, 30);
        QVERIFY(client.Write(packet));
        QVERIFY(gateway.relayed.wait(s_nWait));
        const auto pPayload = gateway.relayed.at(0).at(0).value<DevicePayload::Ptr_t>();
        QCOMPARE(pPayload->type, int32_t(VRN::Zarn::DevicePayload::RelayedTransmitterFrame));
        // The source is the id of the gateway that received the packet, 7.
        QCOMPARE(pPayload->sourceDeviceId, QStringLiteral("7"));
        QCOMPARE(pPayload->targetId, sTarget);
        QCOMPARE(pPayload->targetDeviceIds, targets);
        // 0x01, then the 30 from the packet, then the frame as received.
        QCOMPARE(pPayload->data, Hex("01 1E") + frame);
        QVERIFY(pPayload->settings.isEmpty());
    }

    void AFrameOfAnUnknownTypeIsNotRelayed()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("7"));
        GatewayTcpClient& client = gateway.client;
        MessageCapture capture;
        QByteArray frame = s_frame;
        // The gateway logs byte 0 of the frame as its type, 5, when it refuses the frame.
        frame[0] = '\x05';
        client.Write(GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(frame, 1, 30));
        // Waits for the marker, so the load message has been handled before the log is checked.
        AnswersUpTo(client, 2);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Invalid ZARN Simulated Transmitter frame type", "5", "7"}), 1);
        // Lets any queued relay signal arrive before checking that none was emitted.
        QCoreApplication::processEvents();
        QCOMPARE(gateway.relayed.size(), 0);
    }

    void ANamedInterfaceServesAndAnswersAlone()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        // Bound to interface vrn1, the gateway answers each probe once instead of once per
        // interface.
        QCOMPARE(requests.Add(Gateway("1", {{"networkInterface", "vrn1"}})), Added("1"));
        GatewayUdpProber prober(s_hostAddress);
        prober.SendConfigQuery(1);
        prober.SendConfigQuery(2);
        QTRY_COMPARE(prober.ConfigReplies(2).size(), 1);
        QCOMPARE(prober.ConfigReplies(1).size(), 1);
        QCOMPARE(prober.ConfigReplies(1).at(0).sender, s_gatewayAddress);
    }

    void AnUnknownInterfaceLeavesTheAnswersUnsent()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Gateway("1", {{"networkInterface", "nosuch0"}})), Added("1"));
        GatewayUdpProber prober(s_hostAddress);
        MessageCapture capture;
        prober.SendConfigQuery(1);
        const QString sWarning = MessageCapture::Line(
            MessageCapture::Warning, {"Failed to write data to ZARN Simulated Gateway UDP Connector device", "1"});
        // Sending on an unknown interface fails. A warning is logged, and no datagram reaches the
        // prober.
        QTRY_COMPARE(capture.Count(sWarning), 1);
        QVERIFY(prober.Datagrams().isEmpty());
        // It listens on every address instead.
        GatewayTcpClient client;
        QVERIFY(Connect(client));
    }

    void AnIdInUseIsRefusedAndTheFirstGatewayServesOn()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Gateway("1")), Added("1"));
        const SimulatedDeviceController::Response_t inUse{
            SimulatedDeviceController::AddDeviceFailed, {"Device id already in use - zarnSimulatedGateway - 1"}};
        // The duplicate id is refused even with another port, and the controller still lists only
        // the first gateway.
        QCOMPARE(requests.Add(Gateway("1", {{"port", 3030}})), inUse);
        QCOMPARE(controller.GetDeviceIds(), QStringList({"1"}));
        GatewayTcpClient client;
        QVERIFY(Connect(client));
    }

    void SettingsWithoutAnIdAreRefused_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        // A missing deviceId and an empty one both get the generic refusal.
        QTest::newRow("no id") << QVariantMap{{"port", 3022}};
        QTest::newRow("empty id") << QVariantMap{{"deviceId", ""}};
    }

    void SettingsWithoutAnIdAreRefused()
    {
        QFETCH(QVariantMap, settings);
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        const SimulatedDeviceController::Response_t refused{SimulatedDeviceController::AddDeviceFailed,
                                                            {"Failed to add device"}};
        QCOMPARE(requests.Add(settings), refused);
    }

    void ATakenPortFailsWithoutAThread()
    {
        QTcpServer blocker;
        // Holding port 3031 on the gateway address makes the gateway's listen fail.
        QVERIFY(blocker.listen(s_gatewayAddress, 3031));
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        // Counted before the Add, so the check below shows that no gateway thread is left running
        // after the failure.
        const int nThreads = ThreadCount();
        MessageCapture capture;
        const SimulatedDeviceController::Response_t refused{SimulatedDeviceController::AddDeviceFailed,
                                                            {"Failed to add device"}};
        QCOMPARE(requests.Add(Gateway("2", {{"port", 3031}})), refused);
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to initialize simulated device", "zarnSimulatedGateway", "2"}),
                 1);
        QCOMPARE(ThreadCount(), nThreads);
        QVERIFY(!controller.HasDevice("2"));
        // The failed gateway was never registered, so removing its id is an invalid request.
        QCOMPARE(requests.Remove("2"),
                 SimulatedDeviceController::Response_t(SimulatedDeviceController::InvalidRequest,
                                                       {"Device id does not exist"}));
    }

    void AnEmptyIdCannotStart()
    {
        // Built directly with an empty id and no settings, without the controller.
        SimulatedGatewayDevice device(QString(), {});
        MessageCapture capture;
        QVERIFY(!device.Init());
        QCOMPARE(
            capture.Logged(MessageCapture::Warning,
                           {"Failed to initialize ZARN Simulated Gateway - Empty device id", "zarnSimulatedGateway"}),
            1);
        QVERIFY(!device.IsConnected());
    }

    void RemovalClosesTheGatewayInItsThreadWithoutWarnings()
    {
        ServedGateway_t gateway;
        QVERIFY(gateway.Start("1"));
        GatewayTcpClient& client = gateway.client;
        const int nThreads = ThreadCount();
        MessageCapture capture;
        QCOMPARE(gateway.requests.Remove("1"), SimulatedDeviceController::Response_t(SimulatedDeviceController::Success,
                                                                             {"Device removed successfully"}));
        // Removal closes the client connection and ends one gateway thread.
        QTRY_VERIFY(!client.IsConnected());
        QTRY_COMPARE(ThreadCount(), nThreads - 1);
        // The close logs nothing at warning level or above.
        QVERIFY(!HasQtWarnings(capture));
        // The port is free again.
        QCOMPARE(gateway.requests.Add(Gateway("1")), Added("1"));
    }

    void AGatewayCanComeBackAfterPrepareToQuit()
    {
        SimulatedGatewayController controller;
        ControllerRequests requests(controller);
        requests.Add(Gateway("1"));
        MessageCapture capture;
        // PrepareToQuit frees the id and port of the running gateway, so adding id 1 again
        // succeeds and serves a client.
        controller.PrepareToQuit();
        QCOMPARE(requests.Add(Gateway("1")), Added("1"));
        GatewayTcpClient client;
        QVERIFY(Connect(client));
        QVERIFY(!HasQtWarnings(capture));
    }

    void DestroyingTheControllerClosesItsGatewaysFirst_data()
    {
        QTest::addColumn<bool>("bPrepared");
        QTest::newRow("running gateways") << false;
        QTest::newRow("after PrepareToQuit") << true;
    }

    void DestroyingTheControllerClosesItsGatewaysFirst()
    {
        QFETCH(bool, bPrepared);
        auto pController = std::make_unique<SimulatedGatewayController>();
        ControllerRequests requests(*pController);
        requests.Add(Gateway("1", {{"maxConnections", 2}}));
        requests.Add(Gateway("2", {{"port", 3023}}));
        GatewayTcpClient first;
        GatewayTcpClient second;
        QVERIFY(Connect(first));
        QVERIFY(Connect(second, 3023));
        const int nThreads = ThreadCount();
        MessageCapture capture;
        if (bPrepared)
        {
            // PrepareToQuit closes both gateways and their clients, but their threads are still
            // counted until the controller is destroyed.
            pController->PrepareToQuit();
            QTRY_VERIFY(!first.IsConnected() && !second.IsConnected());
            // The closed gateways' threads wait, idle, for the controller to end.
            QCOMPARE(ThreadCount(), nThreads);
        }
        // Destroying the controller ends both gateway threads and drops any connection still open,
        // without warnings.
        pController.reset();
        QTRY_VERIFY(!first.IsConnected() && !second.IsConnected());
        QTRY_COMPARE(ThreadCount(), nThreads - 2);
        QVERIFY(!HasQtWarnings(capture));
    }
};

// Creates a QCoreApplication and runs the slots in declaration order. Including the moc file
// supplies the Q_OBJECT code for a class defined in a .cpp.
QTEST_GUILESS_MAIN(SimulatedGatewayTest)
#include "tst_simulated_gateway.moc"
