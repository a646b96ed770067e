/*
 * Checks how a packet controller behaves once the application's aboutToQuit signal fires. Two
 * valid packages of one family are written to a temporary folder and picked up by Refresh. Then
 * aboutToQuit is raised directly, and every package the controller announced must be removed and
 * unknown. A package written afterwards must be refused with the aborting-creation message rather
 * than added. Spies on PacketAdded and PacketRemoved count what the controller announces across
 * both phases.
 */
#include "core/Utils.h"
#include "firmware/PacketController.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/MessageCapture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using VRN::PacketController;
using VRN::Test::FpkFixture;

// The about-to-quit flag can never be cleared, so quitting has its own process.
class FwPacketControllerQuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void QuitRemovesEveryPackageAndExaminesNoNewFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString sFamily = QStringLiteral("Recorder");
        QVERIFY(FpkFixture::WriteFile(dir.filePath("a.fpk"), FpkFixture::ValidPackage(sFamily, 1)));
        QVERIFY(FpkFixture::WriteFile(dir.filePath("b.fpk"), FpkFixture::ValidPackage(sFamily, 2)));
        const PacketController::Ptr_t pController = VRN::Test::MakeFamilyController(sFamily);
        QSignalSpy added(pController.data(), &PacketController::PacketAdded);
        QSignalSpy removed(pController.data(), &PacketController::PacketRemoved);
        pController->SetDirectory(QDir(dir.path()));
        pController->Refresh();
        // QTRY_COMPARE keeps processing events until the count matches, so the two additions may
        // arrive after Refresh has returned.
        QTRY_COMPARE(added.size(), 2);

        // What QCoreApplication emits when its event loop ends.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(VRN::Utils::GetAboutToQuitFlag());
        // Compared without waiting, so both removals must already have been emitted by the time
        // the directly invoked signal returns.
        QCOMPARE(removed.size(), 2);
        // The first argument of each PacketAdded emission is the name the controller knows the
        // package by.
        QVERIFY(!pController->IsPacketKnown(added.at(0).at(0).toString()));
        QVERIFY(!pController->IsPacketKnown(added.at(1).at(0).toString()));

        // Created before the third package and the refresh, so the refusal logged by the
        // controller is captured.
        VRN::Test::MessageCapture capture;
        QVERIFY(FpkFixture::WriteFile(dir.filePath("c.fpk"), FpkFixture::ValidPackage(sFamily, 3)));
        pController->Refresh();
        QTRY_VERIFY(capture.CountContaining(PacketController::s_sAbortingCreation) >= 1);
        // Still two: the package written after quitting was never announced.
        QCOMPARE(added.size(), 2);
    }
};

QTEST_GUILESS_MAIN(FwPacketControllerQuitTest)
#include "tst_fw_packet_controller_quit.moc"
