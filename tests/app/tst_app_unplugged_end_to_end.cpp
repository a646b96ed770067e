#include "devices/UpdateSession.h"
#include "devices/zarn/GatewayDevice.h"
#include "tests/app/AppEndToEndCase.h"
#include "tests/support/NetworkSandbox.h"

#include <QtTest>

using VRN::Test::AppTestRig;

namespace
{

const QString s_sLm60UsbSerial = QStringLiteral("LM60UNPL1");
const QString s_sLm60Id = QStringLiteral("4713");
const QString s_sGatewayUsbSerial = QStringLiteral("ZGWUNPL1");
constexpr int s_nGatewayId = 778;
// Within a scan period of five seconds, where the LM60's inactivity time-out is thirty; a
// notice that comes only after that time-out, or never, is not waited for.
constexpr int s_iNoticeWaitMs = 25000;

} // namespace

// The real program with an LM60 and a USB gateway on virtual USB, each unplugged in the middle of
// its transfer: the update ends at the program's next scan, the row leaves, and the window names
// the device and tells why, through its message popup.
class AppUnpluggedEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    QString PickerText()
    {
        const std::optional<Item_t> text = App().Item(QStringLiteral("versionText"));
        return text.has_value() ? text->Text() : QString();
    }

    // Chooses the version, ticks the device and starts its update; the device leaves on the way.
    void UpdateAndUnplug(const QString& sButton, const QString& sDeviceId, const QString& sUsbSerial,
                         const QString& sVersion, int nUnplugStep)
    {
        ShowPage(sButton);
        const std::optional<Item_t> row = WaitForRow(sDeviceId);
        QVERIFY(row.has_value());
        ClickOn(QStringLiteral("versionCombobox"));
        const std::optional<Item_t> entry = App().WaitForItem(
            [&sVersion](const Item_t& item) { return item.sName == "versionEntryText" && item.Text() == sVersion; });
        QVERIFY(entry.has_value());
        App().Click(*entry);
        QTRY_COMPARE(PickerText(), sVersion);
        App().Click(QPointF(row->rect.left() + 20, row->rect.center().y()));
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.sName == "updateButton" && item.fEnabled; }));
        Rig().unplugDuringUpdate(sUsbSerial, nUnplugStep);
        ClickOn(QStringLiteral("updateButton"));
    }

    // The text of the notice of a device that left, once it shows, with a picture of it; empty
    // when none came.
    QString Notice(const QString& sScreenshot)
    {
        const std::optional<Item_t> notice = App().WaitForItem(
            [](const Item_t& item) {
                return item.sName == "messageText" && item.Text().contains(QStringLiteral("did not finish"));
            },
            s_iNoticeWaitMs);
        if (!notice.has_value())
        {
            Grab(sScreenshot + QStringLiteral("-missing"));
            return QString();
        }
        GrabPopup(QStringLiteral("messageText"), sScreenshot);
        return notice->Text();
    }

    void AcknowledgeNotice()
    {
        ClickOn(QStringLiteral("acceptButton"));
        QTRY_VERIFY(!App().Item(QStringLiteral("messageText")).has_value());
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        PrepareWorld();
        QVERIFY(Rig().plugLm60(s_sLm60UsbSerial, s_sLm60Id, QStringLiteral("Stage right"), QStringLiteral("1.0.0.0")));
        QVERIFY(Rig().plugGateway(s_sGatewayUsbSerial, s_nGatewayId, QStringLiteral("1.4.0")));
        QVERIFY(StartApp());
        QVERIFY(AppTestRig::WritePackageTo(FirmwareFolder(QStringLiteral("Transmitter")),
                                           QStringLiteral("LM60 Transmitter"), QStringLiteral("2.0.0.0"),
                                           QStringLiteral("lm60-2.0.0.0.fpk")));
        QVERIFY(AppTestRig::WritePackageTo(FirmwareFolder(QStringLiteral("Gateway")), QStringLiteral("ZARN Gateway"),
                                           QStringLiteral("1.4.0.0"), QStringLiteral("gateway-1.4.0.0.fpk")));
    }

    void cleanupTestCase() { EndWorld(); }

    // Regression: the row kept its bar and "Update in progress" for the thirty seconds of the
    // inactivity time-out, then left the list without a word.
    void AnLm60UnpluggedMidTransferIsNamedWithItsReason()
    {
        UpdateAndUnplug(QStringLiteral("familyButton2"), s_sLm60Id, s_sLm60UsbSerial, QStringLiteral("2.0.0.0"), 2);
        const QString sText = Notice(QStringLiteral("notice-lm60-unplugged-mid-update"));
        QVERIFY(!sText.isEmpty());
        QVERIFY(!RowIds().contains(s_sLm60Id));
        AcknowledgeNotice();
        QVERIFY2(sText.contains(QStringLiteral("ZP-LM60 S/N 4713 \u201CStage right\u201D")), qPrintable(sText));
        QVERIFY2(sText.endsWith(VRN::UpdateSession::s_sUnplugged), qPrintable(sText));
    }

    // The gateway waits for each line's acknowledgement as long as a scan period: whichever comes
    // first ends the upload, each with a reason that says the gateway went.
    void AUsbGatewayUnpluggedMidUploadIsNamedWithItsReason()
    {
        const QString sId = QString::number(s_nGatewayId);
        // The package's image is one line: the gateway leaves as it arrives, unacknowledged.
        UpdateAndUnplug(QStringLiteral("familyButton1"), sId, s_sGatewayUsbSerial, QStringLiteral("1.4.0.0"), 1);
        const QString sText = Notice(QStringLiteral("notice-gateway-unplugged-mid-upload"));
        QVERIFY(!sText.isEmpty());
        QVERIFY(!RowIds().contains(sId));
        AcknowledgeNotice();
        QVERIFY2(sText.contains(QStringLiteral("YR-F5/J7 S/N 778")), qPrintable(sText));
        QVERIFY2(sText.endsWith(VRN::UpdateSession::s_sUnplugged) ||
                     sText.endsWith(VRN::Zarn::GatewayDevice::s_sDisconnectedDuringUpdate),
                 qPrintable(sText));
    }
};

QTEST_GUILESS_MAIN(AppUnpluggedEndToEndTest)
#include "tst_app_unplugged_end_to_end.moc"
