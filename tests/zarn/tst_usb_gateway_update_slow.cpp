// The one gateway update test that runs with the real waits: a gateway that stays in its
// bootloader after the last line is given up after the full recovery time-out.

#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/ZarnGatewayFwPacket.h"
#include "tests/firmware/FirmwareTestKit.h"
#include "tests/support/MessageCapture.h"
#include "tests/zarn/GatewayTestKit.h"
#include "tests/zarn/UsbGatewayRig.h"

#include <QTemporaryDir>
#include <QtTest>

using VRN::Test::UsbGatewayEmulator;
using VRN::Zarn::GatewayDevice;
using DeviceItem = VRN::DeviceAttributes::Item;
using VRN::Test::MessageCapture;

namespace
{

const QString s_sVersion = QStringLiteral("1.11.1");
const QByteArray s_image = QByteArrayLiteral("LINE-0001\nLINE-0002\nLINE-0003\n");
// The pause, the whole recovery wait and the last probe's round trip.
constexpr int s_nGiveUpMs =
    int(GatewayDevice::s_dwDefaultRebootPause + GatewayDevice::s_dwDefaultRecoveryTimeout) + 15000;

} // namespace

class UsbGatewayUpdateSlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void GatewayThatStaysInItsBootloaderIsGivenUp()
    {
        QTemporaryDir folder;
        const VRN::PacketController::Ptr_t pPackages =
            VRN::Test::MakeFamilyController(VRN::ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway);
        const QMap<QString, QString> ids =
            VRN::Test::LoadGatewayPackages(pPackages, folder.path(), {{s_sVersion, s_image}});
        QCOMPARE(ids.size(), 1);

        VRN::Test::UsbGatewayRig rig(pPackages);
        QVERIFY(rig.IsValid());
        const auto timings = rig.Device()->GetUpdateTimings();
        QCOMPARE(timings.dwRecoveryTimeout, GatewayDevice::s_dwDefaultRecoveryTimeout);
        QCOMPARE(timings.dwRecoveryPoll, GatewayDevice::s_dwDefaultRecoveryPoll);
        rig.Emulator().ExpectImage(s_image);
        rig.Emulator().StayInBootloader(true);
        const QSharedPointer<VRN::Zarn::UsbGatewayDevice>& pDevice = rig.Device();
        QVERIFY(pDevice->Init());
        MessageCapture capture;
        QVERIFY(pDevice->RequestFirmwareUpdate(ids.value(s_sVersion)));
        QTRY_VERIFY_WITH_TIMEOUT(!pDevice->IsUpdating(), s_nGiveUpMs);

        QCOMPARE(rig.Emulator().HostPackets(UsbGatewayEmulator::Kind_e::BootloaderLine).size(), 3);
        QCOMPARE(pDevice->GetValue(DeviceItem::sUpdateMessages),
                 QVariant(QStringList{GatewayDevice::s_sFailedToLoadAttributes}));
        QVERIFY(pDevice->GetValue(DeviceItem::sUpdateProgress).isNull());
        QCOMPARE(capture.Logged(MessageCapture::Warning, {GatewayDevice::s_sFailedToLoadAttributes}), 1);
        // Polled once a second: about forty probes went out, each unheard by the bootloader.
        QVERIFY(rig.Emulator().DroppedBytes() >= 30 * 10);
        QCOMPARE(pDevice->GetOperationMode(), GatewayDevice::OperationMode_e::Bootloader);
    }
};

QTEST_GUILESS_MAIN(UsbGatewayUpdateSlowTest)
#include "tst_usb_gateway_update_slow.moc"
