/*
 * Drives a Zarn transmitter device from both sides and checks what it does. Requests made through
 * SetConfig or SendCommand must come out as exact frames on the device's DevicePayloadAvailable
 * signal, and frames relayed by gateways must be read into its attribute tree. Rig_t wires a
 * RelayedFrameSource into ReadDevicePayload, records outgoing payloads in a PayloadSink and
 * watches AttributesUpdated with a QSignalSpy. All connections are within one thread, so a Send or
 * a request is handled before the next line runs, and checks follow it directly; only the
 * timer-driven cases wait with QTRY_COMPARE.
 */
#include "devices/zarn/TransmitterDevice.h"

#include "core/AttributeMetaTypes.h"
#include "core/MapAttributeItem.h"
#include "devices/zarn/GatewayDevice.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/zarn/PayloadSink.h"
#include "tests/support/zarn/RelayedFrameSource.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::DevicePayload;
using VRN::MapAttributeItem;
using VRN::Test::MessageCapture;
using VRN::Test::PayloadSink;
using VRN::Test::RelayedFrameSource;
using VRN::Zarn::TransmitterDevice;
using ItemView_t = VRN::AttributeItem::ItemView_t;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;
using Item = TransmitterDevice::Attributes::Item;
using SubItem = MapAttributeItem::Item::SubItem;
using CommandId_e = VRN::Zarn::TransmitterDevicePayload::CommandId_e;
using Gateway_t = RelayedFrameSource::Gateway_t;

namespace
{

// fromHex skips characters that are not hex digits, so the spaced byte strings in the tables read
// as if written without spaces.
QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// The transaction id is the big-endian 16-bit value in bytes 4 and 5 of an outgoing frame, so the
// frame must hold at least 6 bytes; bytes "00 01" there give 1.
quint16 TransactionIdOf(const QByteArray& frame)
{
    return qFromBigEndian<quint16>(frame.constData() + 4);
}

// A transmitter device with a gateway's relays on one side and a recorder of what it sends on
// the other.
struct Rig_t
{
    // Members are built in declaration order, so pDevice exists before the spy in updates attaches
    // to it. The connector gets the device's own id, which the first test checks.
    explicit Rig_t(const QString& sId, const TransmitterDevice::Timeouts_t& timeouts = TransmitterDevice::Timeouts_t())
        : pDevice(QSharedPointer<TransmitterDevice>::create(QSharedPointer<VRN::DummyConnector>::create(sId),
                                                            timeouts)),
          updates(pDevice.data(), &VRN::Device::AttributesUpdated)
    {
        // A direct same-thread connection: a payload sent by source is read by the device before
        // Send returns.
        QObject::connect(&source, &RelayedFrameSource::DevicePayloadAvailable, pDevice.data(),
                         &TransmitterDevice::ReadDevicePayload);
        // Every payload the device emits is recorded, so sink.Count() is the number of frames it
        // sent.
        QObject::connect(pDevice.data(), &VRN::Device::DevicePayloadAvailable, &sink, &PayloadSink::Record);
    }

    QVariant Value(const QString& sItem) const { return pDevice->GetValue(sItem); }
    QVariant SubItemValue(const QString& sItem, const QString& sSubItem) const
    {
        return pDevice->GetAttributes()->GetSubItemValue(sItem, sSubItem);
    }
    void Set(const QString& sItem, const QVariant& value) { pDevice->GetAttributes()->SetValue(sItem, value); }
    // Ids of the gateways now listed under sRssiList, in the order the tree keeps them.
    QStringList Gateways() const { return pDevice->GetAttributes()->GetIdsList(Item::sRssiList); }
    QVariant GatewayValue(const QString& sGateway, const QString& sItem) const
    {
        // Reads one field of a gateway's entry by giving the sRssiList map and the gateway id as
        // the nested path.
        return pDevice->GetAttributes()->GetValue(NestedItems_t{{Item::sRssiList, sGateway}}, sItem);
    }
    // The heartbeat results the device emitted itself: the ones that end with "rssiList".
    int HeartbeatUpdates() const
    {
        int nCount = 0;
        for (const QList<QVariant>& arguments : updates)
        {
            // The third signal argument is the item view list; the first two are the family and
            // the device id.
            const auto views = arguments.at(2).value<ItemViewList_t>();
            nCount += !views.isEmpty() && views.last().sItem == Item::sRssiList ? 1 : 0;
        }
        return nCount;
    }
    // The next transaction id drawn is 1.
    void ResetTransactionIds() const
    {
        // Draws and discards ids until one comes back as 0. Because the id after 0xFEFF is 0, the
        // next id drawn is 1.
        while (pDevice->GetNextTransactionId() != 0)
        {
        }
    }

