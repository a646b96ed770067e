#include "core/ChargeDockAttributes.h"
#include "devices/UdpConnector.h"
#include "devices/UdpScanner.h"
#include "devices/UsbScanner.h"
#include "devices/zarn/ChargeDockDevice.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/CorvidChargeDockController.h"
#include "devices/zarn/KvelChargeDockController.h"
#include "simulation/ZarnSimulatedChargeDockController.h"
#include "simulation/ZarnSimulatedChargeDockDevice.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/ControllerRequests.h"
#include "tests/support/net/NamespaceAddresses.h"
#include "tests/support/net/VethPair.h"

#include <QFile>
#include <QNetworkInterface>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

using VRN::DeviceAttributes;
using VRN::Test::ControllerRequests;
using VRN::Test::MessageCapture;
using VRN::Zarn::ChargeDockDevice;
using VRN::Zarn::ChargeDockPacketBuilder;
using VRN::Zarn::CorvidChargeDockController;
using VRN::Zarn::KvelChargeDockController;
using VRN::Zarn::SimulatedChargeDockController;
using DockItem = VRN::ChargeDockAttributes::Attributes::Item;
using BayItem = VRN::ChargeDockAttributes::Attributes::Item::BayItem;
using Payload = VRN::Zarn::ChargeDockDevicePayload::Packet::Payload;
using SimulatedDockSettings = VRN::Zarn::SimulatedChargeDockDevice::Attributes::Settings;

namespace
{

// The simulated docks send through this interface only, so every datagram arrives once.
const QString s_sInterface = QStringLiteral("vrn0");
const QHostAddress s_Group(QStringLiteral("239.255.254.253"));
constexpr unsigned int s_dwScanPeriod = 100;

QVariantMap Dock(const QString& sId)
{
    return {{"deviceId", sId}, {"networkInterface", s_sInterface}};
}

// A dock on the network made of a bare socket: announces itself with any datagram and sends
// device heartbeats of its own (named after its id, with a counter), without any of the
// application's code. It sends from the given address of the interface, or from the interface's
// own.
class RawDock : public QObject
{
public:
    explicit RawDock(const QHostAddress& address = QHostAddress(QHostAddress::AnyIPv4),
                     const QString& sInterface = s_sInterface)
    {
        m_Socket.bind(address, 0);
        m_Socket.setMulticastInterface(QNetworkInterface::interfaceFromName(sInterface));
        connect(&m_Timer, &QTimer::timeout, this, [this] {
            if (!m_Discovery.isEmpty())
            {
                SendDiscovery(m_Discovery);
            }
            if (m_dwDockId != 0)
            {
                Payload::DeviceHeartbeat_t heartbeat;
                heartbeat.sName = Name(m_dwDockId);
                heartbeat.byBayCount = 1;
                heartbeat.wHeartbeatCounter = ++m_wCounter;
                m_Socket.writeDatagram(ChargeDockPacketBuilder::BuildHeartbeatFramePacket(&heartbeat, m_dwDockId,
                                                                                           ++m_wTransaction, 0),
                                       s_Group, ChargeDockDevice::GetUdpListenerHeartbeatPort());
            }
        });
    }

    void SendDiscovery(const QByteArray& datagram)
    {
        m_Socket.writeDatagram(datagram, s_Group, ChargeDockDevice::GetUdpListenerDiscoveryPort());
    }

    // Announces the datagram (unless empty) and, for a dock id, sends heartbeats, every 200 ms.
    void Run(const QByteArray& discovery, quint32 dwDockId)
    {
        m_Discovery = discovery;
        m_dwDockId = dwDockId;
        m_Timer.start(200);
    }

    static QByteArray Discovery(const QString& sDescription, quint32 dwDockId)
    {
        Payload::Discovery_t discovery;
        discovery.sDescription = sDescription;
        discovery.dwDockId = dwDockId;
        return ChargeDockPacketBuilder::BuildDiscoveryDatagram(discovery);
    }

