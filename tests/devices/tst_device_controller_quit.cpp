#include "core/Utils.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/devices/FakeConnector.h"
#include "tests/support/devices/ScriptedDevice.h"
#include "tests/support/devices/TestController.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::Test::FakeConnector;
using VRN::Test::MessageCapture;
using VRN::Test::TestController;

// Quitting sets a flag that is never cleared: this runs in a process of its own.
class DeviceControllerQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void QuitRemovesEverythingAndNeverHangs()
    {
        auto* pController = new TestController;
        QSignalSpy added(pController, &VRN::DeviceController::DeviceAdded);
        QSignalSpy removed(pController, &VRN::DeviceController::DeviceRemoved);
        const auto pGate = std::make_shared<std::atomic<bool>>(false);
        pController->GetBook().SetScript("slow", {QString(), 0, false, false, pGate});
        pController->GetBook().SetScript("foreign", {QString(), 1000, false, true, nullptr});
        pController->GetScanner()->Plug("ready");
        pController->GetScanner()->Plug("foreign");
        pController->GetScanner()->Scan();
        QTRY_COMPARE(pController->GetDeviceIds(), (QStringList{"foreign", "ready"}));
        QCOMPARE(added.count(), 1);

        // A device still initialising when the application quits.
        pController->GetScanner()->Plug("slow");
        pController->GetScanner()->Scan();
        QTRY_COMPARE(pController->GetBook().CreationCount("slow"), 1);

        // Leaving the application's event loop is what raises aboutToQuit.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QVERIFY(VRN::Utils::GetAboutToQuitFlag());
        QVERIFY(pController->GetDeviceIds().isEmpty());
        QCOMPARE(removed.count(), 2);
        QVERIFY(removed.contains(QVariantList{VRN::Test::ScriptedDevice::s_sFamily, "foreign"}));

        MessageCapture capture;
        pController->GetScanner()->Plug("late");
        pController->GetScanner()->Scan();
        QTRY_COMPARE(capture.Logged(MessageCapture::Debug, {"Aborting the creation of new device", "late"}), 1);

        // The slow init ends at its next poll; destroying the controller waits for it.
        delete pController;
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE(FakeConnector::OpenCount(), 0);
    }
};

QTEST_GUILESS_MAIN(DeviceControllerQuitTest)
#include "tst_device_controller_quit.moc"
