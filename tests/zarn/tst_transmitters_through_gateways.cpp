// Transmitters heard through gateways on the network, end to end: simulated transmitters whose
// heartbeats two simulated gateways relay over TCP to a real gateway controller, wired to the
// transmitter controller as its owner wires it. Runs inside the private network namespace.
#include "devices/zarn/GatewayController.h"
#include "devices/zarn/TransmitterController.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedTransmitterController.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/ControllerRequests.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using VRN::DevicePayload;
using VRN::SimulatedDeviceController;
using VRN::Test::ControllerRequests;
using VRN::Zarn::GatewayController;
using VRN::Zarn::TransmitterController;
using VRN::Zarn::TransmitterDevice;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;
using Item = TransmitterDevice::Attributes::Item;
using ZarnPayload = VRN::Zarn::DevicePayload;

namespace
{

// Each id names a simulated transmitter when Start adds it, and is also the id the host
// transmitter controller is asked about, so both sides must use the same ids.
const QStringList s_Transmitters{"101", "102", "103"};
// Passed to SetScannerPeriod before the gateway controller starts scanning for the simulated
// gateways.
constexpr unsigned int s_dwScanPeriod = 200;
// Finding the gateways, linking to them and hearing two heartbeats of every transmitter.
constexpr int s_nSettleWait = 60000;
// Shortened from 10 s so that the silences below stay short; heartbeats come every 1 to 2 s.
constexpr uint32_t s_dwRangeTimeout = 4000;
// Longest wait for any single change after a gateway is removed; it covers several range timeouts
// of s_dwRangeTimeout before an old entry has to be gone.
constexpr int s_nRangeWait = 20000;
// Bytes in front of the radio frame in a load payload; LoadedFrames matches the lifetime in the
// second of them and strips both.
constexpr int s_nLoadLeadLength = 2;
// The byte a power-mode frame carries at offset 11, as isPowerModeFor102 checks.
constexpr quint8 s_byPowerModeCommand = 67;

// Builds the map ControllerRequests::Add takes for a simulated gateway; each gateway needs its own
// port and MAC address.
QVariantMap SimulatedGateway(const QString& sId, int nPort, const QString& sMac)
{
    return {{"deviceId", sId}, {"port", nPort}, {"macAddress", sMac}};
}

// Reads the big-endian 16-bit word at nOffset and does no bounds check, so callers must first make
// sure nOffset + 2 bytes exist, as isPowerModeFor102 does with its size test.
quint16 Word(const QByteArray& bytes, int nOffset)
{
    return qFromBigEndian<quint16>(bytes.constData() + nOffset);
}

// Two simulated gateways relaying three simulated transmitters, and the host side: a gateway
// controller that finds the gateways and a transmitter controller wired to it both ways.
struct World_t
{
    // Members are built in declaration order, so both shared pointers exist before the request
    // helpers dereference them, and transmitters exists before the spy on its signal. Both spies
    // record from here on, before Start, so no emission is missed.
    World_t()
        : pSimulatedGateways(QSharedPointer<VRN::Zarn::SimulatedGatewayController>::create()),
          pSimulatedTransmitters(QSharedPointer<VRN::Zarn::SimulatedTransmitterController>::create()),
          gatewayRequests(*pSimulatedGateways),
          transmitterRequests(*pSimulatedTransmitters),
          gateways(nullptr),
          heardByGateways(pSimulatedGateways.data(), &SimulatedDeviceController::DevicePayloadAvailable),
          updates(&transmitters, &VRN::DeviceController::AttributesUpdated)
    {
        // The range timeout is set before any heartbeat can arrive.
        transmitters.SetDeviceTimeouts({s_dwRangeTimeout});
        pSimulatedGateways->ConnectDevicePayloadAvailable(pSimulatedTransmitters);
        // Payloads the host gateway controller reads go to the transmitter controller, and
        // payloads the transmitter controller produces go back out through the gateway controller;
        // without both links neither heartbeats nor configuration would flow.
        QObject::connect(&gateways, &VRN::DeviceController::DevicePayloadAvailable, &transmitters,
                         &TransmitterController::RequestSendDevicePayload);
        QObject::connect(&transmitters, &VRN::DeviceController::DevicePayloadAvailable, &gateways,
                         &GatewayController::RequestSendDevicePayload);
    }

