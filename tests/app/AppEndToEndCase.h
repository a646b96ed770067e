#pragma once

#include "tests/app/AppTestRig.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/ui/RunningApplication.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace VRN::Test
{

// What the end-to-end tests of the real program share: a virtual USB bus that another process
// opens, a temporary home, the rig that plugs virtual LM60s and Recorders, and the program on an
// X server of its own, with the steps a user takes in its window (pages, clicks, device rows) and
// pictures of what it showed, left in the build tree.
class AppEndToEndCase : public QObject
{
    Q_OBJECT

public:
    using Item_t = RunningApplication::Item_t;

    // The program scans for devices every five seconds, and a device that updated reboots first.
    static constexpr int s_iDeviceWaitMs = 30000;

protected:
    // The bus, the home and the rig; the program is started with StartApp.
    void PrepareWorld();
    // On an X server with one screen of the size, "WIDTHxHEIGHTxDEPTH"; the server's default
    // when empty.
    bool StartApp(const QString& sScreen = QString());
    // Stops the program, then unplugs what the rig plugged.
    void EndWorld();

    RunningApplication& App() const { return *m_pApp; }
    AppTestRig& Rig() const { return *m_pRig; }
    VirtualUsbRoot& UsbRoot() const { return *m_pUsbRoot; }
    TemporaryHome& Home() const { return *m_pHome; }
    // The program's firmware folder of a family, by its folder name ("Transmitter", "Gateway").
    QString FirmwareFolder(const QString& sFamilyFolder) const
    {
        return Home().DocumentsPath() + QStringLiteral("/VRN/Firmware/") + sFamilyFolder;
    }

    // Waits for the named item and clicks it.
    void ClickOn(const QString& sName);
    // Waits for the enabled push button with the text, such as the "Open" of a file dialog, and
    // clicks it.
    void ClickButton(const QString& sText);
    // Opens the version list with a click, which puts the keys into it.
    void OpenVersionList();
    // Opens the version list and chooses "Import New Version", picks the package files in the
    // home folder the dialog opens in (the first by a click, the others by Ctrl+click), and opens
    // them.
    void ImportThroughTheDialog(const QStringList& fileNames);
    // The text the version picker shows.
    QString PickerText();
    // Clicks the side-bar button and waits until its page stands.
    void ShowPage(const QString& sButton);
    // A picture of the window now, under the name, in the screenshot folder.
    void Grab(const QString& sName);
    // A picture of the popup showing the named item, once it has finished fading in.
    void GrabPopup(const QString& sItemName, const QString& sName);

    // The row of the device on the page shown, once it is there.
    std::optional<Item_t> WaitForRow(const QString& sDeviceId, int iTimeoutMs = s_iDeviceWaitMs);
    // The device ids of the rows on the page shown, in the order shown.
    QStringList RowIds();
    // The item with the name in the device's row, as one look at the page finds them (rows move
    // as others come and go), and the text of it.
    std::optional<Item_t> ItemInRow(const QString& sDeviceId, const QString& sName);
    QString CellOf(const QString& sDeviceId, const QString& sCellName);

private:
    std::unique_ptr<VirtualUsbRoot> m_pUsbRoot;
    std::unique_ptr<TemporaryHome> m_pHome;
    std::unique_ptr<AppTestRig> m_pRig;
    std::unique_ptr<RunningApplication> m_pApp;
};

} // namespace VRN::Test