    static QString Name(quint32 dwDockId) { return QStringLiteral("Raw%1").arg(dwDockId); }

private:
    QUdpSocket m_Socket;
    QTimer m_Timer;
    QByteArray m_Discovery;
    quint32 m_dwDockId = 0;
    quint16 m_wTransaction = 0;
    quint16 m_wCounter = 0;
};

// How many sockets of this network namespace are in the dock group, over every interface.
int GroupMemberships()
{
    QFile igmp(QStringLiteral("/proc/net/igmp"));
    if (!igmp.open(QIODevice::ReadOnly))
    {
        return -1;
    }
    // The group as the kernel prints it: the address in host byte order, in hexadecimal.
    const QByteArray group = QByteArray::number(qToBigEndian(s_Group.toIPv4Address()), 16).toUpper();
    int nUsers = 0;
    const QList<QByteArray> lines = igmp.readAll().split('\n');
    for (const QByteArray& line : lines)
    {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields.at(0) == group)
        {
            nUsers += fields.at(1).toInt();
        }
    }
    return nUsers;
}

// A second veth pair of the namespace, for as long as it lives; a dock sends out of one end.
struct LateInterfacePair
{
    static inline const QString s_sHostEnd = QStringLiteral("vrnlate0");
    static inline const QString s_sDockEnd = QStringLiteral("vrnlate1");
    static inline const QHostAddress s_Host{QStringLiteral("10.78.0.1")};
    static inline const QHostAddress s_Dock{QStringLiteral("10.78.0.2")};

    LateInterfacePair() : fAdded(VRN::Test::NamespaceAddresses::AddInterfacePair(s_sHostEnd, s_Host, s_sDockEnd, s_Dock))
    {
    }
    ~LateInterfacePair() { VRN::Test::NamespaceAddresses::RemoveInterface(s_sHostEnd); }
    LateInterfacePair(const LateInterfacePair&) = delete;
    LateInterfacePair& operator=(const LateInterfacePair&) = delete;

    const bool fAdded;
};

// What a controller reported of its docks: every "name" and "heartbeatCounter" value, by dock.
class DockReports : public QObject
{
public:
    explicit DockReports(VRN::DeviceController& controller)
    {
        connect(&controller, &VRN::DeviceController::AttributesUpdated, this,
                [this](const QString&, const QString& sId, const VRN::AttributeItem::ItemViewList_t& views) {
                    for (const VRN::AttributeItem::ItemView_t& view : views)
                    {
                        const QVariant value = view.value.toMap().value("value");
                        if (!view.nestedItems.isEmpty())
                        {
                            continue;
                        }
                        if (view.sItem == DockItem::sName)
                        {
                            names[sId].insert(value.toString());
                        }
                        if (view.sItem == DockItem::sHeartbeatCounter)
                        {
                            counters[sId].append(value.toUInt());
                        }
                    }
                });
    }

    QMap<QString, QSet<QString>> names;
    QMap<QString, QList<uint>> counters;
};

} // namespace

class ChargeDockNetworkTest : public QObject
{
    Q_OBJECT

private:
    static void ShortenInit(VRN::Zarn::ChargeDockController& controller)
    {
        ChargeDockDevice::Timeouts_t timeouts;
        timeouts.dwBayCountPoll = 50;
        timeouts.dwBayCountWait = 1000;
        controller.SetDeviceTimeouts(timeouts);
    }

    static void StartShortened(VRN::Zarn::ChargeDockController& controller)
    {
        ShortenInit(controller);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
    }

