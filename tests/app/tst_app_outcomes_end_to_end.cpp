#include "tests/app/AppEndToEndCase.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/NetworkSandbox.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

using VRN::Test::AppTestRig;
using VRN::Test::UsbGatewayEmulator;

namespace
{

const QString s_sGatewayFamily = QStringLiteral("ZARN Gateway");
const QString s_sGatewayId = QStringLiteral("777");
const QString s_sNewVersion = QStringLiteral("1.4.0.0");
// A gateway comes back from its update after its reboot pause and the polls that find it again.
constexpr int s_iUpdateWaitMs = 60000;
// The log writer tries again every few seconds.
constexpr int s_iLogRetryWaitMs = 30000;

QByteArray ReadAll(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The real program, started in a home whose data file is a named pipe: it refuses the pipe as its
// data file and shows its window. Then a gateway on virtual USB is updated through the window to
// a firmware without terminal mode, and its row shows the package's version with the check glyph.
// Last, its disk fills under its log file.
class AppOutcomesEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    QString m_sDataFile;
    std::unique_ptr<UsbGatewayEmulator> m_pGateway;

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        // The program inherits it: a write past a file-size limit, this test's full disk, then
        // fails as on a full disk instead of ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        PrepareWorld();
        const QString sDataFolder = Home().GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility");
        QVERIFY(QDir().mkpath(sDataFolder));
        m_sDataFile = sDataFolder + QStringLiteral("/KXDataFile.kxd");
        QCOMPARE(mkfifo(QFile::encodeName(m_sDataFile).constData(), 0600), 0);
    }

    void cleanupTestCase()
    {
        EndWorld();
        m_pGateway.reset();
    }

    // Regression: the start opened the pipe and waited for a writer for ever, before any window.
    void ANamedPipeInPlaceOfTheDataFileLeavesTheStartGoingOn()
    {
        QVERIFY(StartApp());
        QCOMPARE(App().Window().value("title").toString(), QStringLiteral("VRN Update Utility"));
        QVERIFY(App().WaitForItem(QStringLiteral("instructionalPane")).has_value());
        Grab(QStringLiteral("start-with-a-pipe-as-data-file"));
        // Refused: neither read nor replaced.
        QVERIFY(QFileInfo::exists(m_sDataFile));
        QVERIFY(!QFileInfo(m_sDataFile).isFile());
    }