    // The scanner stops before the simulations are told to quit, so it does not keep probing
    // gateways that are shutting down.
    ~World_t()
    {
        gateways.StopScanner();
        pSimulatedTransmitters->PrepareToQuit();
        pSimulatedGateways->PrepareToQuit();
    }

    // The && chains stop at the first failed Add, so later gateways or transmitters are then not
    // added; the scanner starts either way, and the result only says whether every Add succeeded.
    bool Start()
    {
        const bool bGateways =
            gatewayRequests.Add(SimulatedGateway("9001", 3022, "aa:bb:cc:dd:ee:01")).first ==
                SimulatedDeviceController::Success &&
            gatewayRequests.Add(SimulatedGateway("9002", 3023, "aa:bb:cc:dd:ee:02")).first ==
                SimulatedDeviceController::Success;
        bool bTransmitters = true;
        for (const QString& sId : s_Transmitters)
        {
            bTransmitters = bTransmitters &&
                            transmitterRequests.Add({{"deviceId", sId}}).first == SimulatedDeviceController::Success;
        }
        gateways.SetScannerPeriod(s_dwScanPeriod);
        gateways.StartScanner();
        return bGateways && bTransmitters;
    }

    // An unknown device yields an invalid QVariant, which the QTRY loops simply treat as not yet
    // equal.
    QVariant Value(const QString& sTransmitter, const QString& sItem) const
    {
        const VRN::Device::Ptr_t pDevice = transmitters.GetDevice(sTransmitter);
        return pDevice ? pDevice->GetValue(sItem) : QVariant();
    }

    // Ids of the gateways the device holds RSSI entries for; empty while the host does not know
    // the device.
    QStringList GatewaysHearing(const QString& sTransmitter) const
    {
        const VRN::Device::Ptr_t pDevice = transmitters.GetDevice(sTransmitter);
        return pDevice ? pDevice->GetAttributes()->GetIdsList(Item::sRssiList) : QStringList();
    }

    // True only when the host knows exactly two gateways and, for each transmitter, the sorted
    // RSSI list equals the controller's gateway id list and a product id is set, so configuration
    // has been read as well as heartbeats heard.
    bool EveryTransmitterHeardByBothGateways() const
    {
        const QStringList gatewayIds = gateways.GetDeviceIds();
        if (gatewayIds.size() != 2)
        {
            return false;
        }
        return std::all_of(s_Transmitters.cbegin(), s_Transmitters.cend(), [&](const QString& sId) {
            QStringList heard = GatewaysHearing(sId);
            heard.sort();
            return heard == gatewayIds && Value(sId, Item::sProductId).isValid();
        });
    }

    // The frames the simulated gateways were given to send, as (gateway, frame) pairs.
    QList<std::pair<QString, QByteArray>> LoadedFrames(quint8 byLifetime) const
    {
        QList<std::pair<QString, QByteArray>> frames;
        // Goes through every DevicePayloadAvailable of the simulated gateways since the world was
        // built.
        for (const QList<QVariant>& arguments : heardByGateways)
        {
            const auto pPayload = arguments.at(0).value<DevicePayload::Ptr_t>();
            // The size test keeps at(1) and mid in range. In the USB gateway tests the load heads
            // 01 1E and 01 0A carry lifetimes 30 and 10, the two values this test asks for.
            if (pPayload->type == ZarnPayload::RelayedTransmitterFrame && pPayload->data.size() > s_nLoadLeadLength &&
                static_cast<quint8>(pPayload->data.at(1)) == byLifetime)
            {
                frames.append({pPayload->sourceDeviceId, pPayload->data.mid(s_nLoadLeadLength)});
            }
        }
        return frames;
    }

