/*
 * Tests Crc16SerialPeer, the device end of the serial link, against MiniHost, a host end built
 * only from the protocol's builders and parsers. Bytes flow through two signal-slot connections:
 * the host emits BytesToPeer, the peer answers through BytesToHost, and each side reassembles
 * packets with its own CRC16 parser. An update starts with the host's connect request; the peer
 * then asks for descriptors and image data, checks what it gets against the images it was given,
 * and sends its messages, UpdateComplete and Disconnect. Further tests cover queued split
 * delivery, corrupted data, wrong sizes, unanswered requests, restarts and command-line replies.
 */
#include "devices/serial/CliCommandTables.h"
#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16CliPacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketParser.h"
#include "devices/serial/Crc16PacketParser.h"
#include "tests/support/serial/Crc16SerialPeer.h"

#include <QRandomGenerator>
#include <QtTest>

using VRN::Test::Crc16SerialPeer;
namespace FwUpdate = VRN::FwUpdate;

namespace
{

// Deterministic image contents: byte i is (i * 31 + nSeed) mod 256, so different seeds give
// different images of the same size.
QByteArray Image(int nSize, int nSeed)
{
    QByteArray image(nSize, '\0');
    for (int i = 0; i < nSize; ++i)
    {
        image[i] = char((i * 31 + nSeed) & 0xFF);
    }
    return image;
}

} // namespace

// The host end in its smallest form, built only from the protocol's builders and parsers: it
// answers what the device asks and records what the device reports.
class MiniHost : public QObject
{
    Q_OBJECT

public:
    // Images and versions keyed by image number; a request for a number missing from images goes
    // unanswered.
    QMap<quint16, QByteArray> images;
    QMap<quint16, QString> versions;
    qint64 nCorruptOffset = -1; // one image byte answered wrong at this offset
    qint64 nSizeDelta = 0;      // descriptor sizes off by this much

    // Everything the peer sent, in arrival order: command-line texts, info and error messages, and
    // the command of each firmware packet.
    QStringList cliTexts;
    QStringList infoTexts;
    QStringList errorTexts;
    QList<FwUpdate::Command_e> deviceCommands;

    void Connect(const QString& sVersion)
    {
        // Sends the connect request that starts the peer's update; with direct connections the
        // whole exchange runs before this returns.
        emit BytesToPeer(VRN::Crc16FirmwarePacketBuilder::BuildConnectRequestPacket(sVersion));
    }
    void SendCli(const QString& sText) { emit BytesToPeer(VRN::Crc16CliPacketBuilder::BuildCliPacket(sText)); }

public Q_SLOTS:
    // m_Parser keeps its state across calls, so a packet split over several deliveries is still
    // assembled; packets with other subcommands are ignored.
    void OnPeerBytes(const QByteArray& bytes)
    {
        for (const char byte : bytes)
        {
            VRN::ICrc16SerialProtocol::Command_e command{};
            VRN::ICrc16SerialProtocol::SubCommand_e subCommand{};
            QByteArray payload;
            if (!m_Parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
            {
                continue;
            }
            if (subCommand == VRN::ICrc16SerialProtocol::SubCommand_e::Cli)
            {
                cliTexts.append(VRN::CliPacketParser::DecodePayloadText(payload));
            }
            else if (subCommand == VRN::ICrc16SerialProtocol::SubCommand_e::FwUpdate)
            {
                HandleFw(payload);
            }
        }
    }

Q_SIGNALS:
    void BytesToPeer(const QByteArray& bytes);

private:
    // QVERIFY here returns from HandleFw only, recording the failure for the running test. The tag
    // of each device request is passed back in the answer.
    void HandleFw(const QByteArray& packet)
    {
        FwUpdate::Command_e command{};
        quint8 byTag = 0;
        QByteArray payload;
        QVERIFY(VRN::Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet, command, byTag, payload));
        deviceCommands.append(command);
        quint16 wImage = 0;
        quint32 dwOffset = 0;
        quint8 byCount = 0;
        QString sText;
        switch (command)
        {
        case FwUpdate::Command_e::DescriptorRequest:
            if (VRN::Crc16FirmwarePacketParser::RarseDescriptorRequest(payload, wImage) && images.contains(wImage))
            {
                // The size sent is the real size plus nSizeDelta; QMap::value gives an empty
                // version for an image without one.
                emit BytesToPeer(VRN::Crc16FirmwarePacketBuilder::BuildImageDescriptorResponsePacket(
                    wImage, quint32(images[wImage].size() + nSizeDelta), byTag, versions.value(wImage)));
            }
            break;
        case FwUpdate::Command_e::ImageDataRequest:
            if (VRN::Crc16FirmwarePacketParser::RarseImageDataRequest(payload, wImage, dwOffset, byCount) &&
                images.contains(wImage))
            {
                // Works on a copy, so the stored image stays intact and only this answer carries
                // the flipped bit 0x40.
                QByteArray image = images[wImage];
                if (nCorruptOffset >= 0 && nCorruptOffset < image.size())
                {
                    image[nCorruptOffset] = char(image[nCorruptOffset] ^ 0x40);
                }
                quint32 dwSent = 0;
                emit BytesToPeer(VRN::Crc16FirmwarePacketBuilder::BuildImageDataResponsePacket(
                    wImage, byTag, dwOffset, byCount, image, dwSent));
            }
            break;
        case FwUpdate::Command_e::Disconnect:
            // Disconnect is acknowledged with the same tag.
            emit BytesToPeer(VRN::Crc16FirmwarePacketBuilder::BuildDisconnectionAckPacket(byTag));
            break;
        case FwUpdate::Command_e::InfoMessage:
            VRN::Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
            infoTexts.append(sText);
            break;
        case FwUpdate::Command_e::ErrorMessage:
            VRN::Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
            errorTexts.append(sText);
            break;
        // Other commands, such as UpdateComplete, are only recorded in deviceCommands.
        default:
            break;
        }
    }

