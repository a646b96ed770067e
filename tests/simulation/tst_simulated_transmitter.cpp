/*
 * Checks the simulated transmitter: the heartbeat frames it signals, its id and transaction
 * numbering, its random gap timer, its charge and temperature curves, and which ids its controller
 * accepts. Most tests build a device through Transmitter, which calls Init, then call
 * SendHeartbeat by hand and read each frame through Frames_t, a spy on DevicePayloadAvailable.
 * Frames are read at fixed offsets: a 12-byte header, whose bytes 4 and 5 hold the transaction id
 * and bytes 6 and 7 the source id, then the payload. TheFirstHeartbeatFrame is declared first
 * because it expects transaction id 1 from the process's first frame.
 */
#include "core/TransmitterDeviceAttributes.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "simulation/ZarnSimulatedTransmitterController.h"
#include "simulation/ZarnSimulatedTransmitterDevice.h"
#include "tests/support/net/ControllerRequests.h"

#include <QtTest>

using VRN::DevicePayload;
using VRN::SimulatedDeviceController;
using VRN::Zarn::SimulatedTransmitterController;
using VRN::Zarn::SimulatedTransmitterDevice;
using Item = VRN::TransmitterDeviceAttributes::Attributes::Item;

namespace
{

// Payload fields sit after the 12-byte header: charge at 12 + 67 = 79, status at 16, temperature
// at 93.
constexpr int s_nHeaderLength = 12;
constexpr int s_nChargeOffset = s_nHeaderLength + 67;
constexpr int s_nStatusOffset = s_nHeaderLength + 4;
constexpr int s_nTemperatureOffset = s_nHeaderLength + 81;

QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// Collects the frames a transmitter hands out.
struct Frames_t
{
    // The spy connects by signal signature string, so the same struct works on a controller and on
    // a device.
    explicit Frames_t(QObject* pSender) : spy(pSender, SIGNAL(DevicePayloadAvailable(VRN::DevicePayload::Ptr_t))) {}

    // Returns the data of the frame at nIndex. Last needs at least one frame, or it reads index
    // -1.
    QByteArray At(int nIndex) const { return spy.at(nIndex).at(0).value<DevicePayload::Ptr_t>()->data; }
    QByteArray Last() const { return At(static_cast<int>(spy.size()) - 1); }

    QSignalSpy spy;
};

// A started transmitter whose heartbeats the test sends itself; transmitters of one controller
// share its counter.
QSharedPointer<SimulatedTransmitterDevice> Transmitter(
    const QString& sId, const VRN::Zarn::TransactionCounter::Ptr_t& pCounter = VRN::Zarn::TransactionCounter::Ptr_t())
{
    // The result of Init is not checked here; NothingFollowsClose covers it.
    auto pDevice = QSharedPointer<SimulatedTransmitterDevice>::create(sId, QVariantMap(), pCounter);
    pDevice->Init();
    return pDevice;
}

// Reads a byte as unsigned, so values above 127 compare as the numbers the frame holds.
quint8 At(const QByteArray& bytes, int nOffset)
{
    return static_cast<quint8>(bytes.at(nOffset));
}

} // namespace

class SimulatedTransmitterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first frame of the process: it carries transaction id 1.
    void TheFirstHeartbeatFrame()
    {
        SimulatedTransmitterController controller;
        Frames_t frames(&controller);
        VRN::Test::ControllerRequests requests(controller);
        QCOMPARE(requests.Add({{"deviceId", "12345"}}).first, SimulatedDeviceController::Success);
        // The first heartbeat comes from the timer within 3000 ms, more than the longest gap of
        // 2001 ms.
        QVERIFY(frames.spy.wait(3000));
        const auto pPayload = frames.spy.at(0).at(0).value<DevicePayload::Ptr_t>();
        QCOMPARE(pPayload->type, int32_t(VRN::Zarn::DevicePayload::TransmitterFrame));
        QCOMPARE(pPayload->sourceDeviceId, QStringLiteral("12345"));
        QVERIFY(pPayload->targetDeviceIds.isEmpty());
        const QByteArray frame = pPayload->data;
        // 109 bytes: a 12-byte header, a 95-byte payload and 2 trailing bytes.
        QCOMPARE(frame.size(), 109);
        // Bytes 4 and 5 are transaction id 1, and bytes 6 and 7 are the source 12345 = 0x3039.
        QCOMPARE(frame.left(12), Hex("03 00 6D 02 00 01 30 39 00 01 00 46"));
        const QByteArray payload = frame.mid(12, 95);
        QCOMPARE(payload.left(7), Hex("62 00 00 00 20 10 4A"));
        QCOMPARE(payload.mid(37, 4), Hex("00 00 01 F5"));
        QCOMPARE(payload.mid(50, 16), QByteArray("SIMVRN") + QByteArray(10, '\0'));
        QCOMPARE(payload.mid(79, 2), Hex("00 02"));
        // The first charge is 96, the start of the saw tooth.
        QCOMPARE(At(payload, 67), quint8(96));
        const auto nTemperature = static_cast<qint8>(payload.at(81));
        // The first temperature lies between 20 and 31.
        QVERIFY(nTemperature >= 20 && nTemperature <= 31);
        QCOMPARE(frame.right(2), Hex("FF FF"));
        QCOMPARE(requests.Remove("12345").first, SimulatedDeviceController::Success);
    }

    void TheSourceIdIsTheDecimalIdCutTo16Bits_data()
    {
        QTest::addColumn<QString>("sId");
        QTest::addColumn<QByteArray>("source");
        QTest::newRow("12345") << "12345" << Hex("30 39");
        // 70000 = 0x11170, and keeping its low 16 bits gives 0x1170.
        QTest::newRow("70000") << "70000" << Hex("11 70");
        QTest::newRow("letters") << "abc" << Hex("00 00");
        // 4294967296 is 2^32, beyond 32 bits, and gets source 0 like an id without digits.
        QTest::newRow("above 32 bits") << "4294967296" << Hex("00 00");
    }

    void TheSourceIdIsTheDecimalIdCutTo16Bits()
    {
        QFETCH(QString, sId);
        QFETCH(QByteArray, source);
        const auto pDevice = Transmitter(sId);
        Frames_t frames(pDevice.data());
        pDevice->SendHeartbeat();
        QCOMPARE(frames.Last().mid(6, 2), source);
    }

    void TransmittersShareOneTransactionCounter()
    {
        // One counter shared by both devices, so alternating heartbeats must carry ids that rise
        // by one each time.
        const auto pCounter = VRN::Zarn::TransactionCounter::Ptr_t::create();
        const auto pFirst = Transmitter("1", pCounter);
        const auto pSecond = Transmitter("2", pCounter);
        Frames_t first(pFirst.data());
        Frames_t second(pSecond.data());
        QList<quint16> ids;
        for (int i = 0; i < 3; ++i)
        {
            pFirst->SendHeartbeat();
            // The transaction id is the big-endian 16-bit value at bytes 4 and 5.
            ids << qFromBigEndian<quint16>(first.Last().constData() + 4);
            pSecond->SendHeartbeat();
            ids << qFromBigEndian<quint16>(second.Last().constData() + 4);
        }
        for (int i = 1; i < ids.size(); ++i)
        {
            QCOMPARE(ids.at(i), quint16(ids.at(i - 1) + 1));
        }
    }

    void EveryGapIsDrawnFrom1000To2001Ms()
    {
        const auto pDevice = Transmitter("1");
        const auto* pTimer = pDevice->findChild<QTimer*>();
        QVERIFY(pTimer != nullptr && pTimer->isActive());
        QSet<int> gaps;
        for (int i = 0; i < 400; ++i)
        {
            // Each heartbeat sets a new interval, which is read before the next heartbeat.
            gaps << pTimer->interval();
            pDevice->SendHeartbeat();
        }
        QVERIFY(std::all_of(gaps.cbegin(), gaps.cend(), [](int nGap) { return nGap >= 1000 && nGap <= 2001; }));
        // Drawn anew each time.
        QVERIFY(gaps.size() > 100);
    }

    void TheChargeRunsASawToothBetween5And95()
    {
        const auto pDevice = Transmitter("1");
        Frames_t frames(pDevice.data());
        QList<int> charges;
        QList<int> statuses;
        // 92 + 90 + 3 = 185 heartbeats: down from 96 to 5, up from 6 to 95, then three more down.
        for (int i = 0; i < 92 + 90 + 3; ++i)
        {
            pDevice->SendHeartbeat();
            charges << At(frames.Last(), s_nChargeOffset);
            statuses << At(frames.Last(), s_nStatusOffset);
        }
        // Down from 97 to 5, where charging starts (status bit 3), up to 95, down again.
        QList<int> expectedCharges;
        QList<int> expectedStatuses;
        for (int nCharge = 96; nCharge >= 5; --nCharge)
        {
            expectedCharges << nCharge;
            // Status 0x28 adds bit 3 to 0x20 while charging, from 5 on the way down up to 94 on
            // the way up.
            expectedStatuses << (nCharge == 5 ? 0x28 : 0x20);
        }
        for (int nCharge = 6; nCharge <= 95; ++nCharge)
        {
            expectedCharges << nCharge;
            expectedStatuses << (nCharge == 95 ? 0x20 : 0x28);
        }
        expectedCharges << 94 << 93 << 92;
        expectedStatuses << 0x20 << 0x20 << 0x20;
        QCOMPARE(charges, expectedCharges);
        QCOMPARE(statuses, expectedStatuses);
        // The attribute holds the charge of the last frame, 92.
        QCOMPARE(pDevice->GetValue(Item::sBatteryStateOfCharge).toUInt(), 92u);
    }

    void TheTemperatureStepsStayInsideItsByte_data()
    {
        QTest::addColumn<int>("nStart");
        QTest::newRow("near the top") << 124;
        QTest::newRow("near the bottom") << -126;
    }

    void TheTemperatureStepsStayInsideItsByte()
    {
        QFETCH(int, nStart);
        const auto pDevice = Transmitter("1");
        // Starts next to the ends of the signed byte range, -128 to 127, so a step that wrapped
        // past them would show as a jump larger than 6.
        pDevice->GetAttributes()->SetValue(Item::sMcuTemperature, nStart);
        Frames_t frames(pDevice.data());
        int nPrevious = nStart;
        for (int i = 0; i < 300; ++i)
        {
            pDevice->SendHeartbeat();
            // The byte is read as signed.
            const int nTemperature = static_cast<qint8>(At(frames.Last(), s_nTemperatureOffset));
            QVERIFY2(qAbs(nTemperature - nPrevious) <= 6, qPrintable(QString::number(nTemperature)));
            // The attribute follows the value sent in each frame.
            QCOMPARE(pDevice->GetValue(Item::sMcuTemperature).toInt(), nTemperature);
            nPrevious = nTemperature;
        }
    }

    void NothingFollowsClose()
    {
        SimulatedTransmitterDevice device("1", {});
        QVERIFY(!device.IsConnected());
        QVERIFY(device.Init());
        QVERIFY(device.IsConnected());
        device.Close();
        QVERIFY(!device.IsConnected());
        Frames_t frames(&device);
        // 2200 ms is more than the longest gap of 2001 ms, so a running timer would have sent a
        // frame.
        QVERIFY(!frames.spy.wait(2200));
    }

    void AnyNonEmptyIdIsATransmitter_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("sExpected");
        QTest::newRow("letters") << QVariantMap{{"deviceId", "abc"}}
                                 << "Device added successfully - zarnSimulatedTransmitter - abc";
        QTest::newRow("no id") << QVariantMap{{"name", "x"}} << "Failed to add device";
        QTest::newRow("empty id") << QVariantMap{{"deviceId", ""}} << "Failed to add device";
    }

    // Any non-empty id is accepted, even one without digits; a missing or empty id gets the
    // generic failure.
    void AnyNonEmptyIdIsATransmitter()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(QString, sExpected);
        SimulatedTransmitterController controller;
        VRN::Test::ControllerRequests requests(controller);
        QCOMPARE(requests.Add(settings).second, QStringList({sExpected}));
        controller.PrepareToQuit();
    }
};

// Same runner as the gateway test: a QCoreApplication, with slots run in declaration order.
QTEST_GUILESS_MAIN(SimulatedTransmitterTest)
#include "tst_simulated_transmitter.moc"