    // The heartbeat counters of the heartbeats the device applied, in order.
    QList<quint16> AppliedCounters(const QString& sTransmitter) const
    {
        QList<quint16> counters;
        for (const QList<QVariant>& arguments : updates)
        {
            const auto views = arguments.at(2).value<ItemViewList_t>();
            // Only updates for this transmitter whose last view is the RSSI list count as applied
            // heartbeats; other updates, such as configuration, are skipped.
            if (arguments.at(1).toString() != sTransmitter || views.isEmpty() || views.last().sItem != Item::sRssiList)
            {
                continue;
            }
            for (const VRN::AttributeItem::ItemView_t& view : views)
            {
                if (view.sItem == Item::sHeartbeatCounter)
                {
                    // The counter view holds a map whose "value" entry is the counter, narrowed to
                    // 16 bits.
                    counters.append(static_cast<quint16>(view.value.toMap().value("value").toUInt()));
                }
            }
        }
        return counters;
    }

    QSharedPointer<VRN::Zarn::SimulatedGatewayController> pSimulatedGateways;
    QSharedPointer<VRN::Zarn::SimulatedTransmitterController> pSimulatedTransmitters;
    ControllerRequests gatewayRequests;
    ControllerRequests transmitterRequests;
    GatewayController gateways;
    TransmitterController transmitters;
    // Feeds LoadedFrames; argument 0 of each emission is the payload.
    QSignalSpy heardByGateways;
    // Feeds AppliedCounters; argument 1 of each emission is the device id and argument 2 its item
    // views.
    QSignalSpy updates;
};

} // namespace

class TransmittersThroughGatewaysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every test here needs the private network namespace.
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    void TransmittersAreHeardConfiguredAndLost()
    {
        World_t world;
        QVERIFY(world.Start());
        // Covers finding the gateways, linking to them, and reading every transmitter's
        // configuration.
        QTRY_VERIFY_WITH_TIMEOUT(world.EveryTransmitterHeardByBothGateways(), s_nSettleWait);
        // Three devices for three transmitters, so relaying through two gateways made no
        // duplicates.
        QCOMPARE(world.transmitters.GetDeviceIds().size(), 3);

        for (const QString& sId : s_Transmitters)
        {
            QCOMPARE(world.Value(sId, Item::sProductId), QVariant(98u));
            QCOMPARE(world.Value(sId, Item::sName), QVariant("SIMVRN"));
            QCOMPARE(world.Value(sId, Item::sFrequency), QVariant(607250u));
            QCOMPARE(world.Value(sId, Item::sIsSecured), QVariant(true));
            QCOMPARE(world.Value(sId, Item::sUiType), QVariant(1u));
            const uint uCharge = world.Value(sId, Item::sBatteryStateOfCharge).toUInt();
            // Charge and maximum RSSI are checked only within ranges, with the value printed on
            // failure.
            QVERIFY2(uCharge >= 5 && uCharge <= 96, qPrintable(QString::number(uCharge)));
            const int nMaxRssi = world.Value(sId, Item::sMaxRssi).toInt();
            QVERIFY2(nMaxRssi >= -30 && nMaxRssi <= -9, qPrintable(QString::number(nMaxRssi)));
            QCOMPARE(world.Value(sId, Item::sMaxRssiGatewayRfChannel), QVariant(14u));
            QCOMPARE(world.Value(sId, Item::sInControlRange), QVariant(true));
        }

        // Both gateways relay every heartbeat; each is applied once.
        QTRY_VERIFY_WITH_TIMEOUT(world.AppliedCounters("101").size() >= 3, s_nSettleWait);
        // Neighbouring counters are compared: a heartbeat relayed by both gateways and applied
        // twice would show the same counter twice in a row.
        const QList<quint16> counters = world.AppliedCounters("101");
        for (int i = 1; i < counters.size(); ++i)
        {
            QVERIFY2(counters.at(i) != counters.at(i - 1), "a heartbeat was applied twice");
        }

        // One transmitter's power mode goes out through both gateways.
        world.transmitters.RequestSetConfig("102", {{Item::sPowerMode, 2}});
        // A match is 15 bytes, starts with 3, has 102 as the big-endian word at offset 8, the
        // power-mode command at offset 11 and the requested mode 2 at offset 12.
        const auto isPowerModeFor102 = [](const QByteArray& frame) {
            return frame.size() == 15 && frame.at(0) == 3 && Word(frame, 8) == 102 &&
                   static_cast<quint8>(frame.at(11)) == s_byPowerModeCommand && frame.at(12) == 2;
        };
        // Lists the simulated gateways that were given a matching frame with that lifetime, each
        // once and sorted, so the result can equal bothGateways.
        const auto loadedBy = [&](quint8 byLifetime, const std::function<bool(const QByteArray&)>& matches) {
            QStringList senders;
            for (const auto& [sGateway, frame] : world.LoadedFrames(byLifetime))
            {
                if (matches(frame) && !senders.contains(sGateway))
                {
                    senders.append(sGateway);
                }
            }
            senders.sort();
            return senders;
        };
        const QStringList bothGateways{"9001", "9002"};
        // Lifetime 30 is the one a frame for a single transmitter carries.
        QTRY_COMPARE_WITH_TIMEOUT(loadedBy(30, isPowerModeFor102), bothGateways, s_nSettleWait);

        // A group broadcast is loaded although the gateway's message kill comes first.
        world.transmitters.RequestSetConfig("65283", {{Item::sSessionLinkId, 7}, {Item::sMuteMode, 1}});
        // The exact frame expected for the group settings above, compared byte for byte with
        // lifetime 10.
        const QByteArray groupFrame = QByteArray::fromHex("03000F02FF030000FF03074401FFFF");
        QTRY_COMPARE_WITH_TIMEOUT(loadedBy(10, [&](const QByteArray& frame) { return frame == groupFrame; }),
                                  bothGateways, s_nSettleWait);

        // One gateway goes: its entries go once they are old, the transmitters stay in range.
        const QStringList hostGateways = world.gateways.GetDeviceIds();
        // The host's gateway ids are taken before 9002 goes, so the gateway left can be checked
        // against them.
        QCOMPARE(world.gatewayRequests.Remove("9002").first, SimulatedDeviceController::Success);
        QTRY_COMPARE_WITH_TIMEOUT(world.gateways.GetDeviceIds().size(), 1, s_nRangeWait);
        const QString sRemaining = world.gateways.GetDeviceIds().constFirst();
        for (const QString& sId : s_Transmitters)
        {
            // The removed gateway's RSSI entries go once they outlive the range timeout, while the
            // remaining gateway keeps every transmitter in range and becomes the one with the
            // highest RSSI.
            QTRY_COMPARE_WITH_TIMEOUT(world.GatewaysHearing(sId), QStringList{sRemaining}, s_nRangeWait);
            QCOMPARE(world.Value(sId, Item::sInControlRange), QVariant(true));
            QCOMPARE(world.Value(sId, Item::sMaxRssiGatewayId), QVariant(sRemaining));
        }
        QVERIFY(hostGateways.contains(sRemaining));

        // Every gateway goes: the transmitters fall silent and out of range, and are kept.
        QCOMPARE(world.gatewayRequests.Remove("9001").first, SimulatedDeviceController::Success);
        for (const QString& sId : s_Transmitters)
        {
            // With no gateway left no heartbeat arrives, so control range ends after the timeout;
            // by then monitor range must be false too.
            QTRY_COMPARE_WITH_TIMEOUT(world.Value(sId, Item::sInControlRange), QVariant(false), s_nRangeWait);
            QCOMPARE(world.Value(sId, Item::sInMonitorRange), QVariant(false));
        }
        // Losing range does not remove a device.
        QCOMPARE(world.transmitters.GetDeviceIds().size(), 3);
    }
};

// Builds main for this test class without a GUI application.
QTEST_GUILESS_MAIN(TransmittersThroughGatewaysTest)
#include "tst_transmitters_through_gateways.moc"
