#include "tests/app/AppEndToEndCase.h"
#include "tests/support/NetworkSandbox.h"

#include <QtTest>

namespace
{

const QString s_sLm60Family = QStringLiteral("LM60 Transmitter");
const QString s_sUsbSerial = QStringLiteral("LM60KEYS01");
const QString s_sSerialNumber = QStringLiteral("815");
// A laptop screen of 1920x1080 at 150 %, or 1366x768 at 125 %, as the program sees it.
const QString s_sLaptopScreen = QStringLiteral("1280x720x24");
constexpr int s_iLaptopHeight = 720;
constexpr int s_iLaptopWidth = 1280;
// More Tab presses than the window has stops.
constexpr int s_iMaxTabs = 40;
constexpr int s_iDeviceWaitMs = VRN::Test::AppEndToEndCase::s_iDeviceWaitMs;

} // namespace

// The real program on a laptop-sized screen, walked by keyboard alone: every control a mouse
// uses is reached with Tab, shows where the keys are, and works with Return, Space and the arrow
// keys, the import and the log export included. Then, with the mouse taking the keys there, what
// the keys do in the file dialog, the version list and the popups. A picture of each focus mark
// is left in the build tree.
class AppKeyboardEndToEndTest : public VRN::Test::AppEndToEndCase
{
    Q_OBJECT

private:
    // The item that has the keys now, if it is a named one.
    std::optional<Item_t> FocusedItem()
    {
        const QList<Item_t> items =
            App().Items([](const Item_t& item) { return item.properties.value("activeFocus").toBool(); });
        return items.isEmpty() ? std::nullopt : std::optional<Item_t>(items.constLast());
    }

    bool HasFocus(const QString& sName)
    {
        const std::optional<Item_t> focused = FocusedItem();
        return focused.has_value() && focused->sName == sName;
    }

    // Presses Tab until the named item has the keys; the names met on the way.
    QStringList TabTo(const QString& sName)
    {
        QStringList met;
        for (int i = 0; i < s_iMaxTabs; ++i)
        {
            App().Key("Tab");
            if (QTest::qWaitFor([&] { return HasFocus(sName); }, 300))
                return met;
            const std::optional<Item_t> focused = FocusedItem();
            met << (focused.has_value() ? focused->sName : QStringLiteral("?"));
        }
        qWarning() << "Tab never reached" << sName << "; met" << met;
        return {};
    }

    void TabAndGrab(const QString& sName, const QString& sPicture)
    {
        TabTo(sName);
        QVERIFY2(HasFocus(sName), qPrintable(sName));
        // Once whatever holds it has faded in.
        QTRY_VERIFY(FocusedItem().has_value() && FocusedItem()->dShownOpacity > 0.999);
        Grab(sPicture);
    }

    // The rows of the open file dialog, top to bottom, by file name.
    QStringList DialogFiles()
    {
        QList<Item_t> rows = App().ItemsNamed(QStringLiteral("fileRow"));
        std::sort(rows.begin(), rows.end(), [](const Item_t& a, const Item_t& b) { return a.rect.y() < b.rect.y(); });
        QStringList names;
        for (const Item_t& row : rows)
            names << row.properties.value(QStringLiteral("fileName")).toString();
        return names;
    }

    // The file rows of the open dialog that are chosen, top to bottom.
    QStringList ChosenDialogFiles()
    {
        QStringList names;
        for (const Item_t& row : App().ItemsNamed(QStringLiteral("fileRow")))
        {
            if (row.properties.value(QStringLiteral("isChosen")).toBool())
                names << row.properties.value(QStringLiteral("fileName")).toString();
        }
        names.sort();
        return names;
    }

    // The file the keys are on in the open dialog.
    QString CurrentDialogFile()
    {
        const std::optional<Item_t> list = App().Item(QStringLiteral("fileList"));
        return list.has_value() ? DialogFiles().value(list->properties.value(QStringLiteral("currentIndex")).toInt())
                                : QString();
    }