    // Regression: after the update the row showed "1.4" where the package says "1.4.0.0", so the
    // check glyph never came and the row could still be ticked.
    void AGatewayUpdatedOnUsbShowsThePackagesVersionAndItsCheckGlyph()
    {
        UsbGatewayEmulator::Identity_t identity;
        identity.sUsbSerial = QStringLiteral("ZGWE2E02");
        identity.wSerialNumber = s_sGatewayId.toUShort();
        m_pGateway = std::make_unique<UsbGatewayEmulator>(UsbRoot(), identity);
        m_pGateway->ExpectImage(VRN::Test::FpkFixture::FamilyImages(s_sGatewayFamily).constFirst().data);
        m_pGateway->SetVersionAfterUpdate(0x0104, 0);
        QVERIFY(AppTestRig::WritePackageTo(FirmwareFolder(QStringLiteral("Gateway")),
                                           s_sGatewayFamily, s_sNewVersion, QStringLiteral("gateway-1.4.0.0.fpk")));

        ShowPage(QStringLiteral("familyButton1"));
        const std::optional<Item_t> row = WaitForRow(s_sGatewayId);
        QVERIFY(row.has_value());
        QCOMPARE(CellOf(s_sGatewayId, QStringLiteral("firmwareCell")), QStringLiteral("1.10.4.0"));
        ClickOn(QStringLiteral("versionCombobox"));
        const std::optional<Item_t> entry = App().WaitForItem(
            [](const Item_t& item) { return item.sName == "versionEntryText" && item.Text() == s_sNewVersion; });
        QVERIFY(entry.has_value());
        App().Click(*entry);
        QTRY_COMPARE(PickerText(), s_sNewVersion);
        App().Click(QPointF(row->rect.left() + 20, row->rect.center().y()));
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.sName == "updateButton" && item.fEnabled; }));
        ClickOn(QStringLiteral("updateButton"));

        QTRY_COMPARE_WITH_TIMEOUT(CellOf(s_sGatewayId, QStringLiteral("firmwareCell")), s_sNewVersion,
                                  s_iUpdateWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ItemInRow(s_sGatewayId, QStringLiteral("checkGlyph")).has_value(), s_iUpdateWaitMs);
        QCOMPARE(m_pGateway->Reboots(), 1);
        QVERIFY2(m_pGateway->Failure().isEmpty(), qPrintable(m_pGateway->Failure()));
        // Matching the choice, the row can no longer be ticked.
        const std::optional<Item_t> tick = ItemInRow(s_sGatewayId, QStringLiteral("deviceSelectCheckBox"));
        QVERIFY(tick.has_value());
        QVERIFY(!tick->fEnabled);
        Grab(QStringLiteral("gateway-updated-on-usb"));
    }

    // Regression: on a full disk the log file stayed as it was, nothing told the user, and the
    // lines of that time never reached the file. The window says so once, with the folder and
    // the reason; the program goes on (a device plugged meanwhile shows); once the disk has room
    // again the lines of that time reach the file.
    void AFullDiskUnderTheLogIsToldOnceAndTheLogCatchesUp()
    {
        const QString sLogs = Home().GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility/Logs");
        const QStringList files = QDir(sLogs).entryList({QStringLiteral("KXLogFile_*.log")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString sLogFile = sLogs + QLatin1Char('/') + files.first();
        const pid_t pid = static_cast<pid_t>(App().Process().processId());
        rlimit previous{};
        QCOMPARE(prlimit(pid, RLIMIT_FSIZE, nullptr, &previous), 0);
        rlimit full = previous;
        full.rlim_cur = static_cast<rlim_t>(QFileInfo(sLogFile).size());
        QCOMPARE(prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);

        ShowPage(QStringLiteral("familyButton2"));
        QVERIFY(Rig().plugLm60(QStringLiteral("LME2EFUL"), QStringLiteral("4242"), QStringLiteral("Full disk"),
                               QStringLiteral("1.0.0.0")));
        QVERIFY(WaitForRow(QStringLiteral("4242")).has_value());
        const std::optional<Item_t> notice = App().WaitForShownItem(QStringLiteral("messageText"));
        QVERIFY(notice.has_value());
        QVERIFY2(notice->Text().startsWith(QStringLiteral("The log cannot be written into<br><b>") + sLogs +
                                           QStringLiteral("</b><br>") + qt_error_string(EFBIG)),
                 qPrintable(notice->Text()));
        QCOMPARE(static_cast<rlim_t>(QFileInfo(sLogFile).size()), full.rlim_cur);

        // Room again; the picture is taken now, as the program writes it.
        QCOMPARE(prlimit(pid, RLIMIT_FSIZE, &previous, nullptr), 0);
        GrabPopup(QStringLiteral("messageText"), QStringLiteral("notice-log-cannot-be-written"));
        ClickOn(QStringLiteral("acceptButton"));
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(sLogFile).contains("is written again"), s_iLogRetryWaitMs);
        const QByteArray caughtUp = ReadAll(sLogFile).mid(static_cast<qsizetype>(full.rlim_cur));
        QVERIFY(caughtUp.contains("Cannot write the log file " + sLogFile.toUtf8()));
        QVERIFY(!App().Item(QStringLiteral("messageText")).has_value());
    }
};

QTEST_GUILESS_MAIN(AppOutcomesEndToEndTest)
#include "tst_app_outcomes_end_to_end.moc"