    VRN::Crc16PacketParser m_Parser;
};

class Crc16SerialPeerTest : public QObject
{
    Q_OBJECT

private:
    // Direct connections by default make every answer run inside the emit that caused it, so an
    // update finishes within host.Connect and tests can check state right after it.
    static void Link(MiniHost& host, Crc16SerialPeer& peer, Qt::ConnectionType type = Qt::DirectConnection)
    {
        QObject::connect(&host, &MiniHost::BytesToPeer, &peer, &Crc16SerialPeer::OnHostBytes, type);
        QObject::connect(&peer, &Crc16SerialPeer::BytesToHost, &host, &MiniHost::OnPeerBytes, type);
    }

private Q_SLOTS:
    void UpdateFetchesAndVerifiesEveryByte_data()
    {
        // count 0 leaves the peer's default step, 137 is the largest step and 200 gets capped to
        // it; completeFirst sets whether UpdateComplete comes before or after Disconnect.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("completeFirst");
        QTest::newRow("default count") << 0 << false << false << true;
        QTest::newRow("largest count") << 137 << false << false << true;
        QTest::newRow("count above the cap") << 200 << false << false << false;
        QTest::newRow("small chunks backwards") << 7 << true << false << true;
        QTest::newRow("every request twice") << 50 << false << true << false;
    }

