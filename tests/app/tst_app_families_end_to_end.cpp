#include "simulation/ZarnSimulatedChargeDockController.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "simulation/ZarnSimulatedTransmitterController.h"
#include "tests/app/AppEndToEndCase.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/ControllerRequests.h"
#include "tests/support/serial/ChargeDockEmulator.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using VRN::SimulatedDeviceController;
using VRN::Test::ChargeDockEmulator;
using VRN::Test::ControllerRequests;
using VRN::Test::UsbGatewayEmulator;

namespace
{

const QString s_sUsbGatewayId = QStringLiteral("777");
const QString s_sNetworkGatewayId = QStringLiteral("12345");
const QStringList s_NetworkTransmitters{"101", "102", "103"};
const QString s_sLm60UsbSerial = QStringLiteral("LM60E2E02");
const QString s_sLm60Id = QStringLiteral("4712");
const QString s_sRecorderUsbSerial = QStringLiteral("RECE2E01");
const QString s_sRecorderId = QStringLiteral("1701");
const QString s_sDockId = QStringLiteral("7");
const QString s_sUsbDockId = QStringLiteral("31337");
// The simulated docks send through this end of the namespace's pair only, so each datagram
// arrives once.
const QString s_sDockInterface = QStringLiteral("vrn0");
// A dock on the network leaves after ten seconds without its heartbeat and the next scan.
constexpr int s_iDockLeaveMs = 40000;
// Heartbeats come every one to two seconds from each simulated transmitter.
constexpr int s_nHeartbeatsHeard = 3;
constexpr int s_iHeartbeatWaitMs = 20000;

} // namespace

