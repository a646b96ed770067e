/*
 * Drives the charge dock simulation through its controller and checks the UDP traffic the docks
 * send. A ChargeDockListener collects discovery datagrams and framed heartbeats, and FirstTick
 * picks out one complete heartbeat round: a device heartbeat followed by eight bay heartbeats.
 * Other tests check how ids are accepted and encoded, which address the datagrams are sent from,
 * and that a closed dock sends nothing. The last group calls SimulatedBayStep::Next directly,
 * without sockets, to pin how a bay's charge level, state and voltage move in one step.
 */
#include "core/ChargeDockAttributes.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "simulation/SimulatedBayStep.h"
#include "simulation/ZarnSimulatedChargeDockController.h"
#include "simulation/ZarnSimulatedChargeDockDevice.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/ChargeDockListener.h"
#include "tests/support/net/ControllerRequests.h"
#include "tests/support/net/NamespaceAddresses.h"

#include <QUdpSocket>
#include <QtTest>

using VRN::SimulatedDeviceController;
using VRN::Test::ChargeDockListener;
using VRN::Test::ControllerRequests;
using VRN::Zarn::SimulatedBayStep;
using VRN::Zarn::SimulatedChargeDockController;
using VRN::Zarn::SimulatedChargeDockDevice;
using CommandId_e = ChargeDockListener::CommandId_e;
using Payload = VRN::Zarn::ChargeDockDevicePayload::Packet::Payload;
using VRN::Test::MessageCapture;

namespace
{

// One copy of every datagram: the docks send through this interface only.
const QString s_sInterface = QStringLiteral("vrn0");
// Milliseconds allowed for a full tick of nine heartbeats to arrive.
constexpr int s_nTickWait = 5000;

QByteArray Hex(const char* szHex)
{
    return QByteArray::fromHex(szHex);
}

// Settings for one dock sending on s_sInterface; tests add further keys such as the sender address
// to the returned map.
QVariantMap Dock(const QString& sId)
{
    return {{"deviceId", sId}, {"networkInterface", s_sInterface}};
}

// The exact answer the controller gives when an add succeeds, for comparison with QCOMPARE.
SimulatedDeviceController::Response_t Added(const QString& sId)
{
    return {SimulatedDeviceController::Success, {"Device added successfully - zarnSimulatedChargeDock - " + sId}};
}

// The heartbeats of the dock's first complete tick: the device heartbeat and then every bay's.
QList<ChargeDockListener::Frame_t> FirstTick(const ChargeDockListener& listener, quint32 dwDockId)
{
    // The listener keeps receiving while the test waits, so the filtering is repeated on a fresh
    // copy of its frames each time it is checked.
    const auto heartbeats = [&] {
        QList<ChargeDockListener::Frame_t> frames = listener.Frames(dwDockId);
        frames.removeIf([](const ChargeDockListener::Frame_t& frame) {
            return frame.command != CommandId_e::DeviceHeartbeat && frame.command != CommandId_e::BayHeartbeat;
        });
        // Frames from before the first device heartbeat belong to a tick whose start was missed,
        // so they are dropped and can't be counted as a full tick.
        while (!frames.isEmpty() && frames.first().command != CommandId_e::DeviceHeartbeat)
        {
            frames.removeFirst();
        }
        return frames;
    };
    // Nine frames make up a tick: one device heartbeat and eight bay heartbeats. A timeout returns
    // an empty list, so the caller's size check fails as 0 against 9.
    if (!QTest::qWaitFor([&] { return heartbeats().size() >= 9; }, s_nTickWait))
    {
        return {};
    }
    // A later tick may already have started arriving, so only the first nine frames are kept.
    return heartbeats().mid(0, 9);
}

} // namespace

class SimulatedChargeDockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    // A new controller numbers its docks' frames from 1, whatever ran before in the process.
    void TheFirstTick()
    {
        ChargeDockListener listener;
        QVERIFY(listener.IsListening());
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        // The controller is built after the listener, so the dock's first frames arrive while the
        // listener is already receiving.
        QCOMPARE(requests.Add(Dock("1")), Added("1"));
        const QList<ChargeDockListener::Frame_t> frames = FirstTick(listener, 1);
        QCOMPARE(frames.size(), 9);

        // The packet is put together from literal pieces and zero runs. The size check below
        // catches a miscounted piece before the contents are compared.
        const QByteArray expectedHeartbeat =
            Hex("11 22 00 03 11 5C 01 5C 5D 00 01 00 00 00 01 00 01 00 01") + QByteArray("SIMVRN") +
            QByteArray(26, '\0') + Hex("01 00") + QByteArray(18, '\0') + Hex("63 00 00 00 63 00 00 00 63 00 00 08") +
            QByteArray(12, '\0') + Hex("02 00 00 E3 9C");
        QCOMPARE(expectedHeartbeat.size(), 100);
        QCOMPARE(frames.at(0).packet, expectedHeartbeat);

        for (int i = 1; i < frames.size(); ++i)
        {
            const ChargeDockListener::Frame_t& frame = frames.at(i);
            QCOMPARE(frame.command, CommandId_e::BayHeartbeat);
            // Transaction ids run in sending order from 1. The device heartbeat takes 1, so frame
            // i carries i + 1 and the bays take 2 to 9.
            QCOMPARE(frame.wTransactionId, quint16(i + 1));
            QCOMPARE(frame.record.size(), 68);
            const Payload::BayHeartbeat_t bay = Payload::DecodeBayHeartbeat(frame.record);
            QCOMPARE(bay.byVersion, quint8(2));
            // Bays are reported in index order, so the bay heartbeat at frame i describes bay i -
            // 1.
            QCOMPARE(bay.byBayIndex, quint8(i - 1));
            // Only modes 0, 1 and 3 may appear in a new bay, and these are the modes that ABayStep
            // shows moving the charge level.
            QVERIFY(bay.byMode == 0 || bay.byMode == 1 || bay.byMode == 3);
            QCOMPARE(bay.wChargeRate, quint16(100));
            QCOMPARE(bay.wDischargeRate, quint16(80));
            QCOMPARE(bay.byStorageSoc, quint8(80));
            QCOMPARE(bay.wCycleTarget, quint16(5));
            // Voltage follows the charge level linearly; for example, SoC 40 gives 3200 + 8 * 40 =
            // 3520, the same value as the "charging at 40" bay step row.
            QCOMPARE(bay.wBatteryVoltage, quint16(3200 + 8 * bay.byBatterySoc));
            QVERIFY(bay.nBatteryTemp >= 23 && bay.nBatteryTemp <= 28);
            // Every bay is on its first heartbeat, whatever ran earlier in the process.
            QCOMPARE(bay.wHeartbeatCounter, quint16(1));
            QCOMPARE(bay.dwSamplesSinceMidnight, 70312u);
            QCOMPARE(bay.wBatteryFullCapacity, quint16(2200));
            QVERIFY(bay.dwBatterySerialNumber >= 1 && bay.dwBatterySerialNumber <= 1000000);
            QVERIFY(bay.byHoursRemaining >= 1 && bay.byHoursRemaining <= 25);
        }
        QCOMPARE(requests.Remove("1"), SimulatedDeviceController::Response_t(SimulatedDeviceController::Success,
                                                                             {"Device removed successfully"}));
    }

    // Both docks send on the same interface and the listener sorts frames by the dock id inside
    // them, so each dock's tick can be checked on its own.
    void DocksOnOneAddressKeepTheirOwnIds()
    {
        ChargeDockListener listener;
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        requests.Add(Dock("5"));
        requests.Add(Dock("6"));
        const auto fifth = FirstTick(listener, 5);
        const auto sixth = FirstTick(listener, 6);
        QCOMPARE(fifth.size(), 9);
        QCOMPARE(sixth.size(), 9);
        // A tick's frames carry consecutive numbers, whatever the other dock sends.
        for (const auto& tick : {fifth, sixth})
        {
            QCOMPARE(tick.at(0).command, CommandId_e::DeviceHeartbeat);
            for (int i = 1; i < tick.size(); ++i)
            {
                // The numbers must be consecutive within each dock. If both docks shared one
                // counter, frames from the other dock would leave gaps.
                QCOMPARE(tick.at(i).wTransactionId, quint16(tick.at(0).wTransactionId + i));
            }
        }
        // PrepareToQuit closes the docks, so nothing keeps sending after the test ends.
        controller.PrepareToQuit();
    }

    void TheDiscoveryNamesTheDock_data()
    {
        QTest::addColumn<QString>("sId");
        QTest::addColumn<QByteArray>("dockId");
        // The id is sent as four little-endian bytes: 7 becomes 07 00 00 00 and the largest 32-bit
        // value becomes FF FF FF FF.
        QTest::newRow("7") << "7" << Hex("07 00 00 00");
        // Leading zeros are accepted, and the encoded id is the same as for "7".
        QTest::newRow("leading zeros") << "007" << Hex("07 00 00 00");
        QTest::newRow("0") << "0" << Hex("00 00 00 00");
        QTest::newRow("largest") << "4294967295" << Hex("FF FF FF FF");
    }

    void TheDiscoveryNamesTheDock()
    {
        QFETCH(QString, sId);
        QFETCH(QByteArray, dockId);
        ChargeDockListener listener;
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Dock(sId)), Added(sId));
        // The first discovery leaves while the dock starts.
        QTRY_COMPARE(listener.Discoveries().size(), 1);
        // The expected datagram is 9 name bytes, 23 zero bytes, the 4 id bytes and 8 zero bytes,
        // 44 bytes in all.
        const QByteArray expected = QByteArray("WD-Corvid") + QByteArray(23, '\0') + dockId + QByteArray(8, '\0');
        QCOMPARE(listener.Discoveries().at(0).datagram, expected);
        QVERIFY(listener.Discoveries().at(0).bValid);
        controller.PrepareToQuit();
    }

    void OnlyDecimal32BitIdsAreDocks_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<bool>("bAccepted");
        // 4294967296 is 2^32, one more than the largest id, so it does not fit in the four bytes
        // the dock sends.
        QTest::newRow("above 32 bits") << Dock("4294967296") << false;
        QTest::newRow("negative") << Dock("-1") << false;
        QTest::newRow("letters") << Dock("7a") << false;
        QTest::newRow("empty") << Dock("") << false;
        // A dock without any deviceId is refused just like one with an empty id.
        QTest::newRow("missing") << QVariantMap{{"networkInterface", s_sInterface}} << false;
        QTest::newRow("zero") << Dock("0") << true;
        QTest::newRow("leading zeros") << Dock("007") << true;
    }

    void OnlyDecimal32BitIdsAreDocks()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(bool, bAccepted);
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        // The id is kept exactly as given, so "007" stays "007" in GetDeviceIds; for the missing
        // row the lookup gives an empty string.
        const QString sId = settings.value("deviceId").toString();
        const SimulatedDeviceController::Response_t expected =
            bAccepted ? Added(sId)
                      : SimulatedDeviceController::Response_t(SimulatedDeviceController::AddDeviceFailed,
                                                              {"Failed to add device"});
        QCOMPARE(requests.Add(settings), expected);
        QCOMPARE(controller.GetDeviceIds(), bAccepted ? QStringList({sId}) : QStringList());
        controller.PrepareToQuit();
    }

    // The dock only sends: a port that another program holds exclusively does not stop it.
    void ATakenPortDoesNotStopTheDock()
    {
        QUdpSocket blocker;
        // DontShareAddress takes the heartbeat port exclusively for this socket; the add must
        // still succeed because the dock never binds it.
        QVERIFY(blocker.bind(QHostAddress::AnyIPv4, ChargeDockListener::s_wHeartbeatPort,
                             QUdpSocket::DontShareAddress));
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        QCOMPARE(requests.Add(Dock("9")), Added("9"));
        controller.PrepareToQuit();
    }

    // Discovery and heartbeats leave from the dock's own address, one copy each.
    void ADockSendsFromItsOwnAddress()
    {
        // Range(1).first() returns a single address, which is added to the sandbox interface so
        // that the dock can send from it.
        const QHostAddress own = VRN::Test::NamespaceAddresses::Range(1).first();
        QVERIFY(VRN::Test::NamespaceAddresses::Add(s_sInterface, {own}));
        ChargeDockListener listener;
        QVERIFY(listener.IsListening());
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        QVariantMap settings = Dock("12");
        // sSenderIp selects the local address the dock sends from.
        settings.insert(SimulatedChargeDockDevice::Attributes::Settings::sSenderIp, own.toString());
        QCOMPARE(requests.Add(settings), Added("12"));
        const QList<ChargeDockListener::Frame_t> frames = FirstTick(listener, 12);
        QCOMPARE(frames.size(), 9);
        for (const ChargeDockListener::Frame_t& frame : frames)
        {
            QCOMPARE(frame.sender, own);
        }
        // One discovery confirms that each datagram is sent once and not once per interface.
        QCOMPARE(listener.Discoveries().size(), 1);
        QCOMPARE(listener.Discoveries().at(0).sender, own);
        controller.PrepareToQuit();
    }

    // An address that is not the computer's leaves the dock nothing to send from.
    void AnAddressNotOnTheComputerFailsTheDock()
    {
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        MessageCapture capture;
        QVariantMap settings = Dock("9");
        settings.insert(SimulatedChargeDockDevice::Attributes::Settings::sSenderIp, QStringLiteral("192.0.2.1"));
        // The address can't be bound, so Init fails; the controller answers with the generic
        // failure and logs the reason.
        QCOMPARE(requests.Add(settings), SimulatedDeviceController::Response_t(
                                             SimulatedDeviceController::AddDeviceFailed, {"Failed to add device"}));
        // The warning is matched by its parts, the message, the family and the id, and must appear
        // exactly once.
        QCOMPARE(capture.Logged(MessageCapture::Warning,
                                {"Failed to initialize simulated device", "zarnSimulatedChargeDock", "9"}),
                 1);
    }

    void WhatTheDockReceivesChangesNothing()
    {
        ChargeDockListener listener;
        SimulatedChargeDockController controller;
        ControllerRequests requests(controller);
        requests.Add(Dock("8"));
        // The modes of bays 0 to 7 come from the first tick, before anything is sent to the dock.
        const auto before = FirstTick(listener, 8);
        QCOMPARE(before.size(), 9);
        QList<quint8> modes;
        for (int i = 1; i < before.size(); ++i)
        {
            modes << Payload::DecodeBayHeartbeat(before.at(i).record).byMode;
        }
        // Commands on both ports and through the controller, and plain noise.
        const quint8 byOtherMode = modes.at(0) == 1 ? 0 : 1;
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(QStringLiteral("192.168.0.1")), 0));
        for (const quint16 wPort : {ChargeDockListener::s_wDiscoveryPort, ChargeDockListener::s_wHeartbeatPort})
        {
            // A well-formed config-set frame and 50 bytes of noise are sent to the multicast
            // group, first on the discovery port and then on the heartbeat port.
            sender.writeDatagram(VRN::Zarn::ChargeDockPacketBuilder::BuildBayConfigSetFramePacket(
                                     QStringLiteral("mode"), byOtherMode, 8, 0, 1, 0),
                                 QHostAddress(ChargeDockListener::s_sGroup), wPort);
            sender.writeDatagram(QByteArray(50, '\x11'), QHostAddress(ChargeDockListener::s_sGroup), wPort);
        }
        // The controller accepts the config and answers Success, yet the check below shows that
        // the reported mode does not change.
        QCOMPARE(requests.SetConfig("8", "bays;0", "mode", QString::number(byOtherMode)).first,
                 SimulatedDeviceController::Success);
        // Clearing the listener makes FirstTick wait for a tick that started after everything
        // above was sent.
        listener.Clear();
        const auto after = FirstTick(listener, 8);
        QCOMPARE(after.size(), 9);
        QCOMPARE(after.at(0).command, CommandId_e::DeviceHeartbeat);
        for (int i = 1; i < after.size(); ++i)
        {
            QCOMPARE(Payload::DecodeBayHeartbeat(after.at(i).record).byMode, modes.at(i - 1));
        }
        controller.PrepareToQuit();
    }

    void NothingLeavesAClosedDock()
    {
        // The device is built directly, without a controller, so Init and Close can be called in a
        // known order.
        SimulatedChargeDockDevice dock("3", Dock("3"));
        QVERIFY(!dock.IsConnected());
        QVERIFY(dock.Init());
        QVERIFY(dock.IsConnected());
        dock.Close();
        QVERIFY(!dock.IsConnected());
        ChargeDockListener listener;
        // The listener starts only after Close and waits 2.2 seconds for any frame; qWaitFor
        // returning false means nothing arrived.
        QVERIFY(!QTest::qWaitFor([&] { return !listener.Frames().isEmpty(); }, 2200));
        QVERIFY(listener.Discoveries().isEmpty());
    }

    void ABayStep_data()
    {
        QTest::addColumn<int>("nMode");
        QTest::addColumn<int>("nSoc");
        QTest::addColumn<int>("nRate");
        // The expected values are listed in the order the actual list is built below.
        QTest::addColumn<QList<int>>("expected"); // SoC, state, status, current, mV, to full, to empty, cycle
        // From 98 at step 3, the charge reaches 100 and the bay reports a completed cycle. A bay
        // already at 100 in the next row reports none.
        QTest::newRow("charges to full") << 0 << 98 << 3 << QList<int>{100, 2, 2, 0, 4000, 0, 0, 1};
        QTest::newRow("stays full") << 0 << 100 << 2 << QList<int>{100, 2, 2, 0, 4000, 0, 0, 0};
        // Charging adds the step to the charge level: 38 + 2 = 40. The current equals the charge
        // rate, 100, and the voltage is 3200 + 8 * 40 = 3520.
        QTest::newRow("charging at 40") << 0 << 38 << 2 << QList<int>{40, 3, 1, 100, 3520, 120, 0, 0};
        QTest::newRow("charges to 99") << 0 << 97 << 2 << QList<int>{99, 3, 1, 100, 3992, 2, 0, 0};
        // Discharging from 3 with step 5 stops at 0 rather than going negative, and the voltage
        // drops to 3200.
        QTest::newRow("discharges to empty") << 1 << 3 << 5 << QList<int>{0, 2, 0, 0, 3200, 0, 0, 0};
        // While discharging, the current is the negative discharge rate, -80.
        QTest::newRow("discharging at 40") << 1 << 42 << 2 << QList<int>{40, 4, 0, -80, 3520, 0, 80, 0};
        // Storage mode moves the level by one per step toward the storage level of 80, whatever
        // the step: 61 becomes 62 and 85 becomes 84.
        QTest::newRow("storage rises") << 3 << 61 << 5 << QList<int>{62, 2, 0, 0, 3696, 0, 0, 0};
        QTest::newRow("storage falls") << 3 << 85 << 5 << QList<int>{84, 2, 0, 0, 3872, 0, 0, 0};
        QTest::newRow("storage holds") << 3 << 80 << 5 << QList<int>{80, 2, 0, 0, 3840, 0, 0, 0};
        // Mode 7 is none of the handled modes, so the level stays at 50.
        QTest::newRow("another mode holds") << 7 << 50 << 5 << QList<int>{50, 2, 0, 0, 3600, 0, 0, 0};
    }

    void ABayStep()
    {
        QFETCH(int, nMode);
        QFETCH(int, nSoc);
        QFETCH(int, nRate);
        QFETCH(QList<int>, expected);
        SimulatedBayStep::Bay_t bay;
        bay.byMode = static_cast<quint8>(nMode);
        bay.nSoc = nSoc;
        bay.dwStorageSoc = 80;
        bay.dwChargeRate = 100;
        bay.dwDischargeRate = 80;
        // Next returns a result and does not change bay; the caller decides whether to keep the
        // new level.
        const SimulatedBayStep::Result_t step = SimulatedBayStep::Next(bay, nRate);
        const QList<int> actual{step.nSoc,
                                step.byBayState,
                                step.byChargeStatus,
                                step.nCurrent,
                                static_cast<int>(step.dwVoltage),
                                static_cast<int>(step.dwTimeToFull),
                                static_cast<int>(step.dwTimeToEmpty),
                                step.bCycleCompleted ? 1 : 0};
        QCOMPARE(actual, expected);
    }

    void AStorageBaySettlesAtItsLevel()
    {
        SimulatedBayStep::Bay_t bay;
        bay.byMode = SimulatedBayStep::Storage;
        bay.nSoc = 61;
        bay.dwStorageSoc = 80;
        QList<int> levels;
        for (int i = 0; i < 22; ++i)
        {
            // Each step is fed back into the bay, just as a running dock does between ticks.
            bay.nSoc = SimulatedBayStep::Next(bay, 4).nSoc;
            levels << bay.nSoc;
        }
        QList<int> expected;
        for (int nLevel = 62; nLevel <= 80; ++nLevel)
        {
            expected << nLevel;
        }
        // From 61, the 22 steps give 19 rising values, 62 to 80, and then three steps at 80, where
        // storage mode holds the level.
        expected << 80 << 80 << 80;
        QCOMPARE(levels, expected);
    }
};

QTEST_GUILESS_MAIN(SimulatedChargeDockTest)
#include "tst_simulated_charge_dock.moc"