    void UpdateFetchesAndVerifiesEveryByte()
    {
        QFETCH(int, count);
        QFETCH(bool, descending);
        QFETCH(bool, repeat);
        QFETCH(bool, completeFirst);
        MiniHost host;
        // Image 2 needs several chunks, image 4 is one byte, and image 6 is exactly three chunks
        // of 137.
        host.images = {{2, Image(1000, 1)}, {4, Image(1, 2)}, {6, Image(137 * 3, 3)}};
        host.versions = {{2, "2.0.0.1"}, {4, "4.1"}, {6, "6.6.6.6"}};
        Crc16SerialPeer peer;
        peer.SetUpdateImages({{2, host.images[2]}, {4, host.images[4]}, {6, host.images[6]}});
        peer.SetRequestedCount(quint8(count));
        peer.SetOffsetOrder(descending ? Crc16SerialPeer::OffsetOrder_e::Descending
                                       : Crc16SerialPeer::OffsetOrder_e::Ascending);
        peer.SetRepeatEachDataRequest(repeat);
        peer.SetCompleteBeforeDisconnect(completeFirst);
        // The peer sends these info and error messages before completing, and the host must record
        // them in order.
        peer.SetMessagesBeforeCompletion({"Writing flash", "Verifying"}, {"Low battery"});
        Link(host, peer);
        QSignalSpy finished(&peer, &Crc16SerialPeer::UpdateFinished);

        host.Connect("1.2.3.4");

        QCOMPARE(peer.GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(peer.GetConnectVersion(), QStringLiteral("1.2.3.4"));
        // Chunk size the peer uses: 64 for count 0, else count capped at 137. With 64 the images
        // need 16, 1 and 7 chunks for 1000, 1 and 411 bytes, 24 in all; with 137 they need 8, 1
        // and 3.
        const int nStep = std::min(count == 0 ? 64 : count, 137);
        int nChunks = 0;
        for (auto it = host.images.cbegin(); it != host.images.cend(); ++it)
        {
            QCOMPARE(peer.GetVerifiedBytes(it.key()), quint32(it.value().size()));
            QCOMPARE(peer.GetDescriptors()[it.key()].dwSize, quint32(it.value().size()));
            nChunks += int((it.value().size() + nStep - 1) / nStep);
        }
        // The host sent "4.1"; the peer keeps it as four parts, padding with zeros.
        QCOMPARE(peer.GetDescriptors()[4].sVersion, QStringLiteral("4.1.0.0"));
        // Repeating each data request doubles the count.
        QCOMPARE(peer.GetDataRequestCount(), repeat ? 2 * nChunks : nChunks);
        QCOMPARE(host.infoTexts, (QStringList{"Writing flash", "Verifying"}));
        QCOMPARE(host.errorTexts, QStringList{"Low battery"});
        // Only the last two firmware commands are checked for their order.
        const QList<FwUpdate::Command_e> ending = host.deviceCommands.mid(host.deviceCommands.size() - 2);
        QCOMPARE(ending, completeFirst ? (QList{FwUpdate::Command_e::UpdateComplete, FwUpdate::Command_e::Disconnect})
                                       : (QList{FwUpdate::Command_e::Disconnect, FwUpdate::Command_e::UpdateComplete}));
    }

    void QueuedAndSplitDeliveryStillCompletes()
    {
        MiniHost host;
        host.images = {{2, Image(700, 9)}};
        Crc16SerialPeer peer;
        peer.SetUpdateImages({{2, host.images[2]}});
        // Each write reaches the other end in random pieces, one event-loop turn later.
        QRandomGenerator random(99);
        // Piece sizes are 1 to 19 bytes, as bounded's upper limit is exclusive; pieces are posted
        // in order and queued calls run in that order, so the stream stays intact though split.
        auto split = [&random](const QByteArray& bytes, auto deliver) {
            for (qsizetype i = 0; i < bytes.size();)
            {
                const qsizetype n = std::min<qsizetype>(random.bounded(1, 20), bytes.size() - i);
                QMetaObject::invokeMethod(
                    qApp, [deliver, piece = bytes.mid(i, n)] { deliver(piece); }, Qt::QueuedConnection);
                i += n;
            }
        };
        // These lambdas take the place of Link, so nothing reaches the other side inside the
        // emitting call.
        connect(&host, &MiniHost::BytesToPeer, &peer,
                [&](const QByteArray& bytes) { split(bytes, [&peer](const QByteArray& b) { peer.OnHostBytes(b); }); });
        connect(&peer, &Crc16SerialPeer::BytesToHost, &host,
                [&](const QByteArray& bytes) { split(bytes, [&host](const QByteArray& b) { host.OnPeerBytes(b); }); });

        host.Connect("3.0");
        // QTRY_COMPARE runs the event loop until the peer reaches Done or the timeout passes.
        QTRY_COMPARE(peer.GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        QCOMPARE(peer.GetVerifiedBytes(2), quint32(700));
        // A two-part version is padded to four parts.
        QCOMPARE(peer.GetConnectVersion(), QStringLiteral("3.0.0.0"));
    }

    void CorruptedImageByteFailsTheUpdate()
    {
        MiniHost host;
        host.images = {{2, Image(500, 5)}};
        // Only the host's answer is corrupted; the peer still holds the original image, so its
        // check fails. With the default step of 64, byte 321 lies in the chunk starting at 320,
        // the offset the expected reason names.
        host.nCorruptOffset = 321;
        Crc16SerialPeer peer;
        peer.SetUpdateImages({{2, host.images[2]}});
        Link(host, peer);
        QSignalSpy finished(&peer, &Crc16SerialPeer::UpdateFinished);

        host.Connect("1.0.0.0");

        QCOMPARE(peer.GetUpdateState(), Crc16SerialPeer::UpdateState_e::Failed);
        QCOMPARE(peer.GetFailureReason(), QStringLiteral("Image 2 corrupted at offset 320"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        // The failure reason also reaches the host as an error message, and the update ends with
        // Disconnect and no UpdateComplete.
        QCOMPARE(host.errorTexts, QStringList{peer.GetFailureReason()});
        QCOMPARE(host.deviceCommands.back(), FwUpdate::Command_e::Disconnect);
        QVERIFY(!host.deviceCommands.contains(FwUpdate::Command_e::UpdateComplete));
    }

    void WrongImageSizeFailsTheUpdate()
    {
        MiniHost host;
        host.images = {{2, Image(64, 5)}};
        // The descriptor claims 65 bytes while the peer holds 64, so the update fails before any
        // data is requested.
        host.nSizeDelta = 1;
        Crc16SerialPeer peer;
        peer.SetUpdateImages({{2, host.images[2]}});
        Link(host, peer);

        host.Connect("1.0.0.0");

        QCOMPARE(peer.GetUpdateState(), Crc16SerialPeer::UpdateState_e::Failed);
        QCOMPARE(peer.GetFailureReason(), QStringLiteral("Image 2 has 65 bytes, expected 64"));
        QCOMPARE(peer.GetDataRequestCount(), 0);
    }

    void AnUnansweredRequestLeavesThePeerWaiting()
    {
        MiniHost host;
        host.images = {{2, Image(64, 5)}};
        Crc16SerialPeer peer;
        // Image 7 is unknown to the host, so its descriptor request is never answered; image 2 is
        // fully fetched first and the peer is left describing.
        peer.SetUpdateImages({{2, host.images[2]}, {7, Image(10, 1)}});
        Link(host, peer);

        host.Connect("1.0.0.0");

        QCOMPARE(peer.GetUpdateState(), Crc16SerialPeer::UpdateState_e::Describing);
        QCOMPARE(peer.GetVerifiedBytes(2), quint32(64));
        QCOMPARE(host.deviceCommands.back(), FwUpdate::Command_e::DescriptorRequest);
    }

    void ANewConnectRequestRestartsTheExchange()
    {
        MiniHost host;
        host.images = {{2, Image(100, 5)}};
        Crc16SerialPeer peer;
        peer.SetUpdateImages({{2, host.images[2]}});
        Link(host, peer);

        host.Connect("1.0.0.0");
        // With direct connections the first update is already Done here; the second request starts
        // over and takes the new version.
        host.Connect("2.0.0.0");

        QCOMPARE(peer.GetUpdateState(), Crc16SerialPeer::UpdateState_e::Done);
        QCOMPARE(peer.GetConnectVersion(), QStringLiteral("2.0.0.0"));
        QCOMPARE(peer.GetVerifiedBytes(2), quint32(100));
    }

    void CommandLineAnswersFromItsTable()
    {
        MiniHost host;
        Crc16SerialPeer peer;
        Link(host, peer);
        peer.SetAccountArgument(QStringLiteral("abc def"));
        peer.SetCliReplies(QStringLiteral("vrn_packageVersion"),
                           {QStringLiteral("1.2.3.4\r\n"), QStringLiteral("CLI>")});
        // The true flag makes vrn_mfgbrdserialnum answer only after su with the account argument;
        // before that the peer replies with permission denied.
        peer.SetCliReplies(QStringLiteral("vrn_mfgbrdserialnum"), {QStringLiteral("4711")}, true);

        host.SendCli(QStringLiteral("vrn_packageVersion"));
        host.SendCli(QStringLiteral("vrn_mfgbrdserialnum"));
        host.SendCli(QStringLiteral("su wrong one"));
        host.SendCli(QStringLiteral("vrn_mfgbrdserialnum"));
        // A correct su yields no reply text, so seven commands give seven texts, two of them from
        // the first command.
        host.SendCli(QStringLiteral("su abc def"));
        host.SendCli(QStringLiteral("vrn_mfgbrdserialnum"));
        // A command without a table entry gets the unknown-command reply.
        host.SendCli(QStringLiteral("reboot"));

        QCOMPARE(host.cliTexts, (QStringList{"1.2.3.4\r\n", "CLI>", Crc16SerialPeer::s_sPermissionDeniedReply,
                                             Crc16SerialPeer::s_sInvalidAccountReply,
                                             Crc16SerialPeer::s_sPermissionDeniedReply, "4711",
                                             Crc16SerialPeer::s_sUnknownCommandReply}));
        // The peer records each text it received, one per command sent.
        QCOMPARE(peer.GetReceivedCliTexts().size(), 7);

        // The peer's refusals are texts the host's reply check skips.
        const VRN::CliCommand_t command = VRN::CliCommandTables::GetRecorderCommands()["id"];
        QVariant value;
        // Texts 2 to 4 are the refusals and text 6 the unknown-command reply; ParseCliResponse
        // must reject each of them.
        for (const QString& sText : host.cliTexts.mid(2, 3) + host.cliTexts.mid(6))
        {
            QVERIFY2(!VRN::CliPacketParser::ParseCliResponse(sText, command.sResponsePattern,
                                                             VRN::CliPacketParser::s_IgnoreRegEx, value),
                     qPrintable(sText));
        }
        // The serial number reply passes and yields "4711".
        QVERIFY(VRN::CliPacketParser::ParseCliResponse(host.cliTexts[5], command.sResponsePattern,
                                                       VRN::CliPacketParser::s_IgnoreRegEx, value));
        QCOMPARE(value, QVariant(QStringLiteral("4711")));
    }
};

// QTEST_GUILESS_MAIN supplies the QCoreApplication whose event loop the queued test needs; the
// .moc include covers both Q_OBJECT classes declared here.
QTEST_GUILESS_MAIN(Crc16SerialPeerTest)
#include "tst_crc16_serial_peer.moc"