// The real program with devices of each family coming and going: gateways on virtual USB and
// simulated on the network (relaying simulated transmitters), an LM60 and a Recorder on virtual
// USB, and charge docks on virtual USB and simulated on the network, all inside the private
// network. Each family page shows its devices as rows while they are there, and loses them as
// they go.
class AppFamiliesEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    QSharedPointer<VRN::Zarn::SimulatedGatewayController> m_pGateways;
    QSharedPointer<VRN::Zarn::SimulatedTransmitterController> m_pTransmitters;
    QSharedPointer<VRN::Zarn::SimulatedChargeDockController> m_pDocks;
    std::unique_ptr<ControllerRequests> m_pGatewayRequests;
    std::unique_ptr<ControllerRequests> m_pTransmitterRequests;
    std::unique_ptr<ControllerRequests> m_pDockRequests;
    std::unique_ptr<UsbGatewayEmulator> m_pUsbGateway;

    void CompareRow(const QString& sDeviceId, const QString& sName, const QString& sFirmware)
    {
        QVERIFY2(WaitForRow(sDeviceId).has_value(), qPrintable(sDeviceId));
        QCOMPARE(CellOf(sDeviceId, QStringLiteral("deviceSelectCheckBox")), sDeviceId);
        QCOMPARE(CellOf(sDeviceId, QStringLiteral("nameCell")), sName);
        QCOMPARE(CellOf(sDeviceId, QStringLiteral("firmwareCell")), sFirmware);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        PrepareWorld();
        m_pGateways = QSharedPointer<VRN::Zarn::SimulatedGatewayController>::create();
        m_pTransmitters = QSharedPointer<VRN::Zarn::SimulatedTransmitterController>::create();
        m_pDocks = QSharedPointer<VRN::Zarn::SimulatedChargeDockController>::create();
        m_pGateways->ConnectDevicePayloadAvailable(m_pTransmitters);
        m_pGatewayRequests = std::make_unique<ControllerRequests>(*m_pGateways);
        m_pTransmitterRequests = std::make_unique<ControllerRequests>(*m_pTransmitters);
        m_pDockRequests = std::make_unique<ControllerRequests>(*m_pDocks);
        QVERIFY(StartApp());
    }

    void cleanupTestCase()
    {
        EndWorld();
        m_pUsbGateway.reset();
        for (const auto& pSimulation : {m_pTransmitters.staticCast<SimulatedDeviceController>(),
                                        m_pGateways.staticCast<SimulatedDeviceController>(),
                                        m_pDocks.staticCast<SimulatedDeviceController>()})
        {
            if (pSimulation)
                pSimulation->PrepareToQuit();
        }
    }

    // A gateway on USB and one on the network come while the page shows: each gets its row
    // with its serial number, name and firmware, in the order of their serial numbers;
    // unplugged, the USB one leaves.
    void GatewaysComeAndTheUnpluggedOneLeaves()
    {
        ShowPage(QStringLiteral("familyButton1"));
        QCOMPARE(RowIds(), QStringList());
        QCOMPARE(m_pGatewayRequests->Add({{"deviceId", s_sNetworkGatewayId}}).first, SimulatedDeviceController::Success);
        UsbGatewayEmulator::Identity_t identity;
        identity.sUsbSerial = QStringLiteral("ZGWE2E01");
        identity.wSerialNumber = s_sUsbGatewayId.toUShort();
        m_pUsbGateway = std::make_unique<UsbGatewayEmulator>(UsbRoot(), identity);

        CompareRow(s_sNetworkGatewayId, QStringLiteral("YR-SIM"), QStringLiteral("99.0.0.0"));
        CompareRow(s_sUsbGatewayId, QStringLiteral("ABC"), QStringLiteral("1.10.4.0"));
        QCOMPARE(RowIds(), QStringList({s_sUsbGatewayId, s_sNetworkGatewayId}));
        // Only a gateway on USB can be updated here: the other's row says so with its glyph.
        QTRY_VERIFY(!ItemInRow(s_sUsbGatewayId, QStringLiteral("notUpdateableGlyph")).has_value());
        QTRY_VERIFY(ItemInRow(s_sNetworkGatewayId, QStringLiteral("notUpdateableGlyph")).has_value());
        Grab(QStringLiteral("families-1-gateways"));

        m_pUsbGateway->Unplug();
        QTRY_COMPARE_WITH_TIMEOUT(RowIds(), QStringList{s_sNetworkGatewayId}, s_iDeviceWaitMs);
    }

    // The LM60 page lists LM60s on USB: transmitters that the network gateway hears are not
    // among them.
    void TheLm60PageShowsTheLm60sOnUsbOnly()
    {
        QSignalSpy heartbeats(m_pTransmitters.data(), &SimulatedDeviceController::DevicePayloadAvailable);
        for (const QString& sId : s_NetworkTransmitters)
            QCOMPARE(m_pTransmitterRequests->Add({{"deviceId", sId}}).first, SimulatedDeviceController::Success);
        ShowPage(QStringLiteral("familyButton2"));
        QCOMPARE(RowIds(), QStringList());
        QVERIFY(Rig().plugLm60(s_sLm60UsbSerial, s_sLm60Id, QStringLiteral("Stage right"), QStringLiteral("1.2.0.0")));

        CompareRow(s_sLm60Id, QStringLiteral("Stage right"), QStringLiteral("1.2.0.0"));
        // The gateway still linked to the program relays every transmitter's heartbeats to it.
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.count() >= s_nHeartbeatsHeard * s_NetworkTransmitters.size(),
                                 s_iHeartbeatWaitMs);
        QCOMPARE(RowIds(), QStringList{s_sLm60Id});
        Grab(QStringLiteral("families-2-lm60"));

        Rig().unplug(s_sLm60UsbSerial);
        QTRY_COMPARE_WITH_TIMEOUT(RowIds(), QStringList(), s_iDeviceWaitMs);
    }

    // A gateway on the network that stops leaves its row.
    void ANetworkGatewayThatStopsLeaves()
    {
        ShowPage(QStringLiteral("familyButton1"));
        QVERIFY(WaitForRow(s_sNetworkGatewayId).has_value());
        QCOMPARE(m_pGatewayRequests->Remove(s_sNetworkGatewayId).first, SimulatedDeviceController::Success);
        QTRY_COMPARE_WITH_TIMEOUT(RowIds(), QStringList(), s_iDeviceWaitMs);
    }

    // Charge docks on the network and on USB get their rows; unplugged, the USB one leaves, and
    // fallen silent, the network one.
    void ChargeDocksComeAndGo()
    {
        ShowPage(QStringLiteral("familyButton3"));
        QCOMPARE(RowIds(), QStringList());
        QCOMPARE(m_pDockRequests->Add({{"deviceId", s_sDockId}, {"networkInterface", s_sDockInterface}}).first,
                 SimulatedDeviceController::Success);
        ChargeDockEmulator::Identity_t identity;
        identity.sUsbSerial = s_sUsbDockId;
        auto pUsbDock = std::make_unique<ChargeDockEmulator>(UsbRoot(), identity);

        CompareRow(s_sDockId, QStringLiteral("SIMVRN"), QStringLiteral("99.0.0.0"));
        CompareRow(s_sUsbDockId, QStringLiteral("Dock"), QStringLiteral("1.2.3.4"));
        QCOMPARE(RowIds(), QStringList({s_sDockId, s_sUsbDockId}));
        Grab(QStringLiteral("families-3-corvid"));

        pUsbDock.reset();
        QTRY_COMPARE_WITH_TIMEOUT(RowIds(), QStringList{s_sDockId}, s_iDeviceWaitMs);
        QCOMPARE(m_pDockRequests->Remove(s_sDockId).first, SimulatedDeviceController::Success);
        QTRY_COMPARE_WITH_TIMEOUT(RowIds(), QStringList(), s_iDockLeaveMs);
    }

    // A Recorder on USB gets its row with its serial number and version (a Recorder shows no
    // name); unplugged, it leaves.
    void ARecorderComesAndGoes()
    {
        ShowPage(QStringLiteral("familyButton4"));
        QCOMPARE(RowIds(), QStringList());
        QVERIFY(Rig().plugRecorder(s_sRecorderUsbSerial, s_sRecorderId, QStringLiteral("2.0.1.9")));

        QVERIFY(WaitForRow(s_sRecorderId).has_value());
        QCOMPARE(CellOf(s_sRecorderId, QStringLiteral("deviceSelectCheckBox")), s_sRecorderId);
        QCOMPARE(CellOf(s_sRecorderId, QStringLiteral("firmwareCell")), QStringLiteral("2.0.1.9"));
        QVERIFY(App().ItemsNamed(QStringLiteral("nameCell")).isEmpty());
        Grab(QStringLiteral("families-4-recorder"));

        Rig().unplug(s_sRecorderUsbSerial);
        QTRY_COMPARE_WITH_TIMEOUT(RowIds(), QStringList(), s_iDeviceWaitMs);
    }
};

QTEST_GUILESS_MAIN(AppFamiliesEndToEndTest)
#include "tst_app_families_end_to_end.moc"
