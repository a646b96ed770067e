/*
 * Gives the end-to-end tests their shared steps. PrepareWorld builds the virtual USB root, the
 * temporary home and the rig over both, and StartApp runs the program against that home. The
 * helpers find items in the running window by name, text or properties, wait for them, and click
 * them. Device rows are located by the deviceRow items' deviceId property and their positions. A
 * failed QVERIFY or QFAIL inside a helper returns from that helper only, so the calling test goes
 * on unless it checks for failure.
 */
#include "tests/app/AppEndToEndCase.h"

#include <QDir>
#include <QtTest>

#include <algorithm>

namespace VRN::Test
{

namespace
{

const QString s_sRowName = QStringLiteral("deviceRow");
const QString s_sDeviceIdProperty = QStringLiteral("deviceId");

QString ScreenshotPath(const QString& sName)
{
    // Created on every call; mkpath does nothing when the folder already exists.
    QDir().mkpath(QStringLiteral(VRN_SCREENSHOT_DIR));
    return QStringLiteral(VRN_SCREENSHOT_DIR "/%1.png").arg(sName);
}

} // namespace

void AppEndToEndCase::PrepareWorld()
{
    // The rig takes the USB root and the home path, so it must be made after both.
    m_pUsbRoot = std::make_unique<VirtualUsbRoot>(VirtualUsbRoot::Host_e::OtherProcess);
    m_pHome = std::make_unique<TemporaryHome>();
    m_pRig = std::make_unique<AppTestRig>(*m_pUsbRoot, m_pHome->Path());
}

bool AppEndToEndCase::StartApp(const QString& sScreen)
{
    m_pApp = std::make_unique<RunningApplication>();
    const bool fStarted = m_pApp->Start(QStringLiteral(VRN_APP_EXECUTABLE), m_pHome->Environment(), 30000, sScreen);
    if (!fStarted)
        qWarning() << m_pApp->Error();
    return fStarted;
}

void AppEndToEndCase::EndWorld()
{
    // The program goes first, so it is not running while the rig unplugs its devices; the USB root
    // and home stay until the next PrepareWorld or the case's end.
    m_pApp.reset();
    m_pRig.reset();
}

void AppEndToEndCase::ClickOn(const QString& sName)
{
    const std::optional<Item_t> item = App().WaitForSteadyItem(sName);
    QVERIFY2(item.has_value(), qPrintable(sName));
    App().Click(*item);
}

void AppEndToEndCase::ClickButton(const QString& sText)
{
    const std::optional<Item_t> button = App().WaitForItem([&sText](const Item_t& item) {
        // The highlighted property singles out push buttons among items that show the same text,
        // and disabled ones are skipped.
        return item.Text() == sText && item.properties.contains("highlighted") && item.fEnabled;
    });
    QVERIFY2(button.has_value(), qPrintable(sText));
    App().Click(*button);
}

// Just after a dialog the list may close again on its own (the window takes the focus back
// late): then it is opened again.
void AppEndToEndCase::OpenVersionList()
{
    // At most three rounds, each waiting up to 5000 ms for the list to show.
    for (int iAttempt = 0; iAttempt < 3; ++iAttempt)
    {
        // The combo box is clicked only when no versionList item is present, so a list that is
        // still open is not clicked again.
        if (!App().Item(QStringLiteral("versionList")).has_value())
            ClickOn(QStringLiteral("versionCombobox"));
        if (App().WaitForShownItem(QStringLiteral("versionList"), 5000).has_value())
            return;
    }
    QFAIL("The version list does not open.");
}

void AppEndToEndCase::ImportThroughTheDialog(const QStringList& fileNames)
{
    OpenVersionList();
    ClickOn(QStringLiteral("importButton"));
    // The dialog's title text marks it as open before files are looked for.
    QVERIFY(App().WaitForItem([](const Item_t& item) { return item.Text() == "Select Packages"; }));
    for (const QString& sFileName : fileNames)
    {
        const std::optional<Item_t> file = App().WaitForItem([&sFileName](const Item_t& item) {
            return item.properties.value("fileName").toString() == sFileName;
        });
        QVERIFY2(file.has_value(), qPrintable(sFileName));
        // The first file is clicked plainly to start the selection; each later one is clicked with
        // Control_L held to add to it.
        if (sFileName == fileNames.constFirst())
            App().Click(*file);
        else
            App().Click(*file, "Control_L");
    }
    QVERIFY(App().WaitForShownItem(QStringLiteral("fileDialogTitle")).has_value());
    Grab(QStringLiteral("import-dialog"));
    ClickButton(QStringLiteral("Open"));
}

QString AppEndToEndCase::PickerText()
{
    const std::optional<Item_t> text = App().Item(QStringLiteral("versionText"));
    return text.has_value() ? text->Text() : QString();
}

void AppEndToEndCase::ShowPage(const QString& sButton)
{
    ClickOn(sButton);
    // Read again after the click to get its stackId property.
    const std::optional<Item_t> button = App().Item(sButton);
    QVERIFY2(button.has_value(), qPrintable(sButton));
    // The window takes the page's stack id as it starts the page's slide in, which lasts 300 ms;
    // the page stands when the page area no longer moves.
    const int iStackId = button->properties.value(QStringLiteral("stackId")).toInt();
    // QTRY_COMPARE polls until the window's currentStackId equals the button's, up to its default
    // timeout.
    QTRY_COMPARE(App().Window().value(QStringLiteral("properties")).toObject().value(QStringLiteral("currentStackId")).toInt(),
                 iStackId);
    // A stackView that is no longer busy means the transition has ended.
    QVERIFY(App().WaitForItem(
        [](const Item_t& item) { return item.sName == "stackView" && !item.properties.value("busy").toBool(); }));
}

void AppEndToEndCase::Grab(const QString& sName)
{
    QVERIFY2(App().Grab(ScreenshotPath(sName)), qPrintable(sName));
}

void AppEndToEndCase::GrabPopup(const QString& sItemName, const QString& sName)
{
    QVERIFY2(App().WaitForShownItem(sItemName).has_value(), qPrintable(sItemName));
    Grab(sName);
}

std::optional<AppEndToEndCase::Item_t> AppEndToEndCase::WaitForRow(const QString& sDeviceId, int iTimeoutMs)
{
    return App().WaitForItem(
        [&sDeviceId](const Item_t& item) {
            return item.sName == s_sRowName && item.properties.value(s_sDeviceIdProperty).toString() == sDeviceId;
        },
        iTimeoutMs);
}

QStringList AppEndToEndCase::RowIds()
{
    QList<Item_t> rows = App().ItemsNamed(s_sRowName);
    // Sorted by top edge, so the ids follow the on-screen order; std::sort leaves rows with equal
    // y in no fixed order.
    std::sort(rows.begin(), rows.end(), [](const Item_t& a, const Item_t& b) { return a.rect.y() < b.rect.y(); });
    QStringList ids;
    for (const Item_t& row : rows)
        ids << row.properties.value(s_sDeviceIdProperty).toString();
    return ids;
}

std::optional<AppEndToEndCase::Item_t> AppEndToEndCase::ItemInRow(const QString& sDeviceId, const QString& sName)
{
    const QList<Item_t> items = App().Items();
    // Both searches use the one items list, so the row's rect and the cells' positions come from
    // the same moment.
    const auto row = std::find_if(items.cbegin(), items.cend(), [&sDeviceId](const Item_t& item) {
        return item.sName == s_sRowName && item.properties.value(s_sDeviceIdProperty).toString() == sDeviceId;
    });
    if (row == items.cend())
        return std::nullopt;
    // The first item with the name whose centre falls inside the row's rect counts as in the row.
    const auto found = std::find_if(items.cbegin(), items.cend(), [&sName, &row](const Item_t& item) {
        return item.sName == sName && row->rect.contains(item.rect.center());
    });
    return found == items.cend() ? std::nullopt : std::optional<Item_t>(*found);
}

QString AppEndToEndCase::CellOf(const QString& sDeviceId, const QString& sCellName)
{
    const std::optional<Item_t> cell = ItemInRow(sDeviceId, sCellName);
    // An empty string when the row or the cell is not found.
    return cell.has_value() ? cell->Text() : QString();
}

} // namespace VRN::Test
