/*
 * Wires a TransmitterController as its owner does: relayed payloads from a RelayedFrameSource
 * enter through RequestSendDevicePayload, and a PayloadSink records the payloads the controller
 * emits for the gateways. The tests check that one device is created per transmitter id, only from
 * a well-formed relayed transmitter frame, and only once creation has finished later in the event
 * loop. They also check that configuration for a known id goes out as frames of that device, and
 * that configuration for a group id becomes one group broadcast per broadcastable item or a single
 * stop-broadcast payload. The last test passes a recorded group broadcast through the gateway
 * packet builders.
 */
#include "devices/zarn/TransmitterController.h"

#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPayloadRecords.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/zarn/PayloadSink.h"
#include "tests/support/zarn/RelayedFrameSource.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::DevicePayload;
using VRN::Test::MessageCapture;
using VRN::Test::PayloadSink;
using VRN::Test::RelayedFrameSource;
using VRN::Zarn::TransmitterController;
using VRN::Zarn::TransmitterDevice;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;
using Item = TransmitterDevice::Attributes::Item;
using ZarnPayload = VRN::Zarn::DevicePayload;
using Source = RelayedFrameSource;

namespace
{

// QByteArray::fromHex skips the spaces between pairs, so frames can be written byte by byte.
QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// A transmitter controller wired as its owner wires it: relayed frames in, frames for the
// gateways out.
struct Rig_t
{
    // The spy watches DeviceAdded from construction, before any frame is sent. Both connections
    // are same-thread auto connections and therefore direct, so a sent frame or a config request
    // reaches the controller, and its output reaches the sink, within the call; the group tests
    // count the sink at once for this reason.
    Rig_t() : added(&controller, &VRN::DeviceController::DeviceAdded)
    {
        QObject::connect(&source, &RelayedFrameSource::DevicePayloadAvailable, &controller,
                         &TransmitterController::RequestSendDevicePayload);
        QObject::connect(&controller, &VRN::DeviceController::DevicePayloadAvailable, &sink, &PayloadSink::Record);
    }

    // Hears the transmitter until its device exists.
    VRN::Device::Ptr_t Create(quint16 wId)
    {
        // Only a heartbeat from an unknown id is needed to start creation. qWaitFor then runs the
        // event loop, up to its default five seconds, until the device exists and no creation is
        // pending; on time-out a null pointer is returned.
        const QString sId = QString::number(wId);
        source.SendHeartbeat(wId, 1);
        const bool bCreated = QTest::qWaitFor([&] { return controller.GetDevice(sId) && controller.IsCreationIdle(); });
        return bCreated ? controller.GetDevice(sId) : VRN::Device::Ptr_t();
    }

    // Members are built in declaration order, so the controller exists before the spy below takes
    // its address.
    TransmitterController controller;
    RelayedFrameSource source;
    PayloadSink sink;
    QSignalSpy added;
};

} // namespace

class TransmitterControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The controller and its default attributes map report the same family, and that map already
    // holds the RSSI list item.
    void IsTheZarnTransmitterFamily()
    {
        TransmitterController controller;
        QCOMPARE(controller.GetFamily(), QStringLiteral("zarnTransmitter"));
        QCOMPARE(controller.GetDefaultAttributesMap()->GetFamily(), QStringLiteral("zarnTransmitter"));
        QVERIFY(controller.GetDefaultAttributesMap()->Contains(Item::sRssiList));
    }

    // ---- Devices from relayed frames --------------------------------------------------------

    void AnUnknownTransmitterGetsOneDevice()
    {
        // The first heartbeat starts creation and the second arrives while it is still pending;
        // together they must announce only one device.
        Rig_t rig;
        rig.source.SendHeartbeat(42, 1);
        QVERIFY(!rig.controller.IsCreationIdle());
        rig.source.SendHeartbeat(42, 2);
        QTRY_VERIFY(rig.controller.IsCreationIdle());
        QCOMPARE(rig.added.count(), 1);
        QCOMPARE(rig.added.at(0), (QVariantList{"zarnTransmitter", "42"}));
        QCOMPARE(rig.controller.GetDeviceIds(), QStringList{"42"});

        // The payloads that arrived before the device existed reached nobody.
        const VRN::Device::Ptr_t pDevice = rig.controller.GetDevice("42");
        QVERIFY(pDevice->GetAttributes()->GetIdsList(Item::sRssiList).isEmpty());
        QVERIFY(pDevice->GetValue(Item::sHeartbeatCounter).isNull());

        // Once the device exists, a heartbeat reaches it at once, setting the counter and adding
        // the relaying gateway to the RSSI list, and creates no second device.
        rig.source.SendHeartbeat(42, 3);
        QCOMPARE(pDevice->GetValue(Item::sHeartbeatCounter), QVariant(3u));
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(Item::sRssiList), QStringList{"gw-1"});
        QCOMPARE(rig.added.count(), 1);
    }

    void ARelayedFrameReachesOnlyItsTransmitter()
    {
        // Each heartbeat is routed by its sender id, so device 42 never sees the heartbeat from
        // 43.
        Rig_t rig;
        const VRN::Device::Ptr_t p42 = rig.Create(42);
        const VRN::Device::Ptr_t p43 = rig.Create(43);
        QVERIFY(p42 && p43);
        rig.source.SendHeartbeat(43, 5);
        QCOMPARE(p43->GetValue(Item::sHeartbeatCounter), QVariant(5u));
        QVERIFY(p42->GetValue(Item::sHeartbeatCounter).isNull());
    }

    // A relay that does not open, or that names a group as its sender, creates nothing.
    void OnlyARelayedTransmitterFrameCreatesADevice_data()
    {
        // The false rows cover relay data too short to hold a frame, a bad checksum, frame type 5,
        // a group id or 0xFFFF as sender, and a payload typed TransmitterFrame instead of a relay.
        // The true rows cover a correct checksum, frame types 6 and 7, and a command other than a
        // heartbeat.
        const QByteArray heartbeat = Source::HeartbeatFrame(Source::Heartbeat(98, 1), 42);
        QTest::addColumn<DevicePayload::Ptr_t>("pPayload");
        QTest::addColumn<bool>("bCreates");

        QTest::newRow("3 bytes of relay data") << Source::RawRelay(Hex("01 C4 02"), "42") << false;
        QTest::newRow("4 bytes of relay data") << Source::RawRelay(Hex("01 C4 02 00"), "42") << false;
        QTest::newRow("5 bytes of relay data") << Source::RawRelay(Hex("01 C4 02 00 00"), "42") << false;
        QTest::newRow("bad checksum") << Source::Relay(Source::WithBadChecksum(heartbeat)) << false;
        QTest::newRow("frame type 5") << Source::Relay(Source::TypedFrame(5, 42)) << false;
        QTest::newRow("group 0xFF03 as sender")
            << Source::Relay(Source::HeartbeatFrame(Source::Heartbeat(98, 1), 0xFF03)) << false;
        QTest::newRow("every transmitter as sender") << Source::Relay(Source::TypedFrame(6, 0xFFFF)) << false;
        auto pForeign = Source::Relay(heartbeat);
        pForeign->type = ZarnPayload::TransmitterFrame;
        QTest::newRow("payload type 3") << pForeign << false;

        QTest::newRow("good checksum") << Source::Relay(Source::WithChecksum(heartbeat)) << true;
        QTest::newRow("frame type 6") << Source::Relay(Source::TypedFrame(6, 42)) << true;
        QTest::newRow("frame type 7") << Source::Relay(Source::TypedFrame(7, 42)) << true;
        QTest::newRow("other command")
            << Source::Relay(Source::CommandFrame(VRN::Zarn::TransmitterDevicePayload::CommandId_e::IdentifyMe, 42))
            << true;
    }

    void OnlyARelayedTransmitterFrameCreatesADevice()
    {
        // A rejected payload logs one debug message holding s_sInvalidFramePacket and its target
        // id and leaves the controller with no device; an accepted one logs nothing and later
        // announces exactly one device with that id.
        QFETCH(DevicePayload::Ptr_t, pPayload);
        QFETCH(bool, bCreates);
        Rig_t rig;
        MessageCapture capture;
        rig.source.Send(pPayload);
        // Creation starts inside the call, so an idle controller here started none.
        QCOMPARE(rig.controller.IsCreationIdle(), !bCreates);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {TransmitterDevice::s_sInvalidFramePacket, pPayload->targetId}),
                 bCreates ? 0 : 1);
        if (bCreates)
        {
            QTRY_COMPARE(rig.added.count(), 1);
            QCOMPARE(rig.controller.GetDeviceIds(), QStringList{pPayload->targetId});
        }
        QCOMPARE(rig.controller.GetDeviceIds().isEmpty(), !bCreates);
    }

    // ---- Configuration ----------------------------------------------------------------------

    void ConfigurationForOneTransmitterGoesThroughItsDevice()
    {
        // Both forms of RequestSetConfig, an item list or a single item with its value, each give
        // one TransmitterFrame from the device as source and with no explicit targets; byte 12
        // carries the value set, first 2, then 1.
        Rig_t rig;
        QVERIFY(rig.Create(42));
        rig.controller.RequestSetConfig("42", {{Item::sPowerMode, 2}});
        rig.controller.RequestSetConfig("42", {}, Item::sMuteMode, 1);
        QTRY_COMPARE(rig.sink.Count(), 2);
        for (const DevicePayload::Ptr_t& pPayload : rig.sink.Payloads())
        {
            QCOMPARE(pPayload->type, int32_t(ZarnPayload::TransmitterFrame));
            QCOMPARE(pPayload->sourceDeviceId, QStringLiteral("42"));
            QVERIFY(pPayload->targetDeviceIds.isEmpty());
        }
        QCOMPARE(static_cast<quint8>(rig.sink.At(0)->data.at(12)), quint8(2));
        QCOMPARE(static_cast<quint8>(rig.sink.At(1)->data.at(12)), quint8(1));
    }

    void ConfigurationForAnUnknownTransmitterIsLogged()
    {
        // An id with no device logs s_sUnknownDeviceId with that id and sends nothing.
        Rig_t rig;
        MessageCapture capture;
        rig.controller.RequestSetConfig("99", {{Item::sPowerMode, 2}});
        QCOMPARE(capture.Logged(MessageCapture::Debug, {TransmitterController::s_sUnknownDeviceId, "99"}), 1);
        QCOMPARE(rig.sink.Count(), 0);
    }

    void AGroupSettingBecomesOneBroadcastPerItem_data()
    {
        // Group ids are passed as decimal text: 65283, 65535 and 65280 are the 0xFF03, 0xFFFF and
        // 0xFF00 of the row names. The session link id and the broadcast expire time give no frame
        // of their own: the link id changes the frame, and the expire time becomes the payload's
        // lifetime, which is 10 when none is given. The name item is dropped, so three items give
        // two frames.
        QTest::addColumn<QString>("sGroup");
        QTest::addColumn<ItemViewList_t>("views");
        QTest::addColumn<QList<QByteArray>>("frames");
        QTest::addColumn<int>("nLifetime");

        QTest::newRow("mute mode to group 0xFF03, link ID 7")
            << "65283" << ItemViewList_t{{Item::sSessionLinkId, 7}, {Item::sMuteMode, 1}}
            << QList<QByteArray>{Hex("03 00 0F 02 FF 03 00 00 FF 03 07 44 01 FF FF")} << 10;
        QTest::newRow("power mode to everyone for 30")
            << "65535" << ItemViewList_t{{Item::sPowerMode, 2}, {ZarnPayload::Settings::sBroadcastExpireTime, 30}}
            << QList<QByteArray>{Hex("03 00 0F 02 FF FF 00 00 FF FF 00 43 02 FF FF")} << 30;
        QTest::newRow("two items to group 0xFF00")
            << "65280" << ItemViewList_t{{Item::sPowerMode, 1}, {Item::sName, "X"}, {Item::sMuteMode, 0}}
            << QList<QByteArray>{Hex("03 00 0F 02 FF 00 00 00 FF 00 00 43 01 FF FF"),
                                 Hex("03 00 0F 02 FF 00 00 00 FF 00 00 44 00 FF FF")}
            << 10;
    }

    void AGroupSettingBecomesOneBroadcastPerItem()
    {
        QFETCH(QString, sGroup);
        QFETCH(ItemViewList_t, views);
        QFETCH(QList<QByteArray>, frames);
        QFETCH(int, nLifetime);
        // Each frame goes out as a GroupBroadcastFrame from source "0", addressed through
        // targetId, with only the lifetime in its settings; a group id never creates a device.
        Rig_t rig;
        rig.controller.RequestSetConfig(sGroup, views);
        QCOMPARE(rig.sink.Count(), frames.size());
        for (int i = 0; i < frames.size(); ++i)
        {
            const DevicePayload::Ptr_t pPayload = rig.sink.At(i);
            QCOMPARE(pPayload->type, int32_t(ZarnPayload::GroupBroadcastFrame));
            QCOMPARE(pPayload->sourceDeviceId, QStringLiteral("0"));
            QCOMPARE(pPayload->targetId, sGroup);
            QVERIFY(pPayload->targetDeviceIds.isEmpty());
            QCOMPARE(pPayload->data.toHex(' '), frames.at(i).toHex(' '));
            QCOMPARE(pPayload->settings, (QVariantMap{{ZarnPayload::Settings::sBroadcastExpireTime, nLifetime}}));
        }
        QVERIFY(rig.controller.GetDeviceIds().isEmpty());
    }

    void StopBroadcastOutranksTheOtherItems()
    {
        // Once sStopBroadcast is set, one StopBroadcast payload with neither data nor settings
        // replaces every other item in the request.
        Rig_t rig;
        rig.controller.RequestSetConfig("65535", {{Item::sStopBroadcast, true}, {Item::sPowerMode, 2}});
        QCOMPARE(rig.sink.Count(), 1);
        const DevicePayload::Ptr_t pPayload = rig.sink.Last();
        QCOMPARE(pPayload->type, int32_t(ZarnPayload::StopBroadcast));
        QCOMPARE(pPayload->sourceDeviceId, QStringLiteral("0"));
        QCOMPARE(pPayload->targetId, QStringLiteral("65535"));
        QVERIFY(pPayload->targetDeviceIds.isEmpty());
        QVERIFY(pPayload->data.isEmpty());
        QVERIFY(pPayload->settings.isEmpty());
    }

    void OnlyPowerAndMuteModeAreBroadcast()
    {
        // A group request holding only a non-broadcastable item sends nothing and logs one warning
        // naming the item and the group.
        Rig_t rig;
        MessageCapture capture;
        rig.controller.RequestSetConfig("65283", {{Item::sName, "ALL"}});
        QCOMPARE(rig.sink.Count(), 0);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {TransmitterDevice::s_sCannotBroadcast, Item::sName, "65283"}),
                 1);
    }

    // What the gateway sends over its radio for a group broadcast: it ends the current broadcast
    // first, then loads the frame for the requested lifetime.
    void AGroupBroadcastReachesTheGatewayAfterAMessageKill()
    {
        using namespace VRN::Zarn;
        // The broadcast recorded by the sink, together with the lifetime read back from its
        // settings, feeds the gateway builders. Its 15-byte frame then appears whole inside the
        // expected load packet, after the kill packet that ends the current broadcast.
        Rig_t rig;
        rig.controller.RequestSetConfig("65283", {{Item::sSessionLinkId, 7}, {Item::sMuteMode, 1}});
        QCOMPARE(rig.sink.Count(), 1);
        const GatewayDevicePayload::Packet::Payload::MessageKill_t kill(
            GatewayDevicePayload::Packet::Payload::MessageKill_t::wCurrentBroadcast);
        QCOMPARE(GatewayPacketBuilder::BuildTransmitterMessageKillPacket(&kill, 1).toHex(' '),
                 Hex("02 00 0C 02 00 01 00 35 FF FF 36 D5").toHex(' '));
        const auto byLifetime =
            static_cast<quint8>(rig.sink.Last()->settings.value(ZarnPayload::Settings::sBroadcastExpireTime).toUInt());
        const QByteArray load =
            GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(rig.sink.Last()->data, 2, byLifetime);
        QCOMPARE(load.toHex(' '),
                 Hex("02 00 1B 02 00 02 00 34 01 0A 03 00 0F 02 FF 03 00 00 FF 03 07 44 01 FF FF A4 29").toHex(' '));
    }
};

QTEST_GUILESS_MAIN(TransmitterControllerTest)
#include "tst_transmitter_controller.moc"
