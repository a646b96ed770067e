#include "devices/zarn/GatewayController.h"
#include "devices/zarn/TcpGatewayDevice.h"
#include "simulation/ZarnSimulatedGatewayController.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/net/ControllerRequests.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using VRN::Test::MessageCapture;
using VRN::Zarn::TcpGatewayDevice;

// Quitting sets a flag that is never cleared: this runs in a process of its own.
class GatewayControllerQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN_REQUIRE_PRIVATE_NETWORK(); }

    void QuitReleasesTheGatewaysAndTheirSocketWithoutWarnings()
    {
        MessageCapture capture;
        auto pSimulation = std::make_unique<VRN::Zarn::SimulatedGatewayController>();
        VRN::Test::ControllerRequests requests(*pSimulation);
        QCOMPARE(requests.Add({{"deviceId", "12345"}}).first, VRN::SimulatedDeviceController::Success);
        auto* pController = new VRN::Zarn::GatewayController(nullptr);
        pController->SetScannerPeriod(100);
        QSignalSpy removed(pController, &VRN::DeviceController::DeviceRemoved);
        QTRY_COMPARE(pController->GetDeviceIds(), QStringList{"12345"});
        const QPointer<QUdpSocket> pSocket = TcpGatewayDevice::InitUdpSocket().data();
        QVERIFY(pSocket);

        // Leaving the application's event loop is what raises aboutToQuit.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(pController->GetDeviceIds().isEmpty());
        QCOMPARE(removed.count(), 1);
        // The shared command socket goes with its last holder, not at the end of the process.
        QVERIFY(pSocket.isNull());
        QVERIFY(TcpGatewayDevice::InitUdpSocket().isNull());

        delete pController;
        pSimulation.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const MessageCapture::Message_t& message : capture.Messages())
        {
            QVERIFY2(message.type < QtWarningMsg, qPrintable(message.sText));
        }
    }
};

QTEST_GUILESS_MAIN(GatewayControllerQuitTest)
#include "tst_gateway_controller_quit.moc"
