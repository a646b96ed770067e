#include "tests/app/AppEndToEndCase.h"
#include "tests/support/NetworkSandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using VRN::Test::AppTestRig;

namespace
{

const QString s_sLm60Family = QStringLiteral("LM60 Transmitter");
const QString s_sUsbSerial = QStringLiteral("LM60E2E01");
const QString s_sSerialNumber = QStringLiteral("4711");
constexpr int s_iDeviceWaitMs = VRN::Test::AppEndToEndCase::s_iDeviceWaitMs;
// How long an entry of the open version list is looked for before the list is opened (again).
constexpr int s_iEntryLookMs = 3000;
// With attempt 0 included, ShownVersionEntry looks up to four times and clicks the picker after
// each miss.
constexpr int s_iListOpenAttempts = 3;

} // namespace

// The real program on an X server of the test's own, in the private network, with a virtual LM60
// on USB and a temporary home, driven by clicks and keys at the places its window shows things.
class AppEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    // The row is found by the serial number it shows.
    std::optional<Item_t> DeviceRow() { return WaitForRow(s_sSerialNumber); }

    QString RowFirmware()
    {
        // Only the first firmwareCell is read, which fits the single device row; no cell yields an
        // empty text.
        const QList<Item_t> cells = App().ItemsNamed(QStringLiteral("firmwareCell"));
        return cells.isEmpty() ? QString() : cells.constFirst().Text();
    }

    bool WaitForFocus(const QString& sName)
    {
        return App()
            .WaitForItem([&sName](const Item_t& item) {
                // Focus is read from the activeFocus property, so the check passes only once the
                // named item actually holds the keys.
                return item.sName == sName && item.properties.value("activeFocus").toBool();
            })
            .has_value();
    }

    static QByteArray Contents(const QString& sPath)
    {
        QFile file(sPath);
        // An unreadable file reads as empty, which the export tests treat as missing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The entry of the version list that shows the version, with the list open.
    std::optional<Item_t> VersionEntry(const QString& sVersion, int iTimeoutMs = 20000)
    {
        return App().WaitForItem(
            [&sVersion](const Item_t& item) { return item.sName == "versionEntryText" && item.Text() == sVersion; },
            iTimeoutMs);
    }

    // The entry of the open version list that shows the version, once the list has fully faded
    // in. Just after a file dialog the list may close again on its own (the window takes the focus
    // back late), so a list that does not show is opened again.
    std::optional<Item_t> ShownVersionEntry(const QString& sVersion)
    {
        for (int iAttempt = 0; iAttempt <= s_iListOpenAttempts; ++iAttempt)
        {
            // Each pass waits up to 3000 ms for the list to show and as long again for the entry;
            // a miss clicks the picker to open the list again.
            if (App().WaitForShownItem(QStringLiteral("versionList"), s_iEntryLookMs).has_value())
            {
                const std::optional<Item_t> entry = VersionEntry(sVersion, s_iEntryLookMs);
                if (entry.has_value())
                    return entry;
            }
            ClickOn(QStringLiteral("versionCombobox"));
        }
        return std::nullopt;
    }

    void ClickTrashOf(const QString& sVersion)
    {
        const std::optional<Item_t> entry = ShownVersionEntry(sVersion);
        QVERIFY(entry.has_value());
        const QList<Item_t> glyphs = App().Items([&entry](const Item_t& item) {
            // The trash glyph is matched to the entry by row: its centre lies within 10 pixels of
            // the entry's centre vertically, and exactly one must match.
            return item.sName == "trashGlyph" && qAbs(item.rect.center().y() - entry->rect.center().y()) < 10;
        });
        QCOMPARE(glyphs.size(), 1);
        App().Click(glyphs.constFirst());
    }

    // The reject button exists only while a question is open.
    bool ConfirmationShown() { return App().Item(QStringLiteral("rejectButton")).has_value(); }

    QString TransmitterFolder() const { return FirmwareFolder(QStringLiteral("Transmitter")); }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        PrepareWorld();
        // The LM60 is plugged and the package written before the program starts, so both are
        // already present at its start.
        QVERIFY(Rig().plugLm60(s_sUsbSerial, s_sSerialNumber, QStringLiteral("Stage left"), QStringLiteral("1.0.0.0")));
        QVERIFY(!Rig().writePackage(s_sLm60Family, QStringLiteral("2.0.0.0"), QStringLiteral("lm60-2.0.0.0.fpk")).isEmpty());
        QVERIFY(StartApp());
    }

    void cleanupTestCase() { EndWorld(); }

    void TheWindowAndItsPages()
    {
        const QJsonObject window = App().Window();
        QCOMPARE(window.value("title").toString(), QStringLiteral("VRN Update Utility"));
        QCOMPARE(window.value("minimumWidth").toInt(), 1000);
        QCOMPARE(window.value("minimumHeight").toInt(), 700);
        QCOMPARE(window.value("width").toInt(), 1000);
        QCOMPARE(window.value("height").toInt(), 700);
        QStringList labels;
        // Family buttons 1 to 4 must carry the labels compared below, in that order.
        for (int iStackId = 1; iStackId <= 4; ++iStackId)
        {
            const std::optional<Item_t> button = App().Item(QStringLiteral("familyButton%1").arg(iStackId));
            QVERIFY(button.has_value());
            labels << button->Text();
        }
        QCOMPARE(labels, QStringList({"YR-F5/J7", "ZP-LM60", "WD-Corvid", "KM-TRK"}));
        QVERIFY(App().Item(QStringLiteral("helpButton")).has_value());
        QVERIFY(App().WaitForItem(QStringLiteral("instructionalPane")).has_value());
        Grab(QStringLiteral("page-1-gateway"));

        ShowPage(QStringLiteral("familyButton3"));
        Grab(QStringLiteral("page-3-corvid"));
        ShowPage(QStringLiteral("familyButton4"));
        Grab(QStringLiteral("page-4-recorder"));
        ShowPage(QStringLiteral("helpButton"));
        Grab(QStringLiteral("page-5-help"));
        // The LM60 page is shown last, as the following slots start from it.
        ShowPage(QStringLiteral("familyButton2"));
        QVERIFY(DeviceRow().has_value());
        QCOMPARE(App().ItemsNamed(QStringLiteral("deviceRow")).size(), 1);
        QCOMPARE(RowFirmware(), QStringLiteral("1.0.0.0"));
        Grab(QStringLiteral("page-2-lm60"));
    }

    void AnUpdateThroughTheWindow()
    {
        ImportThroughTheDialog({QStringLiteral("lm60-2.0.0.0.fpk")});
        // The package imported through the list becomes the choice.
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), QStringLiteral("2.0.0.0"), 20000);
        QVERIFY(QFile::exists(TransmitterFolder() + QStringLiteral("/lm60-2.0.0.0.fpk")));
        ClickOn(QStringLiteral("versionCombobox"));
        QVERIFY(ShownVersionEntry(QStringLiteral("2.0.0.0")).has_value());
        Grab(QStringLiteral("version-picker-open"));
        // Escape closes the list; the entries leaving the item tree shows it has closed.
        App().Key("Escape");
        QTRY_VERIFY(!App().Item(QStringLiteral("versionEntryText")).has_value());

        const std::optional<Item_t> row = DeviceRow();
        QVERIFY(row.has_value());
        // The row is ticked 20 pixels in from its left edge; the update button enables only after
        // that.
        App().Click(QPointF(row->rect.left() + 20, row->rect.center().y()));
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "updateButton" && item.fEnabled;
        }));
        // A 20 ms delay per reply keeps the update running long enough for the bar to pass 20 and
        // for the tip to be captured; resetting to 0 afterwards lets it finish fast.
        Rig().slowDown(s_sUsbSerial, 20);
        ClickOn(QStringLiteral("updateButton"));
        QVERIFY(App().WaitForItem(
            [](const Item_t& item) {
                return item.sName == "progressBar" && item.properties.value("value").toDouble() > 20;
            },
            s_iDeviceWaitMs));
        // Hovering the row shows the progress tip.
        App().MoveTo(QPointF(row->rect.center()));
        QVERIFY(App().WaitForItem(QStringLiteral("progressTip")).has_value());
        Grab(QStringLiteral("update-in-progress"));
        Rig().slowDown(s_sUsbSerial, 0);

        // The device reboots into the new version: it matches the choice and cannot be ticked.
        QTRY_COMPARE_WITH_TIMEOUT(RowFirmware(), QStringLiteral("2.0.0.0"), s_iDeviceWaitMs);
        QVERIFY(App().WaitForItem(QStringLiteral("checkGlyph"), s_iDeviceWaitMs).has_value());
        Grab(QStringLiteral("update-done"));
    }

    void DeletingAPackageAsksFirstUnlessToldNotTo()
    {
        // A second, older package gives the delete test a version besides 2.0.0.0.
        QVERIFY(!Rig().writePackage(s_sLm60Family, QStringLiteral("1.9.0.0"), QStringLiteral("lm60-1.9.0.0.fpk")).isEmpty());
        ImportThroughTheDialog({QStringLiteral("lm60-1.9.0.0.fpk")});
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), QStringLiteral("1.9.0.0"), 20000);

        // "Keep" keeps it.
        ClickTrashOf(QStringLiteral("1.9.0.0"));
        const std::optional<Item_t> question = App().WaitForItem(QStringLiteral("messageText"));
        QVERIFY(question.has_value());
        // The question names the version in bold markup.
        QCOMPARE(question->Text(), QStringLiteral("Remove firmware packet <b>1.9.0.0</b>?"));
        GrabPopup(QStringLiteral("messageText"), QStringLiteral("confirmation-remove-package"));
        ClickOn(QStringLiteral("rejectButton"));
        QTRY_VERIFY(!ConfirmationShown());
        QVERIFY(QFile::exists(TransmitterFolder() + QStringLiteral("/lm60-1.9.0.0.fpk")));

        // "Remove" with "Do not ask again" ticked removes it, and the next one goes at once.
        ClickTrashOf(QStringLiteral("1.9.0.0"));
        ClickOn(QStringLiteral("askAgainBox"));
        ClickOn(QStringLiteral("acceptButton"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(TransmitterFolder() + QStringLiteral("/lm60-1.9.0.0.fpk")), 20000);
        // With the chosen package gone, the picker falls back to its placeholder text.
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), QStringLiteral("Select Version"), 20000);

        // The list stays open with the keys in it; the question has gone before the next click.
        QTRY_VERIFY(!ConfirmationShown());
        ClickTrashOf(QStringLiteral("2.0.0.0"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(TransmitterFolder() + QStringLiteral("/lm60-2.0.0.0.fpk")), 20000);
        // No question appeared at all for the second deletion.
        QVERIFY(!ConfirmationShown());
    }

    void TheHelpPageAndALogExport()
    {
        ShowPage(QStringLiteral("helpButton"));
        const QList<Item_t> bodies = App().ItemsNamed(QStringLiteral("panelBody"));
        QCOMPARE(bodies.size(), 2);
        const QStringList about = bodies.constFirst().Text().split(QStringLiteral("<br>"));
        QCOMPARE(about.value(0), QStringLiteral("Version: 1.0.0.1"));
        QVERIFY2(QRegularExpression(QStringLiteral("^Build Date: [A-Z][a-z]+ [1-9][0-9]? [0-9]{4}$"))
                     .match(about.value(1))
                     .hasMatch(),
                 qPrintable(about.value(1)));
        QCOMPARE(about.value(3), QStringLiteral("Copyright &copy; 2024 VRN. All rights reserved."));

        ClickOn(QStringLiteral("exportLogsButton"));
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.Text() == "Export: Select Export File Name";
        }));
        // A save dialog: the name field has the keys, Return saves under the name typed, with
        // the suffix added.
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileNameField" && item.properties.value("activeFocus").toBool();
        }));
        App().Type(QStringLiteral("exported-logs"));
        const std::optional<Item_t> save = App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileDialogAcceptButton" && item.fEnabled;
        });
        QVERIFY(save.has_value());
        QCOMPARE(save->Text(), QStringLiteral("Save"));
        QVERIFY(App().WaitForShownItem(QStringLiteral("fileDialogTitle")).has_value());
        Grab(QStringLiteral("export-dialog"));
        App().Key("Return");
        // The name was typed without a suffix, so the archive must appear with .zip added in the
        // temporary home.
        const QString sArchive = Home().Path() + QStringLiteral("/exported-logs.zip");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sArchive), 20000);

        // Another ZIP reader opens it and finds the log files.
        QProcess unzip;
        // unzip -l lists the entries and must show a .log file; unzip -t then tests every entry,
        // and exit code 0 means all passed.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), sArchive});
        QVERIFY(unzip.waitForFinished(20000));
        QCOMPARE(unzip.exitCode(), 0);
        QVERIFY(QString::fromLocal8Bit(unzip.readAllStandardOutput()).contains(QStringLiteral(".log")));
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), sArchive});
        QVERIFY(unzip.waitForFinished(20000));
        QCOMPARE(unzip.exitCode(), 0);

        // The window says where the archive went.
        const std::optional<Item_t> notice = App().WaitForItem(QStringLiteral("messageText"));
        QVERIFY(notice.has_value());
        QVERIFY2(notice->Text().contains(sArchive), qPrintable(notice->Text()));
        GrabPopup(QStringLiteral("messageText"), QStringLiteral("notice-logs-exported"));
        ClickOn(QStringLiteral("acceptButton"));
        QTRY_VERIFY(!App().Item(QStringLiteral("messageText")).has_value());
    }

    // Saving over the earlier export asks first, and Return answers "No"; an absolute path typed
    // as the name saves there, here in a folder whose name holds "#".
    void AnExportOverAFileAsksAndATypedPathSavesThere()
    {
        const QString sEarlier = Home().Path() + QStringLiteral("/exported-logs.zip");
        const QByteArray earlier = Contents(sEarlier);
        QVERIFY(!earlier.isEmpty());
        const QString sFolder = Home().Path() + QStringLiteral("/site#logs");
        QVERIFY(QDir().mkpath(sFolder));

        ClickOn(QStringLiteral("exportLogsButton"));
        QVERIFY(WaitForFocus(QStringLiteral("fileNameField")));
        App().Type(QStringLiteral("exported-logs"));
        App().Key("Return");
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "messageText" && item.Text().contains(QStringLiteral("already exists"));
        }));
        // The question opens with the reject button focused, so the Return below answers No and
        // the earlier archive stays byte for byte.
        QVERIFY(WaitForFocus(QStringLiteral("rejectButton")));
        GrabPopup(QStringLiteral("messageText"), QStringLiteral("export-replace-question"));
        App().Key("Return");
        QTRY_VERIFY(!App().Item(QStringLiteral("messageText")).has_value());
        QCOMPARE(Contents(sEarlier), earlier);

        QVERIFY(WaitForFocus(QStringLiteral("fileNameField")));
        // Control+A selects the earlier name so the typed absolute path replaces it instead of
        // adding to it.
        App().Key("Control_L+a");
        // The '#' in the folder name must survive into the path the archive is saved under.
        App().Type(sFolder + QStringLiteral("/site-logs"));
        Grab(QStringLiteral("export-dialog-typed-path"));
        App().Key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sFolder + QStringLiteral("/site-logs.zip")), 20000);
        // The earlier export is checked again to show that the typed path did not touch it.
        QCOMPARE(Contents(sEarlier), earlier);
        const std::optional<Item_t> notice = App().WaitForItem(QStringLiteral("messageText"));
        QVERIFY(notice.has_value());
        QVERIFY2(notice->Text().contains(sFolder), qPrintable(notice->Text()));
        ClickOn(QStringLiteral("acceptButton"));
        QTRY_VERIFY(!App().Item(QStringLiteral("messageText")).has_value());
    }

    void ClosingWhileAnUpdateRunsAsksFirst()
    {
        // The package goes straight into the firmware folder instead of through the dialog;
        // VersionEntry's 20000 ms wait gives the store time to list it.
        QVERIFY(AppTestRig::WritePackageTo(TransmitterFolder(), s_sLm60Family, QStringLiteral("2.1.0.0"),
                                           QStringLiteral("lm60-2.1.0.0.fpk")));
        ShowPage(QStringLiteral("familyButton2"));
        ClickOn(QStringLiteral("versionCombobox"));
        const std::optional<Item_t> entry = VersionEntry(QStringLiteral("2.1.0.0"));
        QVERIFY(entry.has_value());
        App().Click(*entry);
        QTRY_COMPARE(PickerText(), QStringLiteral("2.1.0.0"));
        const std::optional<Item_t> row = DeviceRow();
        QVERIFY(row.has_value());
        App().Click(QPointF(row->rect.left() + 20, row->rect.center().y()));
        // The stall is set before the update starts, so the update is still running when the close
        // is tried.
        Rig().stallUpdates(s_sUsbSerial);
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.sName == "updateButton" && item.fEnabled; }));
        ClickOn(QStringLiteral("updateButton"));
        // The close is requested only once updateButton reports active as false, waiting at most
        // the device wait.
        QVERIFY(App().WaitForItem(
            [](const Item_t& item) {
                return item.sName == "updateButton" && !item.properties.value("active").toBool();
            },
            s_iDeviceWaitMs));

        // The window stays and asks; "No" keeps it open.
        App().RequestClose();
        const std::optional<Item_t> question = App().WaitForItem(QStringLiteral("messageText"));
        QVERIFY(question.has_value());
        QVERIFY(question->Text().startsWith(QStringLiteral("If you close the app while the firmware is updating")));
        GrabPopup(QStringLiteral("messageText"), QStringLiteral("confirmation-close"));
        ClickOn(QStringLiteral("rejectButton"));
        QTRY_VERIFY(!ConfirmationShown());
        // The program process must still be running after No.
        QCOMPARE(App().Process().state(), QProcess::Running);

        // Asked again, "Yes" closes the program although the update runs.
        App().RequestClose();
        ClickOn(QStringLiteral("acceptButton"));
        // Yes ends the program with exit code 0 despite the running update, which is why no slot
        // may follow this one.
        QCOMPARE(App().WaitForExit(), std::optional<int>(0));
    }
};

// The test process itself needs no GUI; the program runs as a separate process driven through
// App().
QTEST_GUILESS_MAIN(AppEndToEndTest)
#include "tst_app_end_to_end.moc"
