/*
 * Checks that once the process-wide about-to-quit flag is set, an add request fails. The
 * controller still creates the device, then logs that its initialisation was aborted and releases
 * it.
 */
#include "core/Utils.h"
#include "tests/simulation/RecordingSimulation.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/net/ControllerRequests.h"

#include <QtTest>

using VRN::SimulatedDeviceController;
using VRN::Test::MessageCapture;

// The about-to-quit flag cannot be cleared, so its test has a process of its own.
class SimulatedControllerQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void NoDeviceStartsWhileTheApplicationQuits()
    {
        VRN::Test::RecordingController controller;
        VRN::Test::ControllerRequests requests(controller);
        // Set after the controller is built, so only the add below sees the flag.
        VRN::Utils::SetAboutToQuitFlag();
        MessageCapture capture;
        const SimulatedDeviceController::Response_t expected{SimulatedDeviceController::AddDeviceFailed,
                                                              {"Failed to add device"}};
        QCOMPARE(requests.Add({{"deviceId", "a"}}), expected);
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Aborting the initialization of new device", "a"}), 1);
        // CreateDevice still ran once, and the null weak pointer shows that the controller then
        // dropped the device.
        QCOMPARE(controller.created.size(), 1);
        QVERIFY(controller.created.at(0).isNull());
        QVERIFY(!controller.HasDevice("a"));
    }
};

QTEST_GUILESS_MAIN(SimulatedControllerQuitTest)
#include "tst_simulated_controller_quit.moc"