    // The entries of the open version list that show the keys' mark.
    int MarkedEntries()
    {
        return App()
            .Items([](const Item_t& item) {
                return item.sName.startsWith(QStringLiteral("versionEntry")) &&
                       item.properties.value(QStringLiteral("highlighted")).toBool();
            })
            .size();
    }

    // Closes the version list, if it is open, with the keys where a confirmation left them.
    void CloseVersionList()
    {
        if (App().Item(QStringLiteral("versionList")).has_value())
            App().Key("Escape");
        QTRY_VERIFY(!App().Item(QStringLiteral("versionList")).has_value());
    }

    // Whether the open version list has the keys (on itself or on its current entry).
    bool ListHasKeys()
    {
        const std::optional<Item_t> list = App().Item(QStringLiteral("versionList"));
        return list.has_value() && list->properties.value(QStringLiteral("activeFocus")).toBool();
    }

    // The version of the entry the open version list marks; empty when it marks none.
    QString MarkedVersion()
    {
        const QList<Item_t> marked = App().Items([](const Item_t& item) {
            return item.sName.startsWith(QStringLiteral("versionEntry")) &&
                   item.properties.value(QStringLiteral("highlighted")).toBool();
        });
        if (marked.size() != 1)
            return {};
        for (const Item_t& text : App().ItemsNamed(QStringLiteral("versionEntryText")))
        {
            if (marked.constFirst().rect.contains(text.rect.center()))
                return text.Text();
        }
        return {};
    }

