import QtQuick
import QtQuick.Controls
import QtTest
import QuickFlux 1.1
import "AppTestSupport.js" as Support

// What the middlewares let through to the stores, and what they ask the user first.
TestCase {
    id: testCase
    name: "Middlewares"
    when: windowShown

    property var window: null
    property var storeActions: []

    Store {
        bindSource: AppActions
        onDispatched: (type, message) => testCase.storeActions.push({ type: type,
                                                                     message: JSON.parse(JSON.stringify(message)) })
    }

    function storeActionTypes() {
        return storeActions.map(action => action.type)
    }

    function init() {
        storeActions = []
        const component = Qt.createComponent("qrc:/Application/Qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        tryCompare(window, "active", true)
    }

    function cleanup() {
        AppActions.SetStoreConfigRequest("lm60transmitterstore", "selectedFirmwareVersion", "")
        verify(QmlRig.removePackages(Lm60TransmitterStore))
        window.destroy()
        window = null
        wait(0)
    }

    function root() {
        return Support.windowRoot(window)
    }

    function middleware(name) {
        return findChild(window.contentItem, name)
    }

    function showPage(buttonName) {
        const stackView = findChild(window.contentItem, "stackView")
        mouseClick(Support.firstVisible(root(), buttonName))
        tryCompare(stackView, "busy", false)
        return stackView.currentItem
    }

    // The open confirmations' texts; their buttons by name.
    function confirmationTexts() {
        return Support.visibleNamed(root(), "messageText").map(text => text.text)
    }

    function answer(buttonName) {
        const button = Support.firstVisible(root(), buttonName)
        verify(button, "no " + buttonName)
        mouseClick(button)
        tryVerify(() => confirmationTexts().length === 0)
    }

    function test_windowAndApplicationActionsNeverReachAStore() {
        AppActions.StartApplication()
        verify(window.visible)
        const questions = [
            { action: "CloseApplication",
              text: "If you close the app while the firmware is updating, it will corrupt the current firmware in the device. It is important to let the update finish before closing the application.\n\nAre you sure you want to continue?" },
            { action: "StartAppUpdate",
              text: "Updating the application will close the application. Are you sure you want to continue?" },
            { action: "NotifyAppUpdateAvailable",
              text: "A VRN Update Utility update is available.Would you like to download and install the update now?" }]
        for (const question of questions) {
            for (const button of ["rejectButton", "acceptButton"]) {
                AppActions[question.action]()
                tryVerify(() => confirmationTexts().length === 1)
                compare(confirmationTexts()[0], question.text)
                compare(Support.firstVisible(root(), "acceptButton").text, "Yes")
                compare(Support.firstVisible(root(), "rejectButton").text, "No")
                verify(!Support.firstVisible(root(), "askAgainBox"))
                answer(button)
                if (question.action === "CloseApplication" && button === "acceptButton") {
                    tryCompare(window, "visible", false)
                    window.visible = true
                }
                // Without the maintenance tool an update does not start, and the window stays.
                verify(window.visible)
            }
        }
        compare(storeActions, [])
    }

    function test_aRemovalIsAskedAboutUntilTheUserSaysNotTo() {
        verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", "1.9.0.0"))
        verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", "2.0.0.0"))
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        const trashOf = version => {
            picker.popup.open()
            tryCompare(picker.popup, "opened", true)
            const entries = Support.visibleNamed(root(), "versionEntryText")
            const entry = entries.find(text => text.text === version)
            verify(entry, "no entry " + version)
            return Support.visibleNamed(entry.parent, "trashGlyph")[0]
        }

        // "Keep" removes nothing.
        mouseClick(trashOf("2.0.0.0"))
        tryVerify(() => confirmationTexts().length === 1)
        compare(confirmationTexts()[0], "Remove firmware packet <b>2.0.0.0</b>?")
        compare(Support.firstVisible(root(), "acceptButton").text, "Remove")
        compare(Support.firstVisible(root(), "rejectButton").text, "Keep")
        const askAgain = Support.firstVisible(root(), "askAgainBox")
        verify(!askAgain.checked)
        answer("rejectButton")
        compare(storeActions, [])
        compare(Lm60TransmitterStore.fwModel.count, 2)

        // "Remove" with "Do not ask again" removes, with the message of the request.
        const packageId = Lm60TransmitterStore.fwModel.get(Lm60TransmitterStore.fwModel.count - 1).modelUuid
        const version = Lm60TransmitterStore.GetFirmwareVersion(packageId)
        mouseClick(trashOf(version))
        tryVerify(() => confirmationTexts().length === 1)
        mouseClick(Support.firstVisible(root(), "askAgainBox"))
        answer("acceptButton")
        compare(storeActionTypes(), ["DeleteFirmwarePacket"])
        compare(storeActions[0].message, { storeId: "lm60transmitterstore", manifestUuid: packageId, version: version })
        tryCompare(Lm60TransmitterStore.fwModel, "count", 1)

        // From now on removals pass at once.
        const remaining = Lm60TransmitterStore.GetFirmwareVersion(Lm60TransmitterStore.fwModel.get(0).modelUuid)
        mouseClick(trashOf(remaining))
        compare(confirmationTexts(), [])
        compare(storeActionTypes(), ["DeleteFirmwarePacket", "DeleteFirmwarePacket"])
        tryCompare(Lm60TransmitterStore.fwModel, "count", 0)
    }

    function test_aVersionInTheQuestionShowsAsWritten() {
        AppActions.DeleteFirmwarePacket("lm60transmitterstore", "no-such-package", "<i>1.0</i>&")
        tryVerify(() => confirmationTexts().length === 1)
        compare(confirmationTexts()[0], "Remove firmware packet <b>&lt;i&gt;1.0&lt;/i&gt;&amp;</b>?")
        answer("rejectButton")
    }

    function openImportDialog() {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        mouseClick(Support.firstVisible(root(), "importButton"))
        const dialog = findChild(middleware("firmwarePacketMiddleware"), "importDialog")
        tryCompare(dialog, "opened", true)
        return { page: page, picker: picker, dialog: dialog }
    }

    // The visible name of a file in the open dialog, once the dialog's folder is listed.
    function fileInDialog(name) {
        let file = null
        tryVerify(() => (file = Support.visibleNamed(root(), "fileName").find(item => item.text === name)),
                  5000, "no file " + name)
        return file
    }

    function test_anImportAsksForPackagesAndPassesTheirAddresses_data() {
        return [
            { tag: "one file", files: ["one.fpk"], clicks: [["one.fpk", Qt.NoModifier]],
              chosen: ["one.fpk"], versions: ["3.1.0.0"], newest: "3.1.0.0" },
            { tag: "a run with Shift", files: ["run-1.fpk", "run-2.fpk", "run-3.fpk"],
              clicks: [["run-1.fpk", Qt.NoModifier], ["run-3.fpk", Qt.ShiftModifier]],
              chosen: ["run-1.fpk", "run-2.fpk", "run-3.fpk"], versions: ["3.3.0.0", "3.4.0.0", "3.2.0.0"],
              newest: "3.4.0.0" },
            { tag: "some with Ctrl", files: ["pick-1.fpk", "pick-2.fpk", "pick-3.fpk"],
              clicks: [["pick-1.fpk", Qt.NoModifier], ["pick-3.fpk", Qt.ControlModifier],
                       ["pick-2.fpk", Qt.ControlModifier], ["pick-2.fpk", Qt.ControlModifier]],
              chosen: ["pick-1.fpk", "pick-3.fpk"], versions: ["3.7.0.0", "3.6.0.0", "3.5.0.0"],
              newest: "3.7.0.0" }
        ]
    }

    function test_anImportAsksForPackagesAndPassesTheirAddresses(data) {
        const urls = data.files.map((file, i) => QmlRig.writePackage("LM60 Transmitter", data.versions[i], file))
        const opened = openImportDialog()
        const dialog = opened.dialog
        compare(Support.firstVisible(root(), "fileDialogTitle").text, "Select Packages")
        compare(dialog.nameFilters, ["Firmware Package files (*.fpk)"])
        compare(Support.firstVisible(root(), "fileFilter").text, "Firmware Package files (*.fpk)")
        compare(storeActions, [])

        // The user goes to the folder of the downloads, picks the packages and opens them.
        dialog.currentFolder = QmlRig.fileUrl("")
        const accept = Support.firstVisible(root(), "fileDialogAcceptButton")
        compare(accept.text, "Open")
        verify(!accept.enabled)
        for (const click of data.clicks)
            mouseClick(fileInDialog(click[0]), 5, 5, Qt.LeftButton, click[1])
        verify(accept.enabled)
        mouseClick(accept)
        tryCompare(dialog, "visible", false)
        compare(storeActionTypes()[0], "ImportFirwarePackets")
        const chosenUrls = data.chosen.map(file => urls[data.files.indexOf(file)])
        compare(storeActions[0].message, { storeId: "lm60transmitterstore", fileUrlStrings: chosenUrls })
        tryCompare(Lm60TransmitterStore.fwModel, "count", data.chosen.length, 20000)
        // The newest of the imported packages becomes the choice, whatever order they were listed
        // in, and is stored once.
        tryCompare(opened.picker, "displayText", data.newest, 20000)
        compare(opened.page.selectedVersion, data.newest)
        compare(storeActionTypes().filter(type => type === "SetStoreConfigRequest").length, 1)
    }

    function test_theImportDialogIsWalkedByKeys() {
        QmlRig.writePackage("LM60 Transmitter", "4.1.0.0", "keys-1.fpk")
        QmlRig.writePackage("LM60 Transmitter", "4.2.0.0", "keys-2.fpk")
        const opened = openImportDialog()
        const dialog = opened.dialog
        dialog.currentFolder = QmlRig.fileUrl("")
        fileInDialog("keys-2.fpk")
        const list = Support.firstVisible(root(), "fileList")
        verify(list.activeFocus)
        // Down to the first of the two, Shift+Down takes the second too, Return opens both.
        const first = list.model.indexOf(QmlRig.fileUrl("keys-1.fpk"))
        verify(first >= 0)
        list.currentIndex = first - 1
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down, Qt.ShiftModifier)
        compare(dialog.selectedFiles.map(url => String(url)), [QmlRig.fileUrl("keys-1.fpk"), QmlRig.fileUrl("keys-2.fpk")])
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(storeActionTypes()[0], "ImportFirwarePackets")
        compare(storeActions[0].message.fileUrlStrings, [QmlRig.fileUrl("keys-1.fpk"), QmlRig.fileUrl("keys-2.fpk")])
    }

    function test_aLogExportAsksForTheFileAndWritesTheArchive() {
        const page = showPage("helpButton")
        const system = middleware("systemMiddleware")
        const exportButton = Support.firstVisible(root(), "exportLogsButton")

        // Cancelled: nothing reaches the stores, no archive.
        mouseClick(exportButton)
        tryVerify(() => system.exportLogFileDialog !== null)
        let dialog = system.exportLogFileDialog
        tryCompare(dialog, "visible", true)
        compare(dialog.title, "Export: Select Export File Name")
        compare(dialog.nameFilters, ["ZIP Files (*.zip)"])
        compare(dialog.defaultSuffix, "zip")
        dialog.reject()
        tryVerify(() => system.exportLogFileDialog === null)
        compare(storeActions, [])

        mouseClick(exportButton)
        tryVerify(() => system.exportLogFileDialog !== null)
        dialog = system.exportLogFileDialog
        tryCompare(dialog, "opened", true)
        // The user goes to a folder of their own, types a name without its suffix and presses
        // Return: a save dialog, its button says so and is usable as soon as there is a name.
        const target = QmlRig.fileUrl("exported-logs.zip")
        dialog.currentFolder = QmlRig.fileUrl("")
        const name = Support.firstVisible(root(), "fileNameField")
        verify(name)
        verify(name.activeFocus)
        // The user may also go up from there.
        const up = Support.firstVisible(root(), "folderUpButton")
        verify(up.enabled)
        const save = Support.firstVisible(root(), "fileDialogAcceptButton")
        compare(save.text, "Save")
        verify(!save.enabled)
        for (const key of "exported-logs")
            keyClick(key === "-" ? Qt.Key_Minus : key)
        compare(name.text, "exported-logs")
        verify(save.enabled)
        keyClick(Qt.Key_Return)
        tryVerify(() => storeActions.length > 0)
        compare(storeActionTypes(), ["ExportLogs"])
        compare(storeActions[0].message.fileUrlString, target)
        tryVerify(() => QmlRig.fileExists(target), 20000)
        const entries = QmlRig.zipEntries(target)
        verify(entries.length > 0)
        verify(entries.every(entry => entry.endsWith(".log")), entries)
        tryVerify(() => system.exportLogFileDialog === null)
    }
}
