/*
 * Tests the shared device layer through two minimal subclasses. BareDevice counts the requests
 * that reach its overrides. TestReceiver builds a receiver tree whose fixed channels start active
 * and connected. The tests cover the device's schema copy, event-loop delivery of tree changes and
 * requests, disconnection signals, DummyConnector refusing every transfer, and
 * ExternalDevicePayload splitting a leading settings block from the payload. They also pin the
 * default receiver attribute shape.
 */
#include "core/MapAttributeItem.h"
#include "devices/DummyConnector.h"
#include "devices/ExternalDevicePayload.h"
#include "devices/GenericDevice.h"
#include "devices/ReceiverDevice.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::AttributeItem;
using VRN::DeviceAttributes;
using VRN::Test::MessageCapture;

namespace
{

// The device base with nothing of a family: it records the requests it receives.
class BareDevice : public VRN::Device
{
public:
    // Passes the schema and id straight to Device; the tests show the device then works on its own
    // copy of the schema.
    BareDevice(const QSharedPointer<DeviceAttributes>& pSchema, const QString& sId) : Device(pSchema, sId) {}

    bool Init() override { return true; }
    void Close() override {}
    void SetConfig(const AttributeItem::ItemViewList_t&) override { ++nSetConfigCalls; }
    void SendCommand(const AttributeItem::ItemViewList_t&) override { ++nSendCommandCalls; }
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t) override { ++nPayloads; }
    VRN::Connector::Ptr_t GetConnector() const override { return {}; }

    // The counters show whether a request ran during the call or later from the event loop.
    int nSetConfigCalls = 0;
    int nSendCommandCalls = 0;
    int nPayloads = 0;
};

// A receiver whose channels are fixed by the test.
class TestReceiver : public VRN::ReceiverDevice
{
public:
    explicit TestReceiver(const QStringList& channels) : ReceiverDevice("receiver", "rx-1"), m_Channels(channels)
    {
        for (const QString& sChannel : channels)
        {
            // Each channel gets its default subtree under channels/<id> and is marked active, so
            // disconnection has something to clear.
            CreateDefaultChannelAttributesMap("receiver", "uuid-1", "rx-1", sChannel, GetAttributes());
            GetAttributes()->SetValue({{"channels", sChannel}}, "active", true);
        }
        // connected starts true so the test can see OnDisconnected clear it.
        GetAttributes()->SetValue("connected", true);
    }

    QStringList GetAllChannels() override { return m_Channels; }
    bool Init() override { return true; }
    void Close() override {}
    void SetConfig(const AttributeItem::ItemViewList_t&) override {}
    void SendCommand(const AttributeItem::ItemViewList_t&) override {}
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t) override {}
    VRN::Connector::Ptr_t GetConnector() const override { return {}; }

private:
    QStringList m_Channels;
};

} // namespace

class DeviceBaseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void DeviceKeepsItsOwnCopyOfTheSchema()
    {
        auto pSchema = QSharedPointer<DeviceAttributes>::create("lm60Transmitter");
        BareDevice device(pSchema, "A1");
        QCOMPARE(device.GetId(), QStringLiteral("A1"));
        QCOMPARE(device.GetFamily(), QStringLiteral("lm60Transmitter"));
        device.GetAttributes()->SetValue(DeviceAttributes::Item::sFirmwareVersion, "2.0.0.0");
        QCOMPARE(device.GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), QStringLiteral("2.0.0.0"));
        // The schema keeps its own firmware version, so the device wrote to a copy.
        QVERIFY(pSchema->GetValue(DeviceAttributes::Item::sFirmwareVersion) != device.GetValue(DeviceAttributes::Item::sFirmwareVersion));
        QVERIFY(!device.IsUpdating());
        // Bare defaults: not updating, not updateable, firmware requests refused, connected, and
        // with no connector every connector query is empty, invalid or null.
        QVERIFY(!device.IsUpdateable());
        QVERIFY(!device.RequestFirmwareUpdate("any"));
        QVERIFY(device.IsConnected());
        QVERIFY(device.GetConnectorId().isEmpty());
        QVERIFY(device.GetConnectorProtocol().isEmpty());
        QVERIFY(!device.GetConnectorValue("protocol").isValid());
        QVERIFY(device.GetConnectorAttributes().isNull());
    }

    void NullSchemaGivesARandomIdAndAWarning()
    {
        MessageCapture capture;
        BareDevice device(nullptr, "ignored");
        // With a null schema the given id is dropped for a 36-character random one, and the
        // warning names that new id.
        QCOMPARE(device.GetId().size(), 36);
        QVERIFY(device.GetFamily().isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Device created with invalid connector or attributes", device.GetId()}),
                 1);
    }

    void TreeChangesAreRelayedOnlyFromTheEventLoop()
    {
        BareDevice device(QSharedPointer<DeviceAttributes>::create("fam"), "A1");
        QSignalSpy spy(&device, &VRN::Device::AttributesUpdated);
        device.GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateProgress, 50);
        // Nothing is emitted during SetValue; QTRY_COMPARE runs the event loop until the relayed
        // signal arrives, carrying family then id.
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("fam"));
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("A1"));
    }

    void RequestsQueueExceptPayloadsOnTheOwnThread()
    {
        BareDevice device(QSharedPointer<DeviceAttributes>::create("fam"), "A1");
        device.RequestSetConfig({});
        device.RequestSendCommand({});
        // Config and command requests are queued, so the counters stay 0 until the event loop
        // runs.
        QCOMPARE(device.nSetConfigCalls, 0);
        QCOMPARE(device.nSendCommandCalls, 0);
        device.RequestSendDevicePayload(QSharedPointer<VRN::DevicePayload>::create());
        // A payload request made on the device's own thread reaches ReadDevicePayload at once.
        QCOMPARE(device.nPayloads, 1);
        QTRY_COMPARE(device.nSetConfigCalls, 1);
        QTRY_COMPARE(device.nSendCommandCalls, 1);
    }

    void DisconnectionIsReportedWithTheId()
    {
        BareDevice device(QSharedPointer<DeviceAttributes>::create("fam"), "A1");
        QSignalSpy spy(&device, &VRN::Device::Disconnected);
        // Disconnected is emitted during the call and carries the device id.
        device.OnDisconnected();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("A1"));
    }

    void DummyConnectorRefusesEveryTransfer()
    {
        MessageCapture capture;
        VRN::DummyConnector connector("d-1");
        QCOMPARE(connector.GetProtocol(), QStringLiteral("dummy"));
        // The connector reports connected and initialised, yet Open, Write and Read all fail, each
        // logging one debug message with the connector id.
        QVERIFY(connector.IsConnected());
        QVERIFY(connector.Init());
        QByteArray bytes;
        QVERIFY(!connector.Open());
        QVERIFY(!connector.Write("x"));
        QVERIFY(!connector.Read(bytes));
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Failed to open a dummy connector", "d-1"}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Failed to write to a dummy connector", "d-1"}), 1);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Failed to read from a dummy connector", "d-1"}), 1);
    }

    void ConnectorCopiesOwnTheirTree()
    {
        auto pSource = QSharedPointer<VRN::DummyConnector>::create("d-1");
        pSource->GetAttributes()->AddProperty("serialNumber", AttributeItem::String, "S1");
        // Construction from another connector copies id, protocol and tree; editing the copy
        // leaves the source at S1.
        VRN::DummyConnector copy(pSource);
        QCOMPARE(copy.GetId(), QStringLiteral("d-1"));
        QCOMPARE(copy.GetProtocol(), QStringLiteral("dummy"));
        QCOMPARE(copy.GetValue("serialNumber").toString(), QStringLiteral("S1"));
        copy.SetValues({AttributeItem::ItemView_t("serialNumber", "S2")});
        QCOMPARE(copy.GetValue("serialNumber").toString(), QStringLiteral("S2"));
        QCOMPARE(pSource->GetValue("serialNumber").toString(), QStringLiteral("S1"));
    }

    void DiscoveryPayload_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("block") << QByteArray("<VRN>{\"a\":1}</VRN>XYZ") << QVariantMap{{"a", 1}} << QByteArray("XYZ");
        // A complete block at the start is cut off even when its content is not a JSON object;
        // settings stay empty and the payload is what follows.
        QTest::newRow("not json") << QByteArray("<VRN>nope</VRN>XYZ") << QVariantMap() << QByteArray("XYZ");
        QTest::newRow("json array") << QByteArray("<VRN>[1]</VRN>XYZ") << QVariantMap() << QByteArray("XYZ");
        // With no stop tag, or a block not at offset 0, the bytes are kept whole and no settings
        // are read.
        QTest::newRow("no stop tag") << QByteArray("<VRN>{\"a\":1}XYZ") << QVariantMap()
                                     << QByteArray("<VRN>{\"a\":1}XYZ");
        QTest::newRow("no block") << QByteArray("XYZ") << QVariantMap() << QByteArray("XYZ");
        QTest::newRow("block not at start") << QByteArray("X<VRN>{\"a\":1}</VRN>YZ") << QVariantMap()
                                            << QByteArray("X<VRN>{\"a\":1}</VRN>YZ");
        QTest::newRow("empty") << QByteArray() << QVariantMap() << QByteArray();
        // Seven bytes with a zero byte inside; the start tag appears, but not at the start.
        QTest::newRow("binary") << QByteArray("\x00\xff<VRN>", 7) << QVariantMap() << QByteArray("\x00\xff<VRN>", 7);
    }

    void DiscoveryPayload()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVariantMap, settings);
        QFETCH(QByteArray, payload);
        const VRN::ExternalDevicePayload parsed(bytes);
        QCOMPARE(parsed.GetSettings(), settings);
        QCOMPARE(parsed.GetPayload(), payload);
    }

    void DiscoveryPayloadRoundTrip()
    {
        VRN::ExternalDevicePayload payload(QByteArray("XYZ"));
        // Without settings the simulated payload is the plain payload; with settings a compact
        // JSON block is prepended, and parsing it again gives back both parts.
        QCOMPARE(payload.BuildSimulatedPayload(), QByteArray("XYZ"));
        payload.SetSettings({{"a", 1}});
        QCOMPARE(payload.BuildSimulatedPayload(), QByteArray("<VRN>{\"a\":1}</VRN>XYZ"));
        const VRN::ExternalDevicePayload reparsed(payload.BuildSimulatedPayload());
        QCOMPARE(reparsed.GetSettings(), payload.GetSettings());
        QCOMPARE(reparsed.GetPayload(), QByteArray("XYZ"));
    }

    void DiscoveryPayloadWithoutStopTagIsParsedOnce()
    {
        // A huge payload that opens a block and never closes it is searched once, not per byte.
        const QByteArray bytes = QByteArray("<VRN>") + QByteArray(8 * 1024 * 1024, '<');
        const VRN::ExternalDevicePayload parsed(bytes);
        // Every byte, tag included, stays in the payload because no stop tag follows.
        QCOMPARE(parsed.GetPayload().size(), bytes.size());
    }

    void PlaceholderServesItsTransportId()
    {
        VRN::GenericDevice placeholder("FT232R USB UART::A1B2");
        // The transport id serves as both device id and connector id, with protocol dummy and
        // family genericDevice.
        QCOMPARE(placeholder.GetId(), QStringLiteral("FT232R USB UART::A1B2"));
        QCOMPARE(placeholder.GetConnectorId(), placeholder.GetId());
        QCOMPARE(placeholder.GetConnectorProtocol(), QStringLiteral("dummy"));
        QCOMPARE(placeholder.GetFamily(), QStringLiteral("genericDevice"));
        QVERIFY(placeholder.Init());
        QVERIFY(!placeholder.IsUpdateable());
        QVERIFY(placeholder.IsConnected());
    }

    void ReceiverLosingItsTransportDeactivatesEveryChannel_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::newRow("two channels") << QStringList{"1", "2"};
        // With no channels, only the connected flag can change.
        QTest::newRow("no channels") << QStringList();
    }

    void ReceiverLosingItsTransportDeactivatesEveryChannel()
    {
        QFETCH(QStringList, channels);
        TestReceiver receiver(channels);
        QSignalSpy spy(&receiver, &VRN::Device::Disconnected);
        receiver.OnDisconnected();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(receiver.GetValue("connected").toBool(), false);
        for (const QString& sChannel : channels)
        {
            QCOMPARE(receiver.GetAttributes()->GetValue({{"channels", sChannel}}, "active").toBool(), false);
            QCOMPARE(receiver.GetAttributes()->GetValue({{"channels", sChannel}}, "deviceUuid").toString(),
                     QStringLiteral("uuid-1"));
        }
        QCOMPARE(receiver.GetAttributes()->GetIdsList("channels"), channels);
    }

    void ReceiverTreeShape()
    {
        const auto pTree = VRN::ReceiverDevice::GetDefaultDeviceAttributesMap("receiver");
        QVERIFY(pTree->IsConfig("deviceId"));
        QVERIFY(pTree->IsStatus("connected"));
        QCOMPARE(pTree->GetValueType("connected"), uint32_t(AttributeItem::Boolean));
        QVERIFY(pTree->IsProperty("macAddress"));
        QVERIFY(pTree->GetIdsList("channels").isEmpty());

        VRN::ReceiverDevice::CreateDefaultChannelAttributesMap("receiver", "u", "d", "1", pTree);
        // The channel map's converted size minus one entry is pinned, so adding or removing a
        // default channel item fails here.
        QCOMPARE(pTree->GetNestedMapAttributeItem({{"channels", "1"}})->Convert().toMap().size() - 1, 54);

        // Channel 7 was never created; the antenna and slot helpers add the path to it as they
        // build their subtrees.
        VRN::ReceiverDevice::CreateDefaultChannelAntennaAttributesMap("7", "A", pTree);
        QVERIFY(pTree->Contains({{"channels", "7"}, {"antennas", "A"}}, "rssiLedBitmapF2"));
        VRN::ReceiverDevice::CreateDefaultChannelSlotAttributesMap("7", "S", pTree);
        QVERIFY(pTree->IsConfig({{"channels", "7"}, {"slots", "S"}}, "slotTxDeviceId"));
        QCOMPARE(pTree->GetValueType({{"channels", "7"}, {"slots", "S"}}, "slotRfPower"),
                 uint32_t(AttributeItem::UnsignedInteger));
    }
};

QTEST_GUILESS_MAIN(DeviceBaseTest)
#include "tst_device_base.moc"