    QSharedPointer<TransmitterDevice> pDevice;
    RelayedFrameSource source;
    PayloadSink sink;
    // Records every AttributesUpdated emission from the moment the rig is built; tests clear it
    // when only later emissions matter.
    QSignalSpy updates;
};

} // namespace

// QtTest runs each slot as a test function; a slot ending in _data fills the table that its
// namesake then runs once per row.
class TransmitterDeviceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function, so the registration is in place before any data
    // table or spy uses attribute types.
    void initTestCase() { VRN::AttributeMetaTypes::Register(); }

    void IsAlwaysConnectedOnADummyConnectorWithItsId()
    {
        Rig_t rig("42");
        QCOMPARE(rig.pDevice->GetId(), QStringLiteral("42"));
        QCOMPARE(rig.pDevice->GetConnectorId(), QStringLiteral("42"));
        QCOMPARE(rig.pDevice->GetConnectorProtocol(), QStringLiteral("dummy"));
        QCOMPARE(rig.pDevice->GetFamily(), QStringLiteral("zarnTransmitter"));
        // A device on a dummy connector counts as connected once Init succeeds, and reports that
        // it is not updateable.
        QVERIFY(rig.pDevice->Init());
        QVERIFY(rig.pDevice->IsConnected());
        QVERIFY(!rig.pDevice->IsUpdateable());
    }

    // ---- Frames sent ------------------------------------------------------------------------

    void RequestsBecomeFramesForOneTransmitter_data()
    {
        QTest::addColumn<QString>("sId");
        QTest::addColumn<bool>("bSecured");
        QTest::addColumn<int>("nProduct");
        // bCommand picks SendCommand over SetConfig for the same list of views; frame is the whole
        // expected frame.
        QTest::addColumn<bool>("bCommand");
        QTest::addColumn<ItemViewList_t>("views");
        QTest::addColumn<QByteArray>("frame");

        // The session link ID travels in the same list as the command, and the transmitter is
        // secured.
        QTest::newRow("identify me, link ID 7")
            << "42" << true << 98 << true
            << ItemViewList_t{{Item::sCmdIdentifyMe, true}, {Item::sSessionLinkId, 7}}
            << Hex("03 00 0E 02 00 01 00 00 00 2A 2C 01 FF FF");
        QTest::newRow("power mode, secured") << "12345" << true << 98 << false
                                             << ItemViewList_t{{Item::sPowerMode, 2}}
                                             << Hex("03 30 0F 02 00 01 00 00 30 39 38 43 02 FF FF");
        QTest::newRow("power mode, plain") << "12345" << false << 98 << false << ItemViewList_t{{Item::sPowerMode, 2}}
                                           << Hex("02 00 0F 02 00 01 00 00 30 39 00 43 02 FF FF");
        QTest::newRow("mute mode") << "12345" << false << 98 << false << ItemViewList_t{{Item::sMuteMode, 1}}
                                   << Hex("02 00 0F 02 00 01 00 00 30 39 00 44 01 FF FF");
        QTest::newRow("frequency") << "12345" << false << 98 << false << ItemViewList_t{{Item::sFrequency, 607250}}
                                   << Hex("02 00 13 02 00 01 00 00 30 39 00 41 06 00 09 44 12 FF FF");
        QTest::newRow("name of product 3")
            << "12345" << false << 3 << false << ItemViewList_t{{Item::sName, "AB"}}
            << Hex("02 00 1F 02 00 01 00 00 30 39 00 41 0B 41 42 0000000000000000000000000000 FF FF");
        // This frame depends on the best gateway's RF channel, which the test function sets to 14
        // before sending.
        QTest::newRow("link ID on the best gateway's channel")
            << "12345" << false << 98 << false << ItemViewList_t{{Item::sLinkId, 300}}
            << Hex("02 00 11 02 00 01 00 00 30 39 00 59 01 2C 0E FF FF");
        QTest::newRow("format recorder memory")
            << "12345" << false << 98 << true << ItemViewList_t{{Item::sCmdFormatRecorderMemory, QVariant()}}
            << Hex("02 00 0E 02 00 01 00 00 30 39 00 5C FF FF");
        QTest::newRow("forget time code, link ID 7")
            << "12345" << true << 98 << true
            << ItemViewList_t{{Item::sSessionLinkId, 7}, {Item::sCmdForgetTimeCode, QVariant()}}
            << Hex("03 30 0E 02 00 01 00 00 30 39 3F 5D FF FF");
    }

    void RequestsBecomeFramesForOneTransmitter()
    {
        QFETCH(QString, sId);
        QFETCH(bool, bSecured);
        QFETCH(int, nProduct);
        QFETCH(bool, bCommand);
        QFETCH(ItemViewList_t, views);
        QFETCH(QByteArray, frame);
        Rig_t rig(sId);
        // Security, product and best gateway channel are written straight into the tree because
        // they shape the frame.
        rig.Set(Item::sIsSecured, bSecured);
        rig.Set(Item::sProductId, nProduct);
        rig.Set(Item::sMaxRssiGatewayRfChannel, 14);
        // Each row's frame then carries transaction id 1.
        rig.ResetTransactionIds();

        bCommand ? rig.pDevice->SendCommand(views) : rig.pDevice->SetConfig(views);

        // One payload per request list, even when the list holds two views.
        QCOMPARE(rig.sink.Count(), 1);
        const DevicePayload::Ptr_t pPayload = rig.sink.Last();
        QCOMPARE(pPayload->type, int32_t(VRN::Zarn::DevicePayload::TransmitterFrame));
        QCOMPARE(pPayload->sourceDeviceId, sId);
        QVERIFY(pPayload->targetId.isEmpty());
        QVERIFY(pPayload->targetDeviceIds.isEmpty());
        QVERIFY(pPayload->settings.isEmpty());
        // Comparing spaced hex strings makes a mismatch print readable bytes.
        QCOMPARE(pPayload->data.toHex(' '), frame.toHex(' '));
    }

    // What the gateway then sends over its radio for a frame of one transmitter.
    void APowerModeFrameReachesTheGatewayAsALoadMessage()
    {
        Rig_t rig("12345");
        rig.Set(Item::sIsSecured, true);
        rig.ResetTransactionIds();
        // Product and channel stay unset here, yet the device frame is the same bytes as the
        // "power mode, secured" row.
        rig.pDevice->SetConfig({{Item::sPowerMode, 2}});
        QCOMPARE(rig.sink.Count(), 1);
        // The builder wraps that frame with the argument 1 and the gateway's unicast lifetime; the
        // expected packet holds the frame unchanged in its middle.
        const QByteArray packet = VRN::Zarn::GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(
            rig.sink.Last()->data, 1, VRN::Zarn::GatewayDevice::s_byUnicastLifetime);
        QCOMPARE(packet.toHex(' '),
                 Hex("02 00 1B 02 00 01 00 34 01 1E 03 30 0F 02 00 01 00 00 30 39 38 43 02 FF FF 51 85").toHex(' '));
    }

    void TransactionIdsRunUpTo0xFEFFThenStartAt0()
    {
        Rig_t rig("42");
        // After the reset the three commands take ids 1, 2 and 3.
        rig.ResetTransactionIds();
        for (int i = 0; i < 3; ++i)
        {
            rig.pDevice->SendCommand({{Item::sCmdIdentifyMe, true}});
        }
        // Draws ids up to 0xFEFE, so the next two commands take 0xFEFF and then 0.
        while (rig.pDevice->GetNextTransactionId() != 0xFEFE)
        {
        }
        rig.pDevice->SendCommand({{Item::sCmdIdentifyMe, true}});
        rig.pDevice->SendCommand({{Item::sCmdIdentifyMe, true}});

        QList<quint16> ids;
        // Payload bytes come out in send order, so ids lines up with the commands.
        for (const QByteArray& frame : rig.sink.Data())
        {
            ids.append(TransactionIdOf(frame));
        }
        QCOMPARE(ids, (QList<quint16>{1, 2, 3, 0xFEFF, 0}));
    }

    // ---- Configuration ----------------------------------------------------------------------

    void AuxLedsGoAsTheUiFeatureMaskBuiltOnTheCachedOne()
    {
        Rig_t rig("42");
        // The first argument is the product and the second the heartbeat counter, as
        // HeartbeatsFillTheTreeByProduct confirms.
        auto heartbeat = RelayedFrameSource::Heartbeat(98, 1);
        heartbeat.byUiType = 4;
        // Capability bits 5, 7 and 11 and an unused bit 20 must survive the change.
        heartbeat.dwUiFeatureMask = 0x00100FB5;
        // The heartbeat frame is built for transmitter 42 and relayed to the device, which caches
        // the UI feature mask it reports.
        rig.source.Send(RelayedFrameSource::Relay(RelayedFrameSource::HeartbeatFrame(heartbeat, 42)));
        QCOMPARE(rig.Value(Item::sCachedUiFeatureMask).toUInt(), 0x00100FB5u);
        rig.ResetTransactionIds();

        // The new mask is built on the cached one, which differs from the heartbeat's only by
        // 0x4000, so every other set bit is kept.
        rig.pDevice->SetConfig({{Item::sAuxLedsEnabled, true}});

        QCOMPARE(rig.sink.Count(), 1);
        const QByteArray frame = rig.sink.Last()->data;
        QCOMPARE(frame.mid(11, 6).toHex(' '), Hex("41 0D 00 10 4F B5").toHex(' '));
        // The cache takes the sent mask at once, before any heartbeat confirms it, so a second UI
        // setting builds on this one.
        QCOMPARE(rig.Value(Item::sCachedUiFeatureMask).toUInt(), 0x00104FB5u);
        // The value stays pending as requested until a heartbeat reports it.
        QCOMPARE(rig.SubItemValue(Item::sAuxLedsEnabled, SubItem::sRequestedValue), QVariant(true));
    }

    void UiSettingsWithoutACachedMaskSendNothing()
    {
        Rig_t rig("42");
        // The UI type is known but no mask is cached, so there is nothing to build on.
        rig.Set(Item::sUiType, 4);
        MessageCapture capture;
        rig.pDevice->SetConfig({{Item::sHeartbeatLedEnabled, true}});
        // The request is dropped without sending and without any message, unlike the
        // frequency-allocation case below.
        QCOMPARE(rig.sink.Count(), 0);
        QCOMPARE(capture.Messages().size(), 0);
    }

    void TheLicenceExemptFlagGoesAsTheFrequencyAllocationMask()
    {
        Rig_t rig("42");
        MessageCapture capture;
        // With no cached frequency-allocation mask nothing can be built, and one debug message
        // names the item and the device.
        rig.pDevice->SetConfig({{Item::sFrequencyAllocLicenceExemptOnly, true}});
        QCOMPARE(rig.sink.Count(), 0);
        const QStringList notBuilt{TransmitterDevice::s_sCannotUpdateValue, Item::sFrequencyAllocLicenceExemptOnly,
                                   "42"};
        QCOMPARE(capture.Logged(MessageCapture::Debug, notBuilt), 1);

        Rig_t cached("43");
        // With 0x06 cached, the sent mask and the new cache are 0x07: only the lowest bit is
        // added.
        cached.Set(Item::sCachedFrequencyAllocFeatureMask, 0x06);
        cached.pDevice->SetConfig({{Item::sFrequencyAllocLicenceExemptOnly, true}});
        QCOMPARE(cached.sink.Count(), 1);
        QCOMPARE(cached.sink.Last()->data.mid(11, 3).toHex(' '), Hex("41 1F 07").toHex(' '));
        QCOMPARE(cached.Value(Item::sCachedFrequencyAllocFeatureMask).toUInt(), 0x07u);
    }

    void AnItemWithoutAFrameFailsAtItsTimeOut()
    {
        TransmitterDevice::Timeouts_t timeouts;
        // Only dwRequest is shortened, so the pending request fails within QTRY_COMPARE's default
        // wait of five seconds.
        timeouts.dwRequest = 100;
        Rig_t rig("42", timeouts);
        MessageCapture capture;
        // Polarity has no frame: nothing is sent, yet the value is kept as requested and moves to
        // the failed sub-item when dwRequest runs out.
        rig.pDevice->SetConfig({{Item::sPolarity, "inverted"}});
        QCOMPARE(rig.sink.Count(), 0);
        const QStringList noFrame{TransmitterDevice::s_sCannotUpdateValue, Item::sPolarity, "42"};
        QCOMPARE(capture.Logged(MessageCapture::Debug, noFrame), 1);
        QCOMPARE(rig.SubItemValue(Item::sPolarity, SubItem::sRequestedValue), QVariant("inverted"));
        QTRY_COMPARE(rig.SubItemValue(Item::sPolarity, SubItem::sFailedRequestValue), QVariant("inverted"));
    }

    // A frame the builder refuses is no load message: the request fails there and then.
    void ARefusedFrameFailsTheRequestAtOnce_data()
    {
        QTest::addColumn<QString>("sId");
        QTest::addColumn<QString>("sItem");
        QTest::addColumn<QVariant>("value");
        // Product 98 refuses a name, while product 3 accepts one in the frames table.
        QTest::newRow("name of product 98") << "42" << Item::sName << QVariant("SOLO");
        // The same items go out for id 12345 in the frames table, so these device ids alone decide
        // the refusal.
        QTest::newRow("configuration set to a group") << "65283" << Item::sFrequency << QVariant(600000);
        QTest::newRow("link ID to every transmitter") << "65535" << Item::sLinkId << QVariant(9);
    }

    void ARefusedFrameFailsTheRequestAtOnce()
    {
        QFETCH(QString, sId);
        QFETCH(QString, sItem);
        QFETCH(QVariant, value);
        Rig_t rig(sId);
        // Product 98 is set for every row, including the name row.
        rig.Set(Item::sProductId, 98);
        MessageCapture capture;
        rig.pDevice->SetConfig({{sItem, value}});
        QCOMPARE(rig.sink.Count(), 0);
        // Unlike a missing frame, a refused frame leaves nothing pending: no requested value, the
        // failed value at once and one debug message.
        QVERIFY(rig.SubItemValue(sItem, SubItem::sRequestedValue).isNull());
        QCOMPARE(rig.SubItemValue(sItem, SubItem::sFailedRequestValue).toString(), value.toString());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {TransmitterDevice::s_sCannotUpdateValue, sItem, sId}), 1);
    }

    void ARequestStillPendingIsNotSentAgain()
    {
        Rig_t rig("42");
        rig.pDevice->SetConfig({{Item::sPowerMode, 2}});
        // The second request is dropped while the first still awaits confirmation.
        rig.pDevice->SetConfig({{Item::sPowerMode, 3}});
        QCOMPARE(rig.sink.Count(), 1);
        // The requested value is stored as an unsigned number, so it is compared with 2u.
        QCOMPARE(rig.SubItemValue(Item::sPowerMode, SubItem::sRequestedValue), QVariant(2u));
    }

    void AHeartbeatWithTheRequestedValueCompletesTheRequest()
    {
        Rig_t rig("42");
        rig.pDevice->SetConfig({{Item::sFrequency, 607250}});
        // This heartbeat reports 607250, as HeartbeatsFillTheTreeByProduct checks, which matches
        // the request and clears both the requested and the failed sub-items.
        rig.source.SendHeartbeat(42, 1);
        QCOMPARE(rig.Value(Item::sFrequency), QVariant(607250u));
        QVERIFY(rig.SubItemValue(Item::sFrequency, SubItem::sRequestedValue).isNull());
        QVERIFY(rig.SubItemValue(Item::sFrequency, SubItem::sFailedRequestValue).isNull());
    }

    void NestedAndUnknownRequestsAreRefused()
    {
        Rig_t rig("42");
        MessageCapture capture;
        const NestedItems_t path{{Item::sRssiList, "gw-1"}};
        // A nested view is refused with one warning for the config and one for the command.
        rig.pDevice->SetConfig({ItemView_t(path, Item::sPowerMode, 2)});
        rig.pDevice->SendCommand({ItemView_t(path, Item::sCmdIdentifyMe, true)});
        // In SendCommand a config item and an unknown name each give a debug message; neither is
        // sent, and sPowerMode does not become pending.
        rig.pDevice->SendCommand({{Item::sPowerMode, 2}, {"noSuchItem", 1}});
        QCOMPARE(rig.sink.Count(), 0);
        QVERIFY(rig.SubItemValue(Item::sPowerMode, SubItem::sRequestedValue).isNull());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {TransmitterDevice::s_sNestedConfig, "42"}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Warning, {TransmitterDevice::s_sNestedCommand, "42"}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {TransmitterDevice::s_sUnknownCommand, Item::sPowerMode}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {TransmitterDevice::s_sUnknownCommand, "noSuchItem"}), 1);
    }

    // ---- Heartbeats -------------------------------------------------------------------------

    void HeartbeatsFillTheTreeByProduct_data()
    {
        QTest::addColumn<int>("nProduct");
        // A null expected value stands for a sub-item that this product leaves unset.
        QTest::addColumn<QVariant>("nameLength");
        QTest::addColumn<QVariant>("micGainMin");
        QTest::addColumn<QVariant>("micGainMax");
        QTest::addColumn<QString>("sFirmware");
        // The simulated transmitter's name cannot be set, but the name it reports stays whole.
        QTest::newRow("simulated 98") << 98 << QVariant() << QVariant() << QVariant() << "2.7";
        QTest::newRow("full 3") << 3 << QVariant(16) << QVariant(-12) << QVariant(21) << "2.7.1";
        QTest::newRow("compact 1") << 1 << QVariant(16) << QVariant(0) << QVariant(63) << "2.7";
    }

    void HeartbeatsFillTheTreeByProduct()
    {
        QFETCH(int, nProduct);
        QFETCH(QVariant, nameLength);
        QFETCH(QVariant, micGainMin);
        QFETCH(QVariant, micGainMax);
        QFETCH(QString, sFirmware);
        Rig_t rig("42");
        // The frame goes to transmitter 42 with link ID 77 and the secured flag, relayed through a
        // default gateway.
        const auto heartbeat = RelayedFrameSource::Heartbeat(static_cast<quint8>(nProduct), 5);
        rig.source.Send(
            RelayedFrameSource::Relay(RelayedFrameSource::HeartbeatFrame(heartbeat, 42, 77, true), Gateway_t()));

        QCOMPARE(rig.Value(Item::sProductId), QVariant(uint(nProduct)));
        QCOMPARE(rig.Value(Item::sIsSecured), QVariant(true));
        QCOMPARE(rig.Value(Item::sLinkId), QVariant(77u));
        QCOMPARE(rig.Value(Item::sName), QVariant("TX"));
        QCOMPARE(rig.Value(Item::sFrequency), QVariant(607250u));
        QCOMPARE(rig.Value(Item::sFirmwareVersion), QVariant(sFirmware));
        QCOMPARE(rig.Value(Item::sHeartbeatCounter), QVariant(5u));
        QCOMPARE(rig.Value(Item::sBatteryStateOfCharge), QVariant(80u));
        QCOMPARE(rig.Value(Item::sInControlRange), QVariant(true));
        QCOMPARE(rig.Value(Item::sInMonitorRange), QVariant(true));
        QVERIFY(rig.Value(Item::sLastHeartbeat).toDateTime().isValid());
        // Hardware version fields are read through Item::SubItem, not MapAttributeItem's SubItem.
        QCOMPARE(rig.pDevice->GetAttributes()->GetSubItemValue(Item::sHardwareVersion, Item::SubItem::sMinor),
                 QVariant(3u));

        // Comparing as strings lets one column hold a null for product 98 and numbers for the
        // others.
        QCOMPARE(rig.SubItemValue(Item::sName, SubItem::sLengthMax).toString(), nameLength.toString());
        QCOMPARE(rig.SubItemValue(Item::sAudioMicGain, SubItem::sValueMin).toString(), micGainMin.toString());
        QCOMPARE(rig.SubItemValue(Item::sAudioMicGain, SubItem::sValueMax).toString(), micGainMax.toString());
        // The frequency range, step and the power and mute maxima are the same for all three
        // products.
        QCOMPARE(rig.SubItemValue(Item::sFrequency, SubItem::sValueMin), QVariant(470000u));
        QCOMPARE(rig.SubItemValue(Item::sFrequency, SubItem::sValueMax), QVariant(694000u));
        QCOMPARE(rig.SubItemValue(Item::sFrequency, SubItem::sValueStep), QVariant(25u));
        QCOMPARE(rig.SubItemValue(Item::sPaPowerSelected, SubItem::sValueMax), QVariant(3u));
        QCOMPARE(rig.SubItemValue(Item::sMuteMode, SubItem::sValueMax), QVariant(1u));

        // One update, emitted by the device itself, that ends with the whole gateway list.
        QCOMPARE(rig.updates.count(), 1);
        // The arguments are the family, the device id and the views.
        QCOMPARE(rig.updates.at(0).at(0), QVariant("zarnTransmitter"));
        QCOMPARE(rig.updates.at(0).at(1), QVariant("42"));
        const auto views = rig.updates.at(0).at(2).value<ItemViewList_t>();
        QCOMPARE(views.last().sItem, Item::sRssiList);
        // The gateway list closes the update and holds one entry, the relaying gateway.
        QCOMPARE(views.last().value.toList().size(), 1);
        QVERIFY(ItemView_t::Contains(views, Item::sFrequency));
        QVERIFY(ItemView_t::Contains(views, Item::sInControlRange));
    }

    void HeartbeatCountersDecideWhatIsApplied_data()
    {
        // nLast -1 means no earlier heartbeat. The rows show that a counter equal to the last or
        // up to two below it is ignored, three below is applied, 0 after 65535 is applied and a
        // first heartbeat with counter 0 is ignored.
        QTest::addColumn<int>("nLast");
        QTest::addColumn<int>("nCounter");
        QTest::addColumn<bool>("bAccepted");
        QTest::newRow("8 after 7") << 7 << 8 << true;
        QTest::newRow("7 after 7") << 7 << 7 << false;
        QTest::newRow("6 after 7") << 7 << 6 << false;
        QTest::newRow("5 after 7") << 7 << 5 << false;
        QTest::newRow("4 after 7") << 7 << 4 << true;
        QTest::newRow("0 after 65535") << 65535 << 0 << true;
        QTest::newRow("0 first") << -1 << 0 << false;
    }

    void HeartbeatCountersDecideWhatIsApplied()
    {
        QFETCH(int, nLast);
        QFETCH(int, nCounter);
        QFETCH(bool, bAccepted);
        // The braced value sets the first member of Timeouts_t, short enough for the range to
        // lapse within the QTRY_COMPARE wait below.
        Rig_t rig("42", {50});
        if (nLast >= 0)
        {
            // SendHeartbeat's default product is 98, as productBefore expects.
            rig.source.SendHeartbeat(42, static_cast<quint16>(nLast));
            QCOMPARE(rig.HeartbeatUpdates(), 1);
        }
        // Only the second heartbeat should be counted.
        rig.updates.clear();
        // Product 3 shows whether this heartbeat was applied: the product changes only if it was.
        rig.source.SendHeartbeat(42, static_cast<quint16>(nCounter), Gateway_t(), 3);

        QCOMPARE(rig.HeartbeatUpdates(), bAccepted ? 1 : 0);
        const QVariant productBefore = nLast >= 0 ? QVariant(98u) : QVariant();
        QCOMPARE(rig.Value(Item::sProductId), bAccepted ? QVariant(3u) : productBefore);
        // Ignored or not, a heartbeat keeps the range timer running.
        QTRY_COMPARE(rig.Value(Item::sInControlRange), QVariant(false));
    }

    void SilenceTakesTheTransmitterOutOfRange()
    {
        // A short first timeout member lets the range lapse within QTRY_COMPARE's wait.
        Rig_t rig("42", {200});
        rig.source.SendHeartbeat(42, 1);
        QCOMPARE(rig.Value(Item::sInControlRange), QVariant(true));

        MessageCapture capture;
        // Product 2 is unsupported: one debug message names the device and the product, and
        // nothing from this heartbeat is applied.
        rig.source.SendHeartbeat(42, 2, Gateway_t(), 2);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {TransmitterDevice::s_sUnsupportedProduct, "42", "2"}), 1);
        QCOMPARE(rig.Value(Item::sInControlRange), QVariant(true));
        // The counter is still 1, another sign that the heartbeat was dropped.
        QCOMPARE(rig.Value(Item::sHeartbeatCounter), QVariant(1u));

        // With no further heartbeat, both range flags turn false once the timeout passes.
        QTRY_COMPARE(rig.Value(Item::sInControlRange), QVariant(false));
        QCOMPARE(rig.Value(Item::sInMonitorRange), QVariant(false));
        // The devices stay: only their range changes.
        QCOMPARE(rig.Value(Item::sProductId), QVariant(98u));
    }

    // ---- Gateways that hear it --------------------------------------------------------------

    void TheLoudestFreshGatewayIsTheBest()
    {
        Rig_t rig("42");
        Gateway_t first{"gw-A", -60, 11};
        Gateway_t second{"gw-B", -60, 12};
        rig.source.SendHeartbeat(42, 1, first);
        rig.source.SendHeartbeat(42, 1, second);
        // Gateways are listed in the order they were first heard.
        QCOMPARE(rig.Gateways(), (QStringList{"gw-A", "gw-B"}));
        // At equal RSSI the gateway heard first stays the best.
        QCOMPARE(rig.Value(Item::sMaxRssiGatewayId), QVariant("gw-A"));
        QCOMPARE(rig.Value(Item::sMaxRssi), QVariant(-60));
        QCOMPARE(rig.Value(Item::sMaxRssiGatewayRfChannel), QVariant(11u));
        // The same heartbeat heard twice is applied once.
        QCOMPARE(rig.HeartbeatUpdates(), 1);

        // A frame that is no heartbeat still refreshes the gateway that relayed it.
        const QByteArray identify = RelayedFrameSource::CommandFrame(CommandId_e::IdentifyMe, 42);
        // A relay through gw-B at -50 now beats gw-A's -60, so gw-B and its channel 12 become the
        // best.
        second.nRssi = -50;
        rig.source.Send(RelayedFrameSource::Relay(identify, second));
        QCOMPARE(rig.GatewayValue("gw-B", Item::RssiMap::sRssi), QVariant(-50));
        QCOMPARE(rig.Value(Item::sMaxRssiGatewayId), QVariant("gw-B"));
        QCOMPARE(rig.Value(Item::sMaxRssi), QVariant(-50));
        QCOMPARE(rig.Value(Item::sMaxRssiGatewayRfChannel), QVariant(12u));

        // gw-A has relayed nothing for 11 s: the next relay of anyone drops it.
        first.nRssi = -20;
        // gw-A's relay at -20 is applied, then its timestamp is set 11 seconds back by hand.
        rig.source.SendHeartbeat(42, 2, first);
        rig.pDevice->GetAttributes()->SetValue(NestedItems_t{{Item::sRssiList, "gw-A"}}, Item::RssiMap::sTimestamp,
                                               QDateTime::currentDateTime().addSecs(-11));
        // The relay through gw-B drops gw-A before the best is chosen, so gw-B becomes best at -70
        // though weaker than gw-A's last -20.
        second.nRssi = -70;
        rig.source.Send(RelayedFrameSource::Relay(identify, second));
        QCOMPARE(rig.Gateways(), QStringList{"gw-B"});
        QCOMPARE(rig.Value(Item::sMaxRssiGatewayId), QVariant("gw-B"));
        QCOMPARE(rig.Value(Item::sMaxRssi), QVariant(-70));
    }

    void RelaysThatDoNotOpenAreDropped_data()
    {
        using Source = RelayedFrameSource;
        const QByteArray heartbeat = Source::HeartbeatFrame(Source::Heartbeat(98, 1), 42);
        QTest::addColumn<DevicePayload::Ptr_t>("pPayload");
        QTest::addColumn<QStringList>("message");
        QTest::addColumn<bool>("bGatewayListed");
        QTest::addColumn<bool>("bHeartbeatApplied");

        // A relay packet is refused when it cannot be opened, so no gateway is listed.
        const QStringList relayRefused{TransmitterDevice::s_sInvalidRelayPacket, "42"};
        const QStringList frameRefused{TransmitterDevice::s_sInvalidFramePacket, "42"};
        // Relay data shorter than 5 bytes is refused as a relay packet; from 5 bytes it opens and
        // the gateway is listed, but the frame inside is refused.
        QTest::newRow("3 bytes of relay data") << Source::RawRelay(Hex("01 C4 02"), "42") << relayRefused << false
                                               << false;
        QTest::newRow("4 bytes of relay data") << Source::RawRelay(Hex("01 C4 02 00"), "42") << relayRefused << false
                                               << false;
        QTest::newRow("5 bytes of relay data") << Source::RawRelay(Hex("01 C4 02 00 00"), "42") << frameRefused << true
                                               << false;
        // A relay that opens lists its gateway even when the frame is refused, as in the
        // bad-checksum and frame type 5 rows.
        QTest::newRow("bad checksum") << Source::Relay(Source::WithBadChecksum(heartbeat)) << frameRefused << true
                                      << false;
        QTest::newRow("good checksum") << Source::Relay(Source::WithChecksum(heartbeat)) << QStringList() << true
                                       << true;
        QTest::newRow("frame type 5") << Source::Relay(Source::TypedFrame(5, 42)) << frameRefused << true << false;
        // Frame types 6 and 7 pass without a message but are no heartbeat, so nothing is applied.
        QTest::newRow("frame type 6") << Source::Relay(Source::TypedFrame(6, 42)) << QStringList() << true << false;
        QTest::newRow("frame type 7") << Source::Relay(Source::TypedFrame(7, 42)) << QStringList() << true << false;

        // The device's own outgoing payload type is fed back to it and refused before the relay is
        // read, so no gateway is listed.
        auto pForeign = Source::Relay(heartbeat);
        pForeign->type = VRN::Zarn::DevicePayload::TransmitterFrame;
        QTest::newRow("payload type 3") << pForeign
                                        << QStringList{TransmitterDevice::s_sCannotHandlePayloadType, "3", "42"}
                                        << false << false;
    }

    void RelaysThatDoNotOpenAreDropped()
    {
        QFETCH(DevicePayload::Ptr_t, pPayload);
        QFETCH(QStringList, message);
        QFETCH(bool, bGatewayListed);
        QFETCH(bool, bHeartbeatApplied);
        Rig_t rig("42");
        MessageCapture capture;
        rig.source.Send(pPayload);
        // An empty message means the row expects no particular message.
        if (!message.isEmpty())
        {
            QCOMPARE(capture.Logged(MessageCapture::Debug, message), 1);
        }
        // value(0) gives an empty string for an empty list, so rows without a message count as not
        // refused.
        const bool bFrameRefused = message.value(0) == TransmitterDevice::s_sInvalidFramePacket;
        // An invalid-frame message must appear only in the rows that expect one; a refused relay
        // must not also log a refused frame.
        QCOMPARE(capture.LoggedStartingWith(MessageCapture::Debug, {TransmitterDevice::s_sInvalidFramePacket}),
                 bFrameRefused ? 1 : 0);
        QCOMPARE(rig.Gateways().size(), bGatewayListed ? 1 : 0);
        QCOMPARE(rig.HeartbeatUpdates(), bHeartbeatApplied ? 1 : 0);
    }
};

// Runs the tests under a QCoreApplication whose event loop the device's timers and the
// QTRY_COMPARE waits need; the moc include follows because the Q_OBJECT class is declared in this
// file.
QTEST_GUILESS_MAIN(TransmitterDeviceTest)
#include "tst_transmitter_device.moc"