    // Answers the open question about removing a package by keys: Return on "Remove", or Escape.
    void AnswerRemoval(bool bRemove)
    {
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.Text().startsWith("Remove firmware packet"); }));
        QTRY_VERIFY(HasFocus(QStringLiteral("rejectButton")));
        if (bRemove)
        {
            App().Key("Shift_L+Tab");
            QTRY_VERIFY(HasFocus(QStringLiteral("acceptButton")));
            App().Key("Return");
        }
        else
        {
            App().Key("Escape");
        }
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
    }

    // The open version list has the keys on the entry of the version, marked, as the picture
    // shows; Down moves the mark to the next version and Return chooses that one.
    void VerifyTheListHasTheKeys(const QString& sMarked, const QString& sNext, const QString& sPicture)
    {
        QTRY_VERIFY(ListHasKeys());
        QTRY_COMPARE(MarkedVersion(), sMarked);
        Grab(sPicture);
        App().Key("Down");
        QTRY_COMPARE(MarkedVersion(), sNext);
        App().Key("Return");
        QTRY_COMPARE(PickerText(), sNext);
        QTRY_VERIFY(!App().Item(QStringLiteral("versionList")).has_value());
    }

    // The help page's "Export Logs" by a click, and the name typed into the save dialog's name
    // field, which has the keys.
    void OpenExportDialogAndType(const QString& sName)
    {
        ShowPage(QStringLiteral("helpButton"));
        ClickOn(QStringLiteral("exportLogsButton"));
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileNameField" && item.properties.value("activeFocus").toBool();
        }));
        App().Type(sName);
    }

    // The version list, then "Import New Version".
    void OpenImportDialog()
    {
        OpenVersionList();
        ClickOn(QStringLiteral("importButton"));
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileList" && item.properties.value("activeFocus").toBool();
        }));
    }

    // The window and its bottom controls lie within the screen.
    void VerifyWithinScreen(int iScreenWidth, int iScreenHeight)
    {
        const QJsonObject window = App().Window();
        QVERIFY(window.value("width").toInt() <= iScreenWidth);
        QVERIFY2(window.value("height").toInt() <= iScreenHeight, qPrintable(QString::number(window.value("height").toInt())));
        QVERIFY(window.value("minimumWidth").toInt() <= iScreenWidth);
        QVERIFY(window.value("minimumHeight").toInt() <= iScreenHeight);
        for (const QString& sName : {QStringLiteral("updateButton"), QStringLiteral("helpButton")})
        {
            const std::optional<Item_t> item = App().WaitForSteadyItem(sName);
            QVERIFY2(item.has_value(), qPrintable(sName));
            QVERIFY2(item->rect.bottom() <= window.value("height").toInt(), qPrintable(sName));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        VRN_REQUIRE_PRIVATE_NETWORK();
        PrepareWorld();
        QVERIFY(Rig().plugLm60(s_sUsbSerial, s_sSerialNumber, QStringLiteral("Bodypack 12 - front of house left"),
                               QStringLiteral("1.0.0.0")));
        QVERIFY(!Rig().writePackage(s_sLm60Family, QStringLiteral("2.6.0.0"), QStringLiteral("keys-2.6.fpk")).isEmpty());
        QVERIFY(!Rig().writePackage(s_sLm60Family, QStringLiteral("2.7.0.0"), QStringLiteral("keys-2.7.fpk")).isEmpty());
        QVERIFY(StartApp(s_sLaptopScreen));
        // Without a window manager the window takes the keys once clicked: on the header's title,
        // where a click does nothing else and the resting pointer lights nothing up.
        App().Click(QPointF(s_iLaptopWidth / 2, 30));
        QTRY_VERIFY(App().Window().value(QStringLiteral("properties")).toObject().value(QStringLiteral("active")).toBool());
    }

    void cleanupTestCase() { EndWorld(); }

    void TheWindowFitsALaptopScreen()
    {
        // The design's minimum of 1000 x 700 fits here and holds.
        const QJsonObject window = App().Window();
        QCOMPARE(window.value("minimumWidth").toInt(), 1000);
        QCOMPARE(window.value("minimumHeight").toInt(), 700);
        VerifyWithinScreen(s_iLaptopWidth, s_iLaptopHeight);
        Grab(QStringLiteral("laptop-1280x720"));
    }

    void EveryControlIsReachedByKeys()
    {
        // The side bar: the page's button shows the page mark, the focused one the focus mark.
        TabAndGrab(QStringLiteral("logo"), QStringLiteral("focus-01-logo"));
        TabAndGrab(QStringLiteral("familyButton2"), QStringLiteral("focus-02-family-button"));
        App().Key("space");
        QTRY_COMPARE(App().Window().value("properties").toObject().value("currentStackId").toInt(), 2);
        QVERIFY(WaitForRow(s_sSerialNumber).has_value());
        TabAndGrab(QStringLiteral("helpButton"), QStringLiteral("focus-03-help-button"));

        // The version box; its list takes the keys, "Import New Version" opens the dialog.
        TabAndGrab(QStringLiteral("versionCombobox"), QStringLiteral("focus-04-version-box"));
        App().Key("space");
        QVERIFY(App().WaitForShownItem(QStringLiteral("versionList")).has_value());
        TabAndGrab(QStringLiteral("importButton"), QStringLiteral("focus-05-import-button"));
        App().Key("Return");

        // The file dialog: Down moves and chooses, Shift+Down takes the next one too, Return opens.
        QVERIFY(App().WaitForShownItem(QStringLiteral("fileDialogTitle")).has_value());
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileList" && item.properties.value("activeFocus").toBool();
        }));
        QTRY_VERIFY(DialogFiles().contains(QStringLiteral("keys-2.7.fpk")));
        const int iFirst = DialogFiles().indexOf(QStringLiteral("keys-2.6.fpk"));
        QVERIFY(iFirst >= 0);
        for (int i = 0; i <= iFirst; ++i)
            App().Key("Down");
        App().Key("Shift_L+Down");
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileDialogAcceptButton" && item.fEnabled;
        }));
        Grab(QStringLiteral("focus-06-import-dialog"));
        App().Key("Return");
        QTRY_COMPARE_WITH_TIMEOUT(App().ItemsNamed(QStringLiteral("fileDialogTitle")).size(), 0, 10000);
        // Both were imported; the box is where the keys are again, marked.
        QTRY_VERIFY_WITH_TIMEOUT(PickerText() == "2.6.0.0" || PickerText() == "2.7.0.0", 20000);
        QTRY_VERIFY(HasFocus(QStringLiteral("versionCombobox")));
        QVERIFY(FocusedItem()->properties.value(QStringLiteral("visualFocus")).toBool());
        Grab(QStringLiteral("focus-06b-after-import"));

        // The list marks the entry the keys are on; Return chooses it.
        App().Key("space");
        QVERIFY(App().WaitForShownItem(QStringLiteral("versionList")).has_value());
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("versionEntryText")).size(), 2);
        App().Key("Up");
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName.startsWith("versionEntry") && item.properties.value("highlighted").toBool();
        }));
        Grab(QStringLiteral("focus-07-version-entry"));
        // Tab goes round the open list: the entry's trash glyph, the import button, the entries.
        TabAndGrab(QStringLiteral("trashGlyph"), QStringLiteral("focus-08-trash-glyph"));
        App().Key("Tab");
        QTRY_VERIFY(HasFocus(QStringLiteral("importButton")));
        App().Key("Tab");
        QTRY_VERIFY(HasFocus(QStringLiteral("versionList")));
        App().Key("Return");
        QTRY_COMPARE(PickerText(), QStringLiteral("2.7.0.0"));

        // The device's row, then "Update Selected"; the keys stay on the page once it turns off.
        // The device refuses the images, so the update ends with its reason in the feedback.
        Rig().refuseImages(s_sUsbSerial);
        TabAndGrab(QStringLiteral("deviceSelectCheckBox"), QStringLiteral("focus-09-device-row"));
        App().Key("space");
        TabAndGrab(QStringLiteral("updateButton"), QStringLiteral("focus-10-update-button"));
        App().Key("Return");
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.sName == "updateButton" && !item.fEnabled; }));
        QTRY_VERIFY(HasFocus(QStringLiteral("versionCombobox")));

        // The feedback glyph opens the device's lines; Escape closes them and the keys go back.
        QVERIFY(App().WaitForItem(QStringLiteral("feedbackGlyph"), s_iDeviceWaitMs).has_value());
        QVERIFY(App().WaitForItem(
            [](const Item_t& item) { return item.sName == "updateButton" && item.properties.value("active").toBool(); },
            s_iDeviceWaitMs));
        TabAndGrab(QStringLiteral("feedbackGlyph"), QStringLiteral("focus-11-feedback-glyph"));
        App().Key("Return");
        QVERIFY(App().WaitForShownItem(QStringLiteral("feedbackTitle")).has_value());
        QTRY_VERIFY(!App().ItemsNamed(QStringLiteral("feedbackLine")).isEmpty());
        Grab(QStringLiteral("feedback-popup"));
        App().Key("Escape");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("feedbackTitle")).size(), 0);
        QTRY_VERIFY(HasFocus(QStringLiteral("feedbackGlyph")));
        // Opened again, it has "OK" focused, so Return closes it.
        App().Key("Return");
        QVERIFY(App().WaitForShownItem(QStringLiteral("feedbackTitle")).has_value());
        QTRY_VERIFY(HasFocus(QStringLiteral("feedbackOkButton")));
        App().Key("Return");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("feedbackTitle")).size(), 0);
        QTRY_VERIFY(HasFocus(QStringLiteral("feedbackGlyph")));

        // The link of an empty family page.
        TabAndGrab(QStringLiteral("familyButton1"), QStringLiteral("focus-12-other-family"));
        App().Key("Return");
        QTRY_COMPARE(App().Window().value("properties").toObject().value("currentStackId").toInt(), 1);
        TabAndGrab(QStringLiteral("gettingStartedStep2"), QStringLiteral("focus-13-link"));
    }

    void TheLogExportByKeys()
    {
        TabTo(QStringLiteral("helpButton"));
        App().Key("Return");
        QTRY_COMPARE(App().Window().value("properties").toObject().value("currentStackId").toInt(), 5);
        TabAndGrab(QStringLiteral("exportLogsButton"), QStringLiteral("focus-14-export-button"));
        App().Key("Return");
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "fileNameField" && item.properties.value("activeFocus").toBool();
        }));
        App().Type(QStringLiteral("keyboard-logs"));
        QVERIFY(App().WaitForShownItem(QStringLiteral("fileDialogTitle")).has_value());
        Grab(QStringLiteral("focus-15-export-dialog"));
        App().Key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Home().Path() + QStringLiteral("/keyboard-logs.zip")), 20000);
        // The notice of the export has "OK" focused; once Return closes it, the keys are back on
        // "Export Logs", marked as after a cancelled export.
        QTRY_VERIFY(HasFocus(QStringLiteral("acceptButton")));
        GrabPopup(QStringLiteral("acceptButton"), QStringLiteral("focus-16-export-notice"));
        App().Key("Return");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("acceptButton")).size(), 0);
        QTRY_VERIFY(HasFocus(QStringLiteral("exportLogsButton")));
        QTRY_VERIFY(FocusedItem()->properties.value(QStringLiteral("visualFocus")).toBool());
        Grab(QStringLiteral("focus-17-export-button-after-notice"));
    }

    // Where the keys matter, with the mouse going there: a file that lands in the folder while
    // the import dialog is open leaves the keys on their file; a file path typed into the folder
    // field imports that file.
    void TheImportDialogKeepsItsRowAndTakesATypedFile()
    {
        ShowPage(QStringLiteral("familyButton2"));
        OpenImportDialog();
        QTRY_VERIFY(DialogFiles().contains(QStringLiteral("keys-2.7.fpk")));
        const int iFirst = DialogFiles().indexOf(QStringLiteral("keys-2.6.fpk"));
        QVERIFY(iFirst >= 0);
        for (int i = 0; i <= iFirst; ++i)
            App().Key("Down");
        QTRY_COMPARE(CurrentDialogFile(), QStringLiteral("keys-2.6.fpk"));
        QVERIFY(!Rig().writePackage(s_sLm60Family, QStringLiteral("2.5.0.0"), QStringLiteral("a-landed.fpk")).isEmpty());
        QTRY_VERIFY(DialogFiles().contains(QStringLiteral("a-landed.fpk")));
        QTRY_COMPARE(CurrentDialogFile(), QStringLiteral("keys-2.6.fpk"));
        App().Key("Shift_L+Down");
        QTRY_COMPARE(ChosenDialogFiles(), QStringList({"keys-2.6.fpk", "keys-2.7.fpk"}));
        Grab(QStringLiteral("import-dialog-file-landed"));
        App().Key("Escape");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("fileDialogTitle")).size(), 0);

        const QString sTyped = Home().Path() + QStringLiteral("/typed-2.8.fpk");
        QVERIFY(!Rig().writePackage(s_sLm60Family, QStringLiteral("2.8.0.0"), QStringLiteral("typed-2.8.fpk")).isEmpty());
        OpenImportDialog();
        ClickOn(QStringLiteral("folderField"));
        App().Key("Control_L+a");
        App().Type(sTyped);
        QTRY_VERIFY(App().WaitForItem(QStringLiteral("folderField")).value().Text() == sTyped);
        Grab(QStringLiteral("import-dialog-typed-file"));
        App().Key("Return");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("fileDialogTitle")).size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), QStringLiteral("2.8.0.0"), 20000);
        QVERIFY(QFile::exists(FirmwareFolder(QStringLiteral("Transmitter")) + QStringLiteral("/typed-2.8.fpk")));
    }

    // After "Yes" to replacing a file, Escape still closes the export's notice and the question
    // about removing a package. With nothing chosen, the opened version list marks no entry.
    void EscapeAfterReplacingAndThePickerWithNothingChosen()
    {
        OpenExportDialogAndType(QStringLiteral("keyboard-logs"));
        App().Key("Return");
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.Text().endsWith("Do you want to replace it?"); }));
        ClickOn(QStringLiteral("acceptButton"));
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.Text().startsWith("The logs were exported"); }));
        App().Key("Escape");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);

        // The list opens on the chosen version; Delete asks about removing it, Escape keeps it.
        ShowPage(QStringLiteral("familyButton2"));
        OpenVersionList();
        QTRY_COMPARE(MarkedEntries(), 1);
        App().Key("Delete");
        QVERIFY(App().WaitForItem([](const Item_t& item) { return item.Text() == "Remove firmware packet <b>2.8.0.0</b>?"; }));
        App().Key("Escape");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
        QVERIFY(QFile::exists(FirmwareFolder(QStringLiteral("Transmitter")) + QStringLiteral("/typed-2.8.fpk")));
        // Removed, it leaves nothing chosen.
        CloseVersionList();
        OpenVersionList();
        App().Key("Delete");
        QVERIFY(App().WaitForShownItem(QStringLiteral("messageText")).has_value());
        ClickOn(QStringLiteral("acceptButton"));
        QTRY_COMPARE_WITH_TIMEOUT(PickerText(), QStringLiteral("Select Version"), 20000);
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
        CloseVersionList();
        OpenVersionList();
        QTRY_VERIFY(!App().ItemsNamed(QStringLiteral("versionEntryText")).isEmpty());
        QCOMPARE(MarkedEntries(), 0);
        Grab(QStringLiteral("version-picker-nothing-chosen"));
        App().Key("Down");
        QTRY_COMPARE(MarkedEntries(), 1);
        Grab(QStringLiteral("version-picker-down-to-first"));
        App().Key("Escape");
        QTRY_VERIFY(!App().Item(QStringLiteral("versionList")).has_value());
    }

    // Regression: once the question about removing a package, asked from the open version list,
    // was answered, the keys reached nothing: Down no longer moved in the list, and Escape closed
    // it with no focus mark anywhere. Kept or removed, the list has the keys again and marks the
    // entry they are on; Down moves the mark and Return chooses.
    void TheKeysComeBackToTheListAfterTheRemovalQuestion()
    {
        ShowPage(QStringLiteral("familyButton2"));
        // Three versions: one is removed, and the list still has two to move between.
        QVERIFY(VRN::Test::AppTestRig::WritePackageTo(FirmwareFolder(QStringLiteral("Transmitter")), s_sLm60Family,
                                                      QStringLiteral("2.9.0.0"), QStringLiteral("keys-2.9.fpk")));
        OpenVersionList();
        QTRY_COMPARE_WITH_TIMEOUT(App().ItemsNamed(QStringLiteral("versionEntryText")).size(), 3, s_iDeviceWaitMs);
        // Nothing is chosen: Down marks the first entry, 2.9.0.0, which is kept.
        App().Key("Down");
        QTRY_COMPARE(MarkedVersion(), QStringLiteral("2.9.0.0"));
        App().Key("Delete");
        AnswerRemoval(false);
        VerifyTheListHasTheKeys(QStringLiteral("2.9.0.0"), QStringLiteral("2.7.0.0"), QStringLiteral("keys-in-list-after-keep"));

        // The list opens on 2.7.0.0; Up marks 2.9.0.0, which is removed.
        OpenVersionList();
        QTRY_COMPARE(MarkedVersion(), QStringLiteral("2.7.0.0"));
        App().Key("Up");
        QTRY_COMPARE(MarkedVersion(), QStringLiteral("2.9.0.0"));
        App().Key("Delete");
        AnswerRemoval(true);
        QTRY_COMPARE_WITH_TIMEOUT(App().ItemsNamed(QStringLiteral("versionEntryText")).size(), 2, 20000);
        VerifyTheListHasTheKeys(QStringLiteral("2.7.0.0"), QStringLiteral("2.6.0.0"), QStringLiteral("keys-in-list-after-remove"));
    }

    // Regression: after Escape on the question about replacing a file, no control of the save
    // dialog showed that it had the keys. What asked has them again: the name field, where Return
    // saves under a new name, or the "Save" button, marked.
    void TheKeysComeBackToTheSaveDialogAfterTheReplaceQuestion()
    {
        OpenExportDialogAndType(QStringLiteral("keyboard-logs"));
        const auto waitForQuestion = [this] {
            return App()
                .WaitForItem([](const Item_t& item) { return item.Text().endsWith("Do you want to replace it?"); })
                .has_value();
        };
        App().Key("Return");
        QVERIFY(waitForQuestion());
        App().Key("Escape");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
        QTRY_VERIFY(HasFocus(QStringLiteral("fileNameField")));
        Grab(QStringLiteral("save-dialog-keys-after-question-from-name"));

        ClickOn(QStringLiteral("fileDialogAcceptButton"));
        QVERIFY(waitForQuestion());
        App().Key("Escape");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
        QTRY_VERIFY(HasFocus(QStringLiteral("fileDialogAcceptButton")));
        QVERIFY(FocusedItem()->properties.value(QStringLiteral("visualFocus")).toBool());
        Grab(QStringLiteral("save-dialog-keys-after-question-from-save"));

        ClickOn(QStringLiteral("fileNameField"));
        App().Key("Control_L+a");
        App().Type(QStringLiteral("keyboard-logs-renamed"));
        App().Key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Home().Path() + QStringLiteral("/keyboard-logs-renamed.zip")), 20000);
        QTRY_VERIFY(HasFocus(QStringLiteral("acceptButton")));
        App().Key("Return");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
    }

    // Regression: a path segment of many characters without a space ran out of the refusal
    // notice, over the page behind it. It wraps inside the notice.
    void ALongPathWrapsInsideItsNotice()
    {
        const QString sSegment(120, QLatin1Char('x'));
        QVERIFY(!Rig().makeFolder(sSegment).isEmpty());
        QVERIFY(!Rig().writePackage(QStringLiteral("Recorder"), QStringLiteral("2.0.0.0"), sSegment + "/refused.fpk")
                     .isEmpty());
        ShowPage(QStringLiteral("familyButton2"));
        OpenImportDialog();
        ClickOn(QStringLiteral("folderField"));
        App().Key("Control_L+a");
        App().Type(Home().Path() + "/" + sSegment + "/refused.fpk");
        App().Key("Return");
        QVERIFY(App().WaitForItem([](const Item_t& item) {
            return item.sName == "messageText" && item.Text().startsWith("Not imported:");
        }));
        const std::optional<Item_t> text = App().WaitForShownItem(QStringLiteral("messageText"));
        QVERIFY(text.has_value());
        QVERIFY(text->Text().contains(sSegment));
        // The message and the footer below it share the popup's content width.
        const std::optional<Item_t> footer = App().Item(QStringLiteral("footerArea"));
        QVERIFY(footer.has_value());
        const double dTextRight = text->rect.x() + text->properties.value(QStringLiteral("contentWidth")).toDouble();
        QVERIFY2(dTextRight <= footer->rect.right(),
                 qPrintable(QStringLiteral("%1 > %2").arg(dTextRight).arg(footer->rect.right())));
        Grab(QStringLiteral("notice-long-path"));
        App().Key("Return");
        QTRY_COMPARE(App().ItemsNamed(QStringLiteral("messageText")).size(), 0);
    }

    // Below the design's minimum the window takes the screen's size, and its layout still works.
    void TheWindowFitsAScreenBelowTheMinimum()
    {
        QVERIFY(StartApp(QStringLiteral("1280x650x24")));
        ShowPage(QStringLiteral("familyButton2"));
        VerifyWithinScreen(1280, 650);
        QCOMPARE(App().Window().value("minimumHeight").toInt(), 650);
        Grab(QStringLiteral("screen-1280x650"));
    }
};

QTEST_GUILESS_MAIN(AppKeyboardEndToEndTest)
#include "tst_app_keyboard_end_to_end.moc"
