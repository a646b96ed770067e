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

    function test_anImportAsksForPackagesAndPassesTheirAddresses() {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        mouseClick(Support.firstVisible(root(), "importButton"))
        const dialog = findChild(middleware("firmwarePacketMiddleware"), "importDialog")
        tryCompare(dialog, "visible", true)
        compare(dialog.title, "Select Packages")
        compare(dialog.nameFilters, ["Firmware Package files (*.fpk)"])
        compare(storeActions, [])

        // The user goes to the folder of the download, picks the package and opens it.
        const url = QmlRig.writePackage("LM60 Transmitter", "3.1.0.0", "import.fpk")
        dialog.currentFolder = QmlRig.fileUrl("")
        let file = null
        tryVerify(() => (file = Support.allItems(root()).find(item => item.visible && item.fileName === "import.fpk")))
        mouseClick(file)
        mouseClick(Support.buttonWithText(root(), "Open"))
        tryCompare(dialog, "visible", false)
        compare(storeActionTypes(), ["ImportFirwarePackets"])
        compare(storeActions[0].message, { storeId: "lm60transmitterstore", fileUrlStrings: [url] })
        // The list was open once, so the new package becomes the choice.
        tryCompare(picker, "displayText", "3.1.0.0", 20000)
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
        // The user goes to a folder of their own and types a name without its suffix.
        const target = QmlRig.fileUrl("exported-logs.zip")
        dialog.currentFolder = QmlRig.fileUrl("")
        const name = Support.firstVisible(root(), "fileNameTextField")
        verify(name)
        // Keys of a test case go to its own window: the text is set as the field sets it while
        // the user types.
        mouseClick(name)
        name.text = "exported-logs"
        name.textEdited()
        name.editingFinished()
        // Qt 6.4's own save dialog names its accept button "Open".
        mouseClick(Support.buttonWithText(root(), "Open"))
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