    // The dock's tree holds its own name, and what the controller reported of it came from its
    // own heartbeats only: its name alone, its counter going up by one.
    static void VerifyOwnHeartbeatsOnly(VRN::DeviceController& controller, const DockReports& reports,
                                        quint32 dwDockId)
    {
        const QString sId = QString::number(dwDockId);
        QCOMPARE(controller.GetDevice(sId)->GetValue(DockItem::sName).toString(), RawDock::Name(dwDockId));
        QCOMPARE(reports.names.value(sId) - QSet<QString>{RawDock::Name(dwDockId)}, QSet<QString>());
        const QList<uint> counters = reports.counters.value(sId);
        for (int i = 1; i < counters.size(); ++i)
        {
            QCOMPARE(counters.at(i), counters.at(i - 1) + 1);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        VRN::DeviceController::RegisterMetaTypes();
    }

    // Found once whatever the number of its discovery datagrams; removed once it falls silent.
    void SimulatedDockIsFoundAndRemoved()
    {
        SimulatedChargeDockController simulator;
        ControllerRequests requests(simulator);
        CorvidChargeDockController controller({});
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy removed(&controller, &VRN::DeviceController::DeviceRemoved);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
        controller.StartScanner();
        QCOMPARE(requests.Add(Dock("7")).first, SimulatedChargeDockController::Success);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        QCOMPARE(added.at(0).at(1).toString(), QStringLiteral("7"));
        const VRN::Device::Ptr_t pDevice = controller.GetDevice("7");
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetConnectorProtocol(), QStringLiteral("udp"));
        QCOMPARE(pDevice->GetConnectorValue("listenPort").toUInt(), 8525u);
        QCOMPARE(pDevice->GetConnectorValue("destinationPort").toUInt(), 2200u);
        QCOMPARE(pDevice->GetConnectorValue("multicastGroup").toString(), s_Group.toString());
        QCOMPARE(pDevice->GetValue(DockItem::sConnectorProtocol).toString(), QStringLiteral("udp"));
        QCOMPARE(pDevice->GetValue(DockItem::sBayCount).toUInt(), 8u);
        QCOMPARE(pDevice->GetValue(DockItem::sName).toString(), QStringLiteral("SIMVRN"));
        QCOMPARE(pDevice->GetValue(DeviceAttributes::Item::sFirmwareVersion).toString(), QStringLiteral("99.0.0.0"));
        QCOMPARE(pDevice->GetValue(DockItem::sHardwareVersion).toString(), QStringLiteral("99.0.0"));
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays).size(), 8);
        const VRN::AttributeItem::NestedItems_t bay{{DockItem::sBays, "7"}};
        QTRY_VERIFY_WITH_TIMEOUT(!pDevice->GetAttributes()->GetValue(bay, BayItem::sBatterySoc).isNull(), 5000);
        QVERIFY(pDevice->GetAttributes()->GetValue(bay, BayItem::sBatterySoc).toUInt() <= 100);
        QCOMPARE(pDevice->GetAttributes()->GetValue(bay, BayItem::sChargeRate).toUInt(), 100u);
        QCOMPARE(pDevice->GetAttributes()->GetValue(bay, BayItem::sStorageSoc).toUInt(), 80u);
        QVERIFY(pDevice->IsConnected());

        // Discovery comes every 3 s: two more rounds find the known dock again.
        QSignalSpy finds(controller.findChild<VRN::UdpScanner*>(), &VRN::Scanner::ConnectorFound);
        QTRY_VERIFY_WITH_TIMEOUT(finds.count() >= 2, 10000);
        QCOMPARE(added.count(), 1);

        QCOMPARE(requests.Remove("7").first, SimulatedChargeDockController::Success);
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 15000);
        QCOMPARE(removed.at(0).at(1).toString(), QStringLiteral("7"));
    }

    // A dock alone at its address may write another value into its frames' dock-id field than
    // the id it announces (here 1, as simulated docks may): its frames are still its own, so it
    // initialises and is listed with its name and bays.
    void LoneDockWritingAnotherIdIntoItsFramesIsListed()
    {
        const QList<QHostAddress> addresses = VRN::Test::NamespaceAddresses::Range(1);
        QVERIFY(VRN::Test::NamespaceAddresses::Add(s_sInterface, addresses));
        MessageCapture capture;
        SimulatedChargeDockController simulator;
        ControllerRequests requests(simulator);
        CorvidChargeDockController controller({});
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
        QVariantMap dock = Dock("31");
        dock.insert(SimulatedDockSettings::sSenderIp, addresses.first().toString());
        dock.insert(SimulatedDockSettings::sFrameDockId, 1);
        QCOMPARE(requests.Add(dock).first, SimulatedChargeDockController::Success);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 10000);
        const VRN::Device::Ptr_t pDevice = controller.GetDevice("31");
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetConnectorValue("destinationIp").toString(), addresses.first().toString());
        QCOMPARE(pDevice->GetValue(DockItem::sName).toString(), QStringLiteral("SIMVRN"));
        QCOMPARE(pDevice->GetValue(DockItem::sBayCount).toUInt(), 8u);
        QCOMPARE(pDevice->GetAttributes()->GetIdsList(DockItem::sBays).size(), 8);
        const VRN::AttributeItem::NestedItems_t bay{{DockItem::sBays, "3"}};
        QTRY_VERIFY_WITH_TIMEOUT(!pDevice->GetAttributes()->GetValue(bay, BayItem::sBatterySoc).isNull(), 5000);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {ChargeDockDevice::s_sFailedToLoadBayCount, "31"}), 0);
        simulator.PrepareToQuit();
    }

    // A datagram of another size or another prefix creates nothing; a proper one right after it does.
    void MalformedDiscoveryCreatesNothing()
    {
        MessageCapture capture;
        CorvidChargeDockController controller({});
        ShortenInit(controller);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
        RawDock peer;
        QTest::qWait(200);
        peer.SendDiscovery(RawDock::Discovery("WD-Corvid", 4545) + QByteArray(1, '\0'));
        peer.SendDiscovery(RawDock::Discovery("WD-Other", 4646));
        peer.SendDiscovery(RawDock::Discovery("WD-Corvid", 4242));
        const QStringList failure{ChargeDockDevice::s_sFailedToLoadBayCount, "4242"};
        QTRY_COMPARE_WITH_TIMEOUT(capture.Logged(MessageCapture::Debug, failure), 1, 5000);
        QTRY_VERIFY(controller.IsCreationIdle());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {ChargeDockDevice::s_sFailedToLoadBayCount, "4545"}), 0);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {ChargeDockDevice::s_sFailedToLoadBayCount, "4646"}), 0);
        QVERIFY(controller.GetDeviceIds().isEmpty());
    }

    // Docks behind one address hear each other's heartbeats; each device takes its own only.
    void DocksSharingOneAddressKeepTheirOwnValues()
    {
        SimulatedChargeDockController simulator;
        ControllerRequests requests(simulator);
        CorvidChargeDockController controller({});
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
        const QStringList ids{"11", "12", "13", "14", "15", "16", "17", "18"};
        for (const QString& sId : ids)
        {
            QCOMPARE(requests.Add(Dock(sId)).first, SimulatedChargeDockController::Success);
        }
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 8, 15000);
        QMap<QString, QList<uint>> counters;
        QObject context;
        connect(&controller, &VRN::DeviceController::AttributesUpdated, &context,
                [&](const QString&, const QString& sId, const VRN::AttributeItem::ItemViewList_t& views) {
                    for (const VRN::AttributeItem::ItemView_t& view : views)
                    {
                        if (view.nestedItems.isEmpty() && view.sItem == DockItem::sHeartbeatCounter)
                        {
                            counters[sId].append(view.value.toMap().value("value").toUInt());
                        }
                    }
                });
        QTest::qWait(4500);
        QCOMPARE(QStringList(controller.GetDeviceIds()).size(), 8);
        for (const QString& sId : ids)
        {
            const QList<uint> values = counters.value(sId);
            // One heartbeat a second at most: no neighbour's heartbeat was taken.
            QVERIFY2(values.size() >= 2 && values.size() <= 5, qPrintable(sId));
            for (int i = 1; i < values.size(); ++i)
            {
                QCOMPARE(values.at(i), values.at(i - 1) + 1);
            }
            QCOMPARE(controller.GetAttributes(sId)->GetIdsList(DockItem::sBays).size(), 8);
        }
        simulator.PrepareToQuit();
    }

    // Through the controller's one listener each dock takes its own heartbeats and none of a
    // neighbour's, whether it has an address of its own or shares it with others.
    void EachDockTakesOnlyItsOwnHeartbeats_data()
    {
        QTest::addColumn<int>("docks");
        QTest::addColumn<int>("docksPerAddress");
        QTest::newRow("1 dock per address") << 4 << 1;
        QTest::newRow("2 docks per address") << 4 << 2;
        QTest::newRow("8 docks per address") << 8 << 8;
    }

    void EachDockTakesOnlyItsOwnHeartbeats()
    {
        QFETCH(int, docks);
        QFETCH(int, docksPerAddress);
        const QList<QHostAddress> addresses = VRN::Test::NamespaceAddresses::Range(docks / docksPerAddress);
        QVERIFY(VRN::Test::NamespaceAddresses::Add(s_sInterface, addresses));
        CorvidChargeDockController controller({});
        DockReports reports(controller);
        StartShortened(controller);
        std::vector<std::unique_ptr<RawDock>> peers;
        for (int i = 0; i < docks; ++i)
        {
            const auto dwDockId = static_cast<quint32>(500 + i);
            peers.push_back(std::make_unique<RawDock>(addresses.at(i / docksPerAddress)));
            peers.back()->Run(RawDock::Discovery("WD-Corvid", dwDockId), dwDockId);
        }
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds().size(), docks, 10000);
        for (int i = 0; i < docks; ++i)
        {
            const QString sId = QString::number(500 + i);
            QCOMPARE(controller.GetDevice(sId)->GetConnectorValue("destinationIp").toString(),
                     addresses.at(i / docksPerAddress).toString());
            QTRY_VERIFY_WITH_TIMEOUT(reports.counters.value(sId).size() >= 4, 5000);
        }
        for (int i = 0; i < docks; ++i)
        {
            // The name was set by the first heartbeat; a neighbour's heartbeat would have changed it.
            VerifyOwnHeartbeatsOnly(controller, reports, static_cast<quint32>(500 + i));
        }
    }

    // A second dock found at the address of a running dock, whose device is not set up yet (here:
    // its first set-up failed for want of heartbeats), sends its heartbeats from there: they
    // change nothing of the running dock, and the second becomes a dock of its own.
    void SecondDockAtTheSameAddressLeavesTheFirstDockAlone()
    {
        const QList<QHostAddress> addresses = VRN::Test::NamespaceAddresses::Range(1);
        QVERIFY(VRN::Test::NamespaceAddresses::Add(s_sInterface, addresses));
        MessageCapture capture;
        CorvidChargeDockController controller({});
        DockReports reports(controller);
        StartShortened(controller);
        RawDock first(addresses.first());
        first.Run(RawDock::Discovery("WD-Corvid", 601), 601);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds(), QStringList{"601"}, 10000);
        RawDock second(addresses.first());
        second.Run(RawDock::Discovery("WD-Corvid", 602), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            capture.Logged(MessageCapture::Debug, {ChargeDockDevice::s_sFailedToLoadBayCount, "602"}) >= 1, 10000);
        second.Run(RawDock::Discovery("WD-Corvid", 602), 602);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds().size(), 2, 10000);
        const qsizetype nHeard = reports.counters.value("601").size();
        QTRY_VERIFY_WITH_TIMEOUT(reports.counters.value("601").size() >= nHeard + 3, 5000);
        VerifyOwnHeartbeatsOnly(controller, reports, 601);
        VerifyOwnHeartbeatsOnly(controller, reports, 602);
    }

    // The listener takes only the groups it joined itself, as on the target platform (the test
    // program's sockets drop Linux's default of taking every group of the host): a dock behind
    // an interface that came up after the controller started is heard, so it initialises.
    void DockBehindAnInterfaceAddedLaterIsHeard()
    {
        MessageCapture capture;
        CorvidChargeDockController controller({});
        StartShortened(controller);
        const LateInterfacePair late;
        QVERIFY(late.fAdded);
        RawDock peer(LateInterfacePair::s_Dock, LateInterfacePair::s_sDockEnd);
        peer.Run(RawDock::Discovery("WD-Corvid", 4711), 4711);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds(), QStringList{"4711"}, 10000);
        const VRN::Device::Ptr_t pDevice = controller.GetDevice("4711");
        QCOMPARE(pDevice->GetConnectorValue("destinationIp").toString(), LateInterfacePair::s_Dock.toString());
        QCOMPARE(pDevice->GetValue(DockItem::sName).toString(), RawDock::Name(4711));
        QCOMPARE(pDevice->GetValue(DockItem::sBayCount).toUInt(), 1u);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {ChargeDockDevice::s_sFailedToLoadBayCount, "4711"}), 0);
    }

    // A dock behind an adapter that is unplugged and plugged back under the same interface index
    // is listed again once it starts again, whether a tick of the controller saw the adapter
    // gone or not: its discovery and its heartbeats are heard through the adapter's new life, and
    // no join fails on a membership of its former life.
    void DockBehindAnInterfaceCreatedAgainIsListedAgain_data()
    {
        QTest::addColumn<int>("ticksWhileGone");
        QTest::newRow("within one tick") << 0;
        QTest::newRow("after several ticks") << 3;
    }

    void DockBehindAnInterfaceCreatedAgainIsListedAgain()
    {
        QFETCH(int, ticksWhileGone);
        VRN::Test::VethPair pair;
        QVERIFY(pair.Add());
        MessageCapture capture;
        CorvidChargeDockController controller({});
        ChargeDockDevice::Timeouts_t timeouts;
        timeouts.dwWatchdog = 1000;
        timeouts.dwBayCountPoll = 50;
        timeouts.dwBayCountWait = 1000;
        controller.SetDeviceTimeouts(timeouts);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
        QSignalSpy removed(&controller, &VRN::DeviceController::DeviceRemoved);
        auto pDock = std::make_unique<RawDock>(pair.FarEnd().address, pair.FarEnd().sName);
        pDock->Run(RawDock::Discovery("WD-Corvid", 4713), 4713);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds(), QStringList{"4713"}, 10000);

        pDock.reset();
        if (ticksWhileGone == 0)
        {
            QVERIFY(pair.Recreate());
        }
        else
        {
            QVERIFY(pair.Remove());
            QSignalSpy ticks(controller.findChild<VRN::UdpScanner*>(), &VRN::Scanner::ValidateConnectors);
            QTRY_VERIFY(ticks.count() >= ticksWhileGone);
            QVERIFY(pair.Add());
        }
        QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, 5000);
        DockReports reports(controller);
        RawDock dock(pair.FarEnd().address, pair.FarEnd().sName);
        dock.Run(RawDock::Discovery("WD-Corvid", 4713), 4713);
        QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds(), QStringList{"4713"}, 10000);
        const VRN::Device::Ptr_t pDevice = controller.GetDevice("4713");
        QCOMPARE(pDevice->GetValue(DockItem::sName).toString(), RawDock::Name(4713));
        QCOMPARE(pDevice->GetValue(DockItem::sBayCount).toUInt(), 1u);
        QTRY_VERIFY_WITH_TIMEOUT(reports.counters.value("4713").size() >= 3, 5000);
        QVERIFY(pDevice->IsConnected());
        for (const QString& sFailedJoin :
             {VRN::UdpConnector::s_sFailedToJoinMulticastGroup, VRN::UdpScanner::s_sFailedToJoinMulticastGroup})
        {
            QCOMPARE(capture.LoggedStartingWith(MessageCapture::Debug, {sFailedJoin}), 0);
        }
    }

    // A dock that the controller dropped is found again at its next discovery, and its new
    // device takes its heartbeats.
    void DockRemovedAndAddedAgainIsHeardAgain()
    {
        CorvidChargeDockController controller({});
        ShortenInit(controller);
        QSignalSpy added(&controller, &VRN::DeviceController::DeviceAdded);
        QSignalSpy removed(&controller, &VRN::DeviceController::DeviceRemoved);
        controller.SetScannerPeriod(s_dwScanPeriod);
        controller.StartScanner();
        RawDock peer;
        peer.Run(RawDock::Discovery("WD-Corvid", 77), 77);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, 5000);
        controller.RemoveKnownDevice("77");
        QCOMPARE(removed.count(), 1);
        DockReports reports(controller);
        QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(reports.counters.value("77").size() >= 3, 5000);
        QVERIFY(controller.GetDevice("77")->IsConnected());
    }

    // The controller's listener is the only member of the group it adds for its docks' heartbeats,
    // however many docks it finds; destroying the controller leaves the group.
    void ClosingTheControllerLeavesTheGroup()
    {
        const int nBefore = GroupMemberships();
        QVERIFY(nBefore >= 0);
        int nWithController = 0;
        {
            CorvidChargeDockController controller({});
            ShortenInit(controller);
            controller.SetScannerPeriod(s_dwScanPeriod);
            controller.StartScanner();
            nWithController = GroupMemberships();
            // The discovery scanner and the heartbeat listener, each on every multicast interface.
            QVERIFY(nWithController > nBefore);
            RawDock first;
            RawDock second;
            first.Run(RawDock::Discovery("WD-Corvid", 81), 81);
            second.Run(RawDock::Discovery("WD-Corvid", 82), 82);
            QTRY_COMPARE_WITH_TIMEOUT(controller.GetDeviceIds().size(), 2, 5000);
            QCOMPARE(GroupMemberships(), nWithController);
        }
        QCOMPARE(GroupMemberships(), nBefore);
    }

    void KvelDockIsFoundByItsOwnController()
    {
        CorvidChargeDockController corvid({});
        KvelChargeDockController kvel;
        ShortenInit(corvid);
        ShortenInit(kvel);
        QSignalSpy corvidAdded(&corvid, &VRN::DeviceController::DeviceAdded);
        QSignalSpy kvelAdded(&kvel, &VRN::DeviceController::DeviceAdded);
        for (VRN::DeviceController* pController : {static_cast<VRN::DeviceController*>(&corvid),
                                                   static_cast<VRN::DeviceController*>(&kvel)})
        {
            pController->SetScannerPeriod(s_dwScanPeriod);
            pController->StartScanner();
        }
        RawDock peer;
        peer.Run(RawDock::Discovery("WD-KVEL", 99), 99);
        QTRY_COMPARE_WITH_TIMEOUT(kvelAdded.count(), 1, 5000);
        const VRN::Device::Ptr_t pDevice = kvel.GetDevice("99");
        QVERIFY(pDevice);
        QCOMPARE(pDevice->GetFamily(), QStringLiteral("kvelChargeDock"));
        QVERIFY(!pDevice->GetValue(DeviceAttributes::Item::sIsUpdateable).toBool());
        QCOMPARE(pDevice->GetValue(DockItem::sName).toString(), RawDock::Name(99));
        QTest::qWait(500);
        QCOMPARE(corvidAdded.count(), 0);
    }

    void ScannerPeriodReachesBothScanners()
    {
        CorvidChargeDockController controller({});
        QSignalSpy usbTicks(controller.findChild<VRN::UsbScanner*>(), &VRN::Scanner::ValidateConnectors);
        QSignalSpy udpTicks(controller.findChild<VRN::UdpScanner*>(), &VRN::Scanner::ValidateConnectors);
        controller.SetScannerPeriod(20);
        controller.StartScanner();
        QTRY_VERIFY(usbTicks.count() >= 5 && udpTicks.count() >= 5);
        controller.StopScanner();
        const int nUdp = udpTicks.count();
        QTest::qWait(100);
        QCOMPARE(udpTicks.count(), nUdp);
    }
};

QTEST_GUILESS_MAIN(ChargeDockNetworkTest)
#include "tst_charge_dock_network.moc"
