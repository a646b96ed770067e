import QtCore
import QtQuick
import QtQuick.Controls
import QtTest
import VrnStyle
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

    readonly property var threeVersions: ["2.0.0.0", "1.9.0.0", "1.8.0.0"]

    function markedVersions() {
        return Support.markedVersions(root())
    }

    // The page with the packages and the version list opened by a click, which puts the keys
    // into it; Down puts them on the first entry.
    function openVersionListOnFirstEntry(versions) {
        for (const version of versions)
            verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", version))
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        tryCompare(picker, "count", versions.length)
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        const list = Support.firstVisible(root(), "versionList")
        verify(list.activeFocus)
        keyClick(Qt.Key_Down)
        compare(markedVersions(), ["2.0.0.0"])
        return { picker: picker, list: list }
    }

    // Answers the open removal question by keys: Escape keeps the package, Return on "Remove"
    // removes it.
    function answerRemoval(remove) {
        tryVerify(() => confirmationTexts().length === 1)
        if (remove) {
            keyClick(Qt.Key_Backtab)
            verify(Support.firstVisible(root(), "acceptButton").activeFocus)
            keyClick(Qt.Key_Return)
        } else {
            keyClick(Qt.Key_Escape)
        }
        tryVerify(() => confirmationTexts().length === 0)
    }

    // The open list has the keys and marks the entry they are on; Down moves the mark and Return
    // chooses the marked entry, giving the keys back to the box.
    function verifyTheListTakesKeys(opened) {
        tryVerify(() => opened.list.activeFocus)
        const marked = markedVersions()
        compare(marked.length, 1)
        keyClick(Qt.Key_Down)
        const next = markedVersions()
        compare(next.length, 1)
        verify(next[0] !== marked[0], next[0])
        keyClick(Qt.Key_Return)
        tryCompare(opened.picker, "displayText", next[0])
        tryCompare(opened.picker.popup, "visible", false)
        verify(opened.picker.activeFocus)
    }

    // Regression: once the question about removing a package, asked from the open version list,
    // was answered, the keys reached nothing: Down no longer moved in the list, and Escape closed
    // it with no focus mark anywhere.
    function test_theKeysGoBackIntoTheListAfterTheRemovalQuestion_data() {
        return [
            { tag: "kept", remove: false },
            { tag: "removed", remove: true }
        ]
    }

    function test_theKeysGoBackIntoTheListAfterTheRemovalQuestion(data) {
        const opened = openVersionListOnFirstEntry(threeVersions)
        keyClick(Qt.Key_Delete)
        answerRemoval(data.remove)
        if (data.remove)
            tryCompare(opened.picker, "count", 2)
        verifyTheListTakesKeys(opened)
    }

    // A list left without entries shows no place for the keys: its import button has them,
    // marked, and Escape closes the list, leaving them on the box.
    function test_theKeysGoToTheImportButtonOnceTheListIsEmpty_data() {
        return [
            { tag: "from the list", key: Qt.Key_Delete },
            { tag: "from the trash glyph", key: Qt.Key_Tab }
        ]
    }

    function test_theKeysGoToTheImportButtonOnceTheListIsEmpty(data) {
        const opened = openVersionListOnFirstEntry(["2.0.0.0"])
        if (data.key === Qt.Key_Tab) {
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Return)
        } else {
            keyClick(data.key)
        }
        answerRemoval(true)
        tryCompare(opened.picker, "count", 0)
        const importButton = Support.firstVisible(root(), "importButton")
        tryVerify(() => importButton.activeFocus)
        verify(importButton.visualFocus)
        verify(opened.picker.popup.visible)
        keyClick(Qt.Key_Escape)
        tryCompare(opened.picker.popup, "visible", false)
        verify(opened.picker.activeFocus)
    }

    // Asked from an entry's trash glyph: a kept package's glyph has the keys again; once the
    // package is removed, its glyph is gone and the list's current entry has them.
    function test_theKeysGoBackToTheTrashGlyphOrItsList_data() {
        return [
            { tag: "kept", remove: false },
            { tag: "removed", remove: true }
        ]
    }

    function test_theKeysGoBackToTheTrashGlyphOrItsList(data) {
        const opened = openVersionListOnFirstEntry(threeVersions)
        keyClick(Qt.Key_Tab)
        const glyph = Support.allItems(root()).find(item => item.objectName === "trashGlyph" && item.activeFocus)
        verify(glyph, "no trash glyph with the keys")
        keyClick(Qt.Key_Return)
        answerRemoval(data.remove)
        if (!data.remove) {
            tryVerify(() => glyph.activeFocus)
            verify(Support.firstVisible(glyph, "focusFrame"), "no focus mark on the glyph")
            // Return asks again.
            keyClick(Qt.Key_Return)
            answerRemoval(false)
            tryVerify(() => glyph.activeFocus)
            return
        }
        tryCompare(opened.picker, "count", 2)
        verifyTheListTakesKeys(opened)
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

    // The visible name of a file in the open dialog, once the dialog's folder is listed, scrolled
    // into the list's view as a user scrolls to it: the downloads the tests leave fill more rows
    // than the list shows.
    function fileInDialog(name) {
        let file = null
        tryVerify(() => (file = Support.visibleNamed(root(), "fileName").find(item => item.text === name)),
                  5000, "no file " + name)
        const list = Support.firstVisible(root(), "fileList")
        list.positionViewAtIndex(file.parent.index, ListView.Contain)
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
        // in, and the store keeps it.
        tryCompare(opened.picker, "displayText", data.newest, 20000)
        compare(opened.page.selectedVersion, data.newest)
        const stored = Lm60TransmitterStore.storeAttributeModel["selectedFirmwareVersion"].value
        compare(Lm60TransmitterStore.GetFirmwareVersion(stored), data.newest)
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

    // Opens the version list of the page shown and chooses "Import New Version".
    function reopenImportDialog(opened) {
        opened.picker.popup.open()
        tryCompare(opened.picker.popup, "opened", true)
        mouseClick(Support.firstVisible(root(), "importButton"))
        tryCompare(opened.dialog, "opened", true)
    }

    // The files the open dialog marks as chosen, by name.
    function chosenNames() {
        return Support.visibleNamed(root(), "fileRow").filter(row => row.isChosen).map(row => row.fileName)
    }

    function selectedUrls(dialog) {
        return dialog.selectedFiles.map(url => String(url))
    }

    function test_theImportChoiceIsASetOfFilesThatEachOpeningStartsAfresh() {
        // A folder of its own, so that every file shows at once.
        const folder = QmlRig.makeFolder("set")
        const write = (version, name) => QmlRig.writePackage("LM60 Transmitter", version, "set/" + name)
        const url = name => QmlRig.fileUrl("set/" + name)
        write("5.2.0.0", "set-b.fpk")
        write("5.3.0.0", "set-d.fpk")
        const opened = openImportDialog()
        const dialog = opened.dialog
        dialog.currentFolder = folder
        mouseClick(fileInDialog("set-d.fpk"))
        compare(selectedUrls(dialog), [url("set-d.fpk")])

        // Files that land in the folder ahead of the chosen one, while the dialog is open, move
        // its row but not the choice.
        write("5.0.0.0", "set-a.fpk")
        write("5.1.0.0", "set-0.fpk")
        fileInDialog("set-a.fpk")
        fileInDialog("set-0.fpk")
        compare(selectedUrls(dialog), [url("set-d.fpk")])
        compare(chosenNames(), ["set-d.fpk"])
        // A Shift run goes from the chosen file as it is listed now.
        mouseClick(fileInDialog("set-b.fpk"), 5, 5, Qt.LeftButton, Qt.ShiftModifier)
        compare(chosenNames(), ["set-b.fpk", "set-d.fpk"])
        write("5.4.0.0", "set-c.fpk")
        fileInDialog("set-c.fpk")
        compare(chosenNames(), ["set-b.fpk", "set-d.fpk"])
        mouseClick(Support.firstVisible(root(), "fileDialogAcceptButton"))
        tryCompare(dialog, "visible", false)
        compare(storeActionTypes()[0], "ImportFirwarePackets")
        compare(storeActions[0].message.fileUrlStrings, [url("set-b.fpk"), url("set-d.fpk")])
        tryCompare(Lm60TransmitterStore.fwModel, "count", 2, 20000)

        // Opened again, after yet another file arrived, in the folder of that import: nothing is
        // chosen and "Open" waits for a choice.
        write("5.5.0.0", "set-00.fpk")
        reopenImportDialog(opened)
        compare(String(dialog.currentFolder), folder)
        fileInDialog("set-00.fpk")
        compare(selectedUrls(dialog), [])
        compare(chosenNames(), [])
        verify(!Support.firstVisible(root(), "fileDialogAcceptButton").enabled)
        dialog.reject()
        tryCompare(dialog, "visible", false)
        compare(storeActionTypes().filter(type => type === "ImportFirwarePackets").length, 1)
    }

    // The file rows that the open dialog marks as the one the keys are on, by name.
    function currentNames() {
        return Support.visibleNamed(root(), "fileRow").filter(row => row.isCurrent).map(row => row.fileName)
    }

    // Files that land in the folder while the dialog is open leave the keys on their file, and
    // the arrows and Space go on from there.
    function test_theKeysStayOnTheirFileWhenTheFolderChanges() {
        const folder = QmlRig.makeFolder("rows")
        const write = (version, name) => QmlRig.writePackage("LM60 Transmitter", version, "rows/" + name)
        write("8.1.0.0", "rows-b.fpk")
        write("8.2.0.0", "rows-c.fpk")
        write("8.3.0.0", "rows-d.fpk")
        const opened = openImportDialog()
        const dialog = opened.dialog
        dialog.currentFolder = folder
        fileInDialog("rows-d.fpk")
        verify(Support.firstVisible(root(), "fileList").activeFocus)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(currentNames(), ["rows-c.fpk"])
        compare(chosenNames(), ["rows-c.fpk"])

        write("8.0.0.0", "rows-a.fpk")
        fileInDialog("rows-a.fpk")
        compare(currentNames(), ["rows-c.fpk"])
        keyClick(Qt.Key_Down, Qt.ShiftModifier)
        compare(currentNames(), ["rows-d.fpk"])
        compare(chosenNames(), ["rows-c.fpk", "rows-d.fpk"])
        keyClick(Qt.Key_Space)
        compare(chosenNames(), ["rows-c.fpk"])

        // A file renamed above it: as many files as before, listed anew.
        verify(QmlRig.renameFile("rows/rows-a.fpk", "rows/rows-z.fpk"))
        fileInDialog("rows-z.fpk")
        compare(currentNames(), ["rows-d.fpk"])
        keyClick(Qt.Key_Up)
        compare(currentNames(), ["rows-c.fpk"])
        compare(chosenNames(), ["rows-c.fpk"])
        dialog.reject()
        tryCompare(dialog, "visible", false)
        compare(storeActions, [])
    }

    function test_aFolderWithHashOrQuestionMarkIsLeftUpward() {
        const inner = QmlRig.makeFolder("up/a#b/q?x")
        verify(inner.length > 0)
        QmlRig.writePackage("LM60 Transmitter", "7.2.0.0", "up/a#b/q?x/inside.fpk")
        const opened = openImportDialog()
        const dialog = opened.dialog
        dialog.currentFolder = inner
        fileInDialog("inside.fpk")
        const up = Support.firstVisible(root(), "folderUpButton")
        mouseClick(up)
        compare(String(dialog.currentFolder), QmlRig.fileUrl("up/a#b"))
        fileInDialog("q?x")
        mouseClick(up)
        compare(String(dialog.currentFolder), QmlRig.fileUrl("up"))
        compare(Support.firstVisible(root(), "folderField").text, FileLocations.LocalPath(QmlRig.fileUrl("up")))
        // And back down by the listed folders, to the file, which is chosen by its own address.
        const list = Support.firstVisible(root(), "fileList")
        const openListed = name => {
            mouseClick(fileInDialog(name))
            list.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
        }
        openListed("a#b")
        compare(String(dialog.currentFolder), QmlRig.fileUrl("up/a#b"))
        openListed("q?x")
        compare(String(dialog.currentFolder), inner)
        mouseClick(fileInDialog("inside.fpk"))
        compare(selectedUrls(dialog), [QmlRig.fileUrl("up/a#b/q?x/inside.fpk")])
        dialog.reject()
    }

    // A folder typed in the folder field, absolute or relative to the one shown, is opened; a
    // folder that is not there is named and nothing moves.
    function test_aTypedFolderIsOpened() {
        const target = QmlRig.makeFolder("typed/go#to")
        const opened = openImportDialog()
        const dialog = opened.dialog
        const field = Support.firstVisible(root(), "folderField")
        const goTo = text => {
            field.forceActiveFocus(Qt.TabFocusReason)
            field.text = text
            keyClick(Qt.Key_Return)
        }
        goTo(FileLocations.LocalPath(target))
        compare(String(dialog.currentFolder), target)
        goTo("..")
        compare(String(dialog.currentFolder), QmlRig.fileUrl("typed"))
        fileInDialog("go#to")
        const note = () => Support.firstVisible(root(), "fileDialogNote")
        verify(!note())
        goTo("no-such-folder")
        compare(String(dialog.currentFolder), QmlRig.fileUrl("typed"))
        compare(note().text, "There is no file or folder " + FileLocations.LocalPath(QmlRig.fileUrl("typed/no-such-folder")) + ".")
        goTo("~")
        compare(String(dialog.currentFolder), String(StandardPaths.writableLocation(StandardPaths.HomeLocation)))
        verify(!note())
        dialog.reject()
        compare(storeActions, [])
    }

    // A file path typed where a folder goes takes the file as if it had been chosen in its
    // folder: an import opens it, an export asks before replacing it.
    function test_aTypedFilePathTakesTheFile_data() {
        return [
            { tag: "import", exporting: false, name: "typed.fpk" },
            { tag: "export", exporting: true, name: "typed.zip" }
        ]
    }

    function test_aTypedFilePathTakesTheFile(data) {
        const folder = QmlRig.makeFolder("typed/file#1")
        const file = QmlRig.writePackage("LM60 Transmitter", "9.1.0.0", "typed/file#1/" + data.name)
        const opened = data.exporting ? null : openImportDialog()
        const dialog = data.exporting ? openExportDialog() : opened.dialog
        const field = Support.firstVisible(root(), "folderField")
        field.forceActiveFocus(Qt.TabFocusReason)
        field.text = FileLocations.LocalPath(file)
        keyClick(Qt.Key_Return)
        compare(String(dialog.currentFolder), folder)
        if (data.exporting) {
            tryVerify(() => confirmationTexts().length === 1)
            compare(confirmationTexts()[0],
                    "<b>" + FileLocations.LocalPath(file) + "</b> already exists.<br>Do you want to replace it?")
            answer("rejectButton")
            compare(Support.firstVisible(root(), "fileNameField").text, data.name)
            dialog.reject()
            compare(storeActions, [])
            return
        }
        tryCompare(dialog, "visible", false)
        compare(storeActionTypes()[0], "ImportFirwarePackets")
        compare(storeActions[0].message, { storeId: "lm60transmitterstore", fileUrlStrings: [file] })
        tryCompare(opened.picker, "displayText", "9.1.0.0", 20000)
    }

    // After a file dialog closes, the keys are back on the control that opened it, marked.
    function test_theKeysGoBackToTheOpener_data() {
        return [
            { tag: "import refused", exporting: false, accepting: false },
            { tag: "import accepted", exporting: false, accepting: true },
            { tag: "export refused", exporting: true, accepting: false },
            { tag: "export accepted", exporting: true, accepting: true }
        ]
    }

    function test_theKeysGoBackToTheOpener(data) {
        const folder = QmlRig.makeFolder("focus")
        QmlRig.writePackage("LM60 Transmitter", "7.1.0.0", "focus/focus.fpk")
        let opener = null
        let dialog = null
        if (data.exporting) {
            showPage("helpButton")
            opener = Support.firstVisible(root(), "exportLogsButton")
            mouseClick(opener)
            const system = middleware("systemMiddleware")
            tryVerify(() => system.exportLogFileDialog !== null)
            dialog = system.exportLogFileDialog
        } else {
            const opened = openImportDialog()
            opener = opened.picker
            dialog = opened.dialog
        }
        tryCompare(dialog, "opened", true)
        verify(!opener.activeFocus)
        dialog.currentFolder = folder
        if (!data.accepting) {
            keyClick(Qt.Key_Escape)
        } else if (data.exporting) {
            Support.firstVisible(root(), "fileNameField").text = "focus-logs"
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(fileInDialog("focus.fpk"))
            keyClick(Qt.Key_Return)
        }
        if (data.exporting)
            tryVerify(() => middleware("systemMiddleware").exportLogFileDialog === null)
        else
            tryCompare(dialog, "visible", false)
        compare(storeActions.length > 0, data.accepting)
        // A finished export is told in a notice, which takes the keys from the opener until it
        // is closed; then they are back, marked as after a refused export.
        if (data.accepting && data.exporting) {
            tryVerify(() => confirmationTexts().length === 1)
            verify(Support.firstVisible(root(), "acceptButton").activeFocus)
            keyClick(Qt.Key_Return)
            tryVerify(() => confirmationTexts().length === 0)
        }
        tryVerify(() => opener.activeFocus)
        verify(opener.visualFocus)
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
    function openExportDialog() {
        showPage("helpButton")
        const system = middleware("systemMiddleware")
        mouseClick(Support.firstVisible(root(), "exportLogsButton"))
        tryVerify(() => system.exportLogFileDialog !== null)
        const dialog = system.exportLogFileDialog
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function homeUrl(name) {
        return String(StandardPaths.writableLocation(StandardPaths.HomeLocation)) + "/" + name
    }

    // What the user types in the name field: an absolute path as it stands, a path from "~",
    // or one relative to the folder shown.
    function test_aTypedPathSavesThere_data() {
        return [
            { tag: "absolute", folder: "typed/abs", typed: folder => FileLocations.LocalPath(folder) + "/site-logs",
              target: () => QmlRig.fileUrl("typed/abs/site-logs.zip") },
            { tag: "absolute with # and ?", folder: "typed/a#b?c", typed: folder => FileLocations.LocalPath(folder) + "/x#1.zip",
              target: () => QmlRig.fileUrl("typed/a#b?c/x#1.zip") },
            { tag: "from home", folder: "", typed: () => "~/home-logs", target: () => homeUrl("home-logs.zip") },
            { tag: "relative", folder: "typed/rel/below", typed: () => "rel/below/rel-logs",
              shown: "typed", target: () => QmlRig.fileUrl("typed/rel/below/rel-logs.zip") }
        ]
    }

    function test_aTypedPathSavesThere(data) {
        const folder = data.folder.length > 0 ? QmlRig.makeFolder(data.folder) : ""
        const dialog = openExportDialog()
        if (data.shown)
            dialog.currentFolder = QmlRig.fileUrl(data.shown)
        const name = Support.firstVisible(root(), "fileNameField")
        verify(name.activeFocus)
        name.text = data.typed(folder)
        keyClick(Qt.Key_Return)
        tryVerify(() => storeActions.length > 0)
        compare(storeActionTypes(), ["ExportLogs"])
        compare(storeActions[0].message.fileUrlString, data.target())
        tryVerify(() => QmlRig.fileExists(data.target()), 20000)
        verify(QmlRig.zipEntries(data.target()).length > 0)
        // The next export starts in the folder the archive went to.
        tryVerify(() => confirmationTexts().length === 1)
        mouseClick(Support.firstVisible(root(), "acceptButton"))
        tryVerify(() => confirmationTexts().length === 0)
        compare(String(openExportDialog().currentFolder), String(FileLocations.ParentFolder(data.target())))
    }

    // A folder typed as the name is opened; the name field is then empty for the file's name.
    function test_aTypedFolderInTheSaveDialogIsOpened() {
        const target = QmlRig.makeFolder("typed/save#here")
        const dialog = openExportDialog()
        const name = Support.firstVisible(root(), "fileNameField")
        name.text = FileLocations.LocalPath(target)
        keyClick(Qt.Key_Return)
        compare(String(dialog.currentFolder), target)
        compare(name.text, "")
        verify(dialog.visible)
        // A file in a folder that is not there is not tried.
        name.text = "missing/logs"
        keyClick(Qt.Key_Return)
        compare(Support.firstVisible(root(), "fileDialogNote").text,
                "There is no folder " + FileLocations.LocalPath(QmlRig.fileUrl("typed/save#here/missing")) + ".")
        verify(dialog.visible)
        compare(storeActions, [])
        dialog.reject()
    }

    function test_savingOverAFileAsksAndOnlyYesReplaces() {
        const target = QmlRig.writePackage("LM60 Transmitter", "6.0.0.0", "mylogs.zip")
        const before = QmlRig.zipEntries(target)
        verify(before.length > 0)
        const dialog = openExportDialog()
        dialog.currentFolder = QmlRig.fileUrl("")
        const name = Support.firstVisible(root(), "fileNameField")
        name.text = "mylogs"
        const question = "<b>" + FileLocations.LocalPath(target) + "</b> already exists.<br>Do you want to replace it?"

        // Return on the question answers "No"; Escape too. The file stays as it was and the
        // dialog stays, its name field taking the keys again.
        for (const key of [Qt.Key_Return, Qt.Key_Escape]) {
            keyClick(Qt.Key_Return)
            tryVerify(() => confirmationTexts().length === 1)
            compare(confirmationTexts()[0], question)
            compare(Support.firstVisible(root(), "acceptButton").text, "Yes")
            const no = Support.firstVisible(root(), "rejectButton")
            compare(no.text, "No")
            verify(no.activeFocus)
            keyClick(key)
            tryVerify(() => confirmationTexts().length === 0)
            verify(dialog.visible)
            tryVerify(() => name.activeFocus)
            compare(storeActions, [])
            compare(QmlRig.zipEntries(target), before)
        }

        // "Yes" replaces it with the archive of the logs.
        keyClick(Qt.Key_Return)
        tryVerify(() => confirmationTexts().length === 1)
        mouseClick(Support.firstVisible(root(), "acceptButton"))
        tryVerify(() => storeActions.length > 0)
        compare(storeActionTypes(), ["ExportLogs"])
        compare(storeActions[0].message.fileUrlString, target)
        tryVerify(() => {
            const entries = QmlRig.zipEntries(target)
            return entries.length > 0 && entries.every(entry => entry.endsWith(".log"))
        }, 20000)
    }

    // Regression: after Escape on the question about replacing a file, no control of the save
    // dialog showed that it had the keys. What asked has them again, marked: the name field,
    // where Return saves, or the "Save" button.
    function test_theKeysGoBackIntoTheSaveDialogAfterTheReplaceQuestion_data() {
        return [
            { tag: "asked by Return in the name", asker: "fileNameField", saved: "named-logs" },
            { tag: "asked by a click on Save", asker: "fileDialogAcceptButton", saved: "clicked-logs" }
        ]
    }

    function test_theKeysGoBackIntoTheSaveDialogAfterTheReplaceQuestion(data) {
        QmlRig.writePackage("LM60 Transmitter", "6.2.0.0", "kept-logs.zip")
        const dialog = openExportDialog()
        dialog.currentFolder = QmlRig.fileUrl("")
        const name = Support.firstVisible(root(), "fileNameField")
        name.text = "kept-logs"
        const asker = Support.firstVisible(root(), data.asker)
        if (asker === name)
            keyClick(Qt.Key_Return)
        else
            mouseClick(asker)
        tryVerify(() => confirmationTexts().length === 1)
        keyClick(Qt.Key_Escape)
        tryVerify(() => confirmationTexts().length === 0)
        verify(dialog.visible)
        tryVerify(() => asker.activeFocus)
        if (asker === name)
            verify(Qt.colorEqual(name.background.border.color, Style.colors.highlightColor), "no focus mark")
        else
            verify(asker.visualFocus)
        name.text = data.saved
        keyClick(Qt.Key_Return)
        tryVerify(() => storeActions.length > 0)
        compare(storeActionTypes(), ["ExportLogs"])
        const saved = QmlRig.fileUrl(data.saved + ".zip")
        compare(storeActions[0].message.fileUrlString, saved)
        tryVerify(() => QmlRig.fileExists(saved), 20000)
        tryVerify(() => confirmationTexts().length === 1, 20000)
        keyClick(Qt.Key_Return)
        tryVerify(() => confirmationTexts().length === 0)
    }

    // Whatever the user answered to the question about replacing a file, Escape closes every
    // dialog, confirmation and message afterwards.
    function test_escapeClosesEverythingAfterAReplaceQuestion_data() {
        return [
            { tag: "Yes", answer: "acceptButton", replaced: true },
            { tag: "No", answer: "rejectButton", replaced: false }
        ]
    }

    function test_escapeClosesEverythingAfterAReplaceQuestion(data) {
        const target = QmlRig.writePackage("LM60 Transmitter", "6.1.0.0", "escape-logs.zip")
        const system = middleware("systemMiddleware")
        const dialog = openExportDialog()
        dialog.currentFolder = QmlRig.fileUrl("")
        Support.firstVisible(root(), "fileNameField").text = "escape-logs"
        keyClick(Qt.Key_Return)
        tryVerify(() => confirmationTexts().length === 1)
        mouseClick(Support.firstVisible(root(), data.answer))
        if (data.replaced) {
            // The question gives way to the notice of the export.
            const notice = "The logs were exported to<br><b>" + FileLocations.LocalPath(target) + "</b>"
            tryVerify(() => confirmationTexts().length === 1 && confirmationTexts()[0] === notice, 20000)
            keyClick(Qt.Key_Escape)
            tryVerify(() => confirmationTexts().length === 0)
        } else {
            tryVerify(() => confirmationTexts().length === 0)
            verify(dialog.visible)
            keyClick(Qt.Key_Escape)
        }
        tryVerify(() => system.exportLogFileDialog === null)
        compare(storeActionTypes(), data.replaced ? ["ExportLogs"] : [])

        // The save dialog again.
        openExportDialog()
        keyClick(Qt.Key_Escape)
        tryVerify(() => system.exportLogFileDialog === null)
        // The import dialog.
        const imports = openImportDialog()
        keyClick(Qt.Key_Escape)
        tryCompare(imports.dialog, "visible", false)
        // The question about removing a package.
        AppActions.DeleteFirmwarePacket("lm60transmitterstore", "no-such-package", "6.1.0.0")
        tryVerify(() => confirmationTexts().length === 1)
        keyClick(Qt.Key_Escape)
        tryVerify(() => confirmationTexts().length === 0)
        compare(storeActionTypes(), data.replaced ? ["ExportLogs"] : [])
    }
}
