import QtQuick
import QtQuick.Controls
import QtTest
import QuickFlux 1.1
import VrnShared
import "AppTestSupport.js" as Support

// The family pages with virtual LM60s and Recorders plugged into the real stores.
TestCase {
    id: testCase
    name: "DeviceList"
    when: windowShown

    property var window: null
    property var uploads: []
    readonly property string lm60Family: "LM60 Transmitter"

    Store {
        bindSource: AppActions
        onDispatched: (type, message) => {
            if (type === "StartUpload")
                testCase.uploads.push(JSON.parse(JSON.stringify(message)))
        }
    }

    function init() {
        uploads = []
        const component = Qt.createComponent("qrc:/Application/Qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        tryCompare(window, "active", true)
    }

    function cleanup() {
        for (const store of ["lm60transmitterstore", "recorderstore"])
            AppActions.SetStoreConfigRequest(store, "selectedFirmwareVersion", "")
        QmlRig.unplugAll()
        tryCompare(Lm60TransmitterStore, "updating", false, 20000)
        tryCompare(Lm60TransmitterStore.devicesModel, "count", 0, 20000)
        tryCompare(RecorderStore.devicesModel, "count", 0, 20000)
        verify(QmlRig.removePackages(Lm60TransmitterStore))
        verify(QmlRig.removePackages(RecorderStore))
        window.destroy()
        window = null
        wait(0)
    }

    function stackView() {
        return findChild(window.contentItem, "stackView")
    }

    function showPage(buttonName) {
        mouseClick(Support.firstVisible(Support.windowRoot(window), buttonName))
        tryCompare(stackView(), "busy", false)
        return stackView().currentItem
    }

    // Plugs LM60s with these serial numbers and waits until the store lists them all.
    function plugLm60s(serials) {
        const count = Lm60TransmitterStore.devicesModel.count
        for (const serial of serials)
            verify(QmlRig.plugLm60("LM60A" + serial, serial, "Stage " + serial, "1.0.0.0"))
        tryCompare(Lm60TransmitterStore.devicesModel, "count", count + serials.length, 20000)
    }

    function choose(page, version) {
        const picker = findChild(page, "versionCombobox")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        const entries = Support.visibleNamed(Support.windowRoot(window), "versionEntryText")
        const entry = entries.find(text => text.text === version)
        verify(entry, "no entry " + version)
        mouseClick(entry)
        tryCompare(picker, "displayText", version)
        tryCompare(picker.popup, "visible", false)
    }

    function tick(page, deviceId) {
        const row = Support.rowOf(page, deviceId)
        verify(row, "no row " + deviceId)
        mouseClick(row, 20, row.height / 2)
    }

    function test_devicesComeAndGoSortedBySerialNumber() {
        const page = showPage("familyButton2")
        const pane = findChild(page, "instructionalPane")
        verify(pane.visible)
        compare(Support.rowIds(page), [])

        plugLm60s(["100", "9", "10"])
        tryVerify(() => Support.rowIds(page).length === 3)
        compare(Support.rowIds(page), ["9", "10", "100"])
        verify(!pane.visible)
        const row = Support.rowOf(page, "10")
        compare(findChild(row, "nameCell").text, "Stage 10")
        compare(findChild(row, "firmwareCell").text, "1.0.0.0")
        verify(findChild(page, "nameTitle").visible)

        QmlRig.unplug("LM60A9")
        tryVerify(() => Support.rowIds(page).length === 2, 20000)
        compare(Support.rowIds(page), ["10", "100"])
        QmlRig.unplugAll()
        tryVerify(() => pane.visible, 20000)
    }

    function test_versionsListedHighestFirst() {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        compare(picker.displayText, "Select Version")

        // Packages that arrive before the list was ever opened leave the choice alone.
        for (const version of ["1.9.0.0", "2.0.0.0", "1.10.0.0"])
            verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, version))
        tryCompare(picker, "count", 3)
        compare(picker.displayText, "Select Version")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        const texts = Support.byPosition(Support.visibleNamed(Support.windowRoot(window), "versionEntryText"))
                             .map(text => text.text)
        compare(texts, ["2.0.0.0", "1.10.0.0", "1.9.0.0"])
        verify(Support.firstVisible(Support.windowRoot(window), "importButton"))

        // Packages that come with a scan never become the choice, also once the list was open.
        picker.popup.close()
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "1.2.0.0"))
        tryCompare(picker, "count", 4)
        compare(picker.displayText, "Select Version")
        choose(page, "1.9.0.0")
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "1.3.0.0"))
        tryCompare(picker, "count", 5)
        compare(picker.displayText, "1.9.0.0")
        compare(page.selectedVersion, "1.9.0.0")
    }

    // The store names the package the user imported; the page does not take the last row of the
    // list for it, which a scan of other files in the same pass can be.
    function test_anImportedPackageBecomesTheChoiceByItsId() {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "2.0.0.0"))
        tryCompare(picker, "count", 1)
        choose(page, "2.0.0.0")
        // Another file lands in the firmware folder unseen and sorts after the imported one.
        verify(QmlRig.writePackageToStore(Lm60TransmitterStore, lm60Family, "9.0.0.0", "zz-dropped-in.fpk"))
        Lm60TransmitterStore.ImportPackets([QmlRig.writePackage(lm60Family, "1.5.0.0", "aa-imported.fpk")])
        tryCompare(picker, "count", 3, 20000)
        tryCompare(picker, "displayText", "1.5.0.0")
        compare(page.selectedVersion, "1.5.0.0")
        const stored = Attributes.getValue(Lm60TransmitterStore.storeAttributeModel["selectedFirmwareVersion"])
        compare(Lm60TransmitterStore.GetFirmwareVersion(stored), "1.5.0.0")
    }

    // The files of an import are read and copied off the window's thread: the picker tells that
    // one is under way until it has gone through them, then shows the imported version.
    function test_thePickerShowsAnImportUnderWay() {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        const busy = findChild(page, "importBusy")
        verify(!busy.visible)
        Lm60TransmitterStore.ImportPackets([QmlRig.writePackage(lm60Family, "1.6.0.0", "under-way.fpk")])
        compare(picker.displayText, "Importing...")
        verify(busy.visible)
        tryCompare(picker, "displayText", "1.6.0.0", 20000)
        verify(!busy.visible)
    }

    function markedVersions() {
        return Support.markedVersions(Support.windowRoot(window))
    }

    // While nothing is chosen the opened list marks no entry; Down goes to the first. Once one is
    // chosen, the list opens on it.
    function test_theOpenedListMarksNoEntryWhileNothingIsChosen() {
        for (const version of ["2.0.0.0", "1.9.0.0"])
            verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, version))
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        tryCompare(picker, "count", 2)
        compare(picker.displayText, "Select Version")
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        verify(Support.firstVisible(Support.windowRoot(window), "versionList").activeFocus)
        compare(Support.visibleNamed(Support.windowRoot(window), "versionEntryText").length, 2)
        compare(markedVersions(), [])
        keyClick(Qt.Key_Down)
        compare(markedVersions(), ["2.0.0.0"])
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(picker, "displayText", "1.9.0.0")
        tryCompare(picker.popup, "visible", false)
        mouseClick(picker)
        tryCompare(picker.popup, "opened", true)
        compare(markedVersions(), ["1.9.0.0"])
        keyClick(Qt.Key_Escape)
        tryCompare(picker.popup, "visible", false)
    }

    // Regression: a page made while an import ran showed no "Importing...", and the imported
    // package became the choice only for a user who had stayed on the page.
    function test_leavingThePageDuringAnImport_data() {
        return [
            { tag: "back while it runs", backDuringImport: true },
            { tag: "back after it ended", backDuringImport: false }
        ]
    }

    function test_leavingThePageDuringAnImport(data) {
        const page = showPage("familyButton2")
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "2.0.0.0"))
        choose(page, "2.0.0.0")
        // Apart from the downloads that the import dialog tests list.
        const folder = "under-way-" + data.tag.replace(/ /g, "-")
        verify(QmlRig.makeFolder(folder) !== "")
        const urls = [1, 3, 2].map(n => QmlRig.writeLargePackage(lm60Family, "1.7.0." + n,
                                                                 folder + "/large-" + n + ".fpk", 32))
        Lm60TransmitterStore.ImportPackets(urls)
        verify(Lm60TransmitterStore.importing)
        // Away and back at once, without waiting for the pages to slide in.
        mouseClick(Support.firstVisible(Support.windowRoot(window), "familyButton3"))
        if (!data.backDuringImport) {
            tryCompare(stackView(), "busy", false)
            tryCompare(Lm60TransmitterStore, "importing", false, 60000)
        }
        // The page is made anew on every visit.
        mouseClick(Support.firstVisible(Support.windowRoot(window), "familyButton2"))
        const back = stackView().currentItem
        verify(back !== page)
        const picker = findChild(back, "versionCombobox")
        if (data.backDuringImport) {
            verify(Lm60TransmitterStore.importing, "the import ended before the page came back")
            compare(picker.displayText, "Importing...")
            verify(findChild(back, "importBusy").visible)
        }
        tryCompare(stackView(), "busy", false)
        tryCompare(picker, "displayText", "1.7.0.3", 60000)
        compare(back.selectedVersion, "1.7.0.3")
        const stored = Attributes.getValue(Lm60TransmitterStore.storeAttributeModel["selectedFirmwareVersion"])
        compare(Lm60TransmitterStore.GetFirmwareVersion(stored), "1.7.0.3")
    }

    // The version the store keeps as the family's choice.
    function storedVersion() {
        const stored = Attributes.getValue(Lm60TransmitterStore.storeAttributeModel["selectedFirmwareVersion"])
        return Lm60TransmitterStore.GetFirmwareVersion(stored)
    }

    // Regression: a package imported again from the same file is listed anew, its row leaving
    // and coming back, and the picker then showed "Select Version" while the store kept a choice.
    // Whether the imported package's row comes back before or after the import's report depends
    // on the folder scan, so each case runs several times.
    function test_importingAListedPackageAgainShowsTheStoresChoice_data() {
        return [
            { tag: "the chosen one", other: false, together: false },
            { tag: "another listed one", other: true, together: false },
            { tag: "both, in two imports run together", other: true, together: true }
        ]
    }

    function test_importingAListedPackageAgainShowsTheStoresChoice(data) {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        // One folder apart from the downloads that the import dialog tests list.
        const folder = "again/" + data.tag.replace(/[ ,]+/g, "-")
        verify(QmlRig.makeFolder(folder) !== "")
        const urls = {}
        for (const version of ["3.1.0.0", "3.2.0.0"])
            urls[version] = QmlRig.writePackage(lm60Family, version, folder + "/" + version + ".fpk")
        Lm60TransmitterStore.ImportPackets(Object.values(urls))
        tryCompare(picker, "count", 2, 20000)
        tryCompare(picker, "displayText", "3.2.0.0", 20000)
        for (let round = 0; round < 5; ++round) {
            const chosen = picker.displayText
            const other = chosen === "3.1.0.0" ? "3.2.0.0" : "3.1.0.0"
            const imported = data.together ? [chosen, other] : [data.other ? other : chosen]
            for (const version of imported)
                Lm60TransmitterStore.ImportPackets([urls[version]])
            tryCompare(Lm60TransmitterStore, "importing", false, 20000)
            const expected = imported[imported.length - 1]
            tryCompare(picker, "displayText", expected, 5000, "round " + round)
            compare(storedVersion(), expected)
            compare(page.selectedVersion, expected)
            compare(picker.count, 2)
        }
    }

    function test_withoutPackagesThePickerOffersOnlyTheImport() {
        const page = showPage("familyButton2")
        const picker = findChild(page, "versionCombobox")
        compare(picker.displayText, "Select Version")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        compare(Support.visibleNamed(Support.windowRoot(window), "versionEntryText").length, 0)
        verify(Support.firstVisible(Support.windowRoot(window), "importButton"))
    }

    function tipsShown(page) {
        return ["updateInProgressTip", "noVersionTip", "noDeviceTip"].filter(name => findChild(page, name).visible)
    }

    function test_updateButtonTellsWhyItCannotUpdate() {
        plugLm60s(["4711"])
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "2.0.0.0"))
        const page = showPage("familyButton2")
        const button = findChild(page, "updateButton")
        verify(!button.enabled)
        mouseMove(button, button.width / 2, button.height / 2)
        tryVerify(() => tipsShown(page).length === 1)
        compare(tipsShown(page), ["noVersionTip"])

        choose(page, "2.0.0.0")
        mouseMove(button, button.width / 2, button.height / 2)
        tryVerify(() => tipsShown(page).length === 1)
        compare(tipsShown(page), ["noDeviceTip"])

        tick(page, "4711")
        tryCompare(button, "enabled", true)
        mouseMove(button, button.width / 2, button.height / 2)
        tryVerify(() => tipsShown(page).length === 0)

        QmlRig.stallUpdates("LM60A4711")
        mouseClick(button)
        tryCompare(Lm60TransmitterStore, "updating", true, 20000)
        tryCompare(button, "active", false)
        mouseMove(button, button.width / 2 + 1, button.height / 2)
        tryVerify(() => tipsShown(page).length === 1)
        compare(tipsShown(page), ["updateInProgressTip"])
        verify(!findChild(page, "selectAllbox").enabled)
        compare(page.selectedDevices, [])
        verify(QmlRig.giveUpStalledUpdate(Lm60TransmitterStore, "4711"))
    }

    function test_ticksBelongToThePageNotToTheRows() {
        plugLm60s(["9", "10", "100"])
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "2.0.0.0"))
        const page = showPage("familyButton2")
        choose(page, "2.0.0.0")
        tick(page, "10")
        compare(page.selectedDevices, ["10"])
        tryVerify(() => Support.rowOf(page, "10").ticked)

        // A new device sorts in ahead: the tick stays with its device.
        plugLm60s(["5"])
        tryVerify(() => Support.rowIds(page).length === 4)
        compare(Support.rowIds(page), ["5", "9", "10", "100"])
        verify(Support.rowOf(page, "10").ticked)
        verify(!Support.rowOf(page, "5").ticked)

        // Rows scrolled away and back come back ticked; select-all reaches rows without a delegate.
        const list = findChild(page, "devicesList")
        list.anchors.fill = undefined
        list.height = 45
        list.cacheBuffer = 0
        list.positionViewAtEnd()
        tryVerify(() => !Support.rowOf(page, "10"))
        list.positionViewAtBeginning()
        tryVerify(() => Support.rowOf(page, "5") !== null)
        list.positionViewAtIndex(2, ListView.Beginning)
        tryVerify(() => Support.rowOf(page, "10") !== null && Support.rowOf(page, "10").ticked)
        const selectAll = findChild(page, "selectAllbox")
        compare(selectAll.checkState, Qt.PartiallyChecked)
        mouseClick(selectAll)
        compare(page.selectedDevices, [])
        compare(selectAll.checkState, Qt.Unchecked)
        verify(!findChild(page, "updateButton").enabled)
        mouseClick(selectAll)
        compare(page.selectedDevices, ["5", "9", "10", "100"])
        compare(selectAll.checkState, Qt.Checked)
        verify(findChild(page, "updateButton").enabled)

        // A device that leaves takes its tick with it, also when it comes back.
        QmlRig.unplug("LM60A10")
        tryCompare(page, "selectedDevices", ["5", "9", "100"], 20000)
        compare(selectAll.checkState, Qt.Checked)
        plugLm60s(["10"])
        list.positionViewAtIndex(2, ListView.Beginning)
        tryVerify(() => Support.rowOf(page, "10") !== null)
        verify(!Support.rowOf(page, "10").ticked)
        tryCompare(selectAll, "checkState", Qt.PartiallyChecked)
    }

    function test_updateSelectedSendsTheTickedDevicesThatArePresent() {
        plugLm60s(["9", "10", "100"])
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "1.9.0.0"))
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "2.0.0.0"))
        const page = showPage("familyButton2")
        choose(page, "2.0.0.0")
        tick(page, "9")
        tick(page, "100")
        QmlRig.unplug("LM60A100")
        tryCompare(page, "selectedDevices", ["9"], 20000)
        const button = findChild(page, "updateButton")
        verify(button.enabled)
        mouseClick(button)
        verify(!button.enabled)
        compare(uploads.length, 1)
        compare(uploads[0].storeId, "lm60transmitterstore")
        compare(uploads[0].devicesList, ["9"])
        compare(Lm60TransmitterStore.GetFirmwareVersion(uploads[0].manifestUuid), "2.0.0.0")

        // The device reboots into the new version, which now matches the choice.
        tryVerify(() => Support.rowOf(page, "9") !== null
                        && findChild(Support.rowOf(page, "9"), "firmwareCell").text === "2.0.0.0", 30000)
        tryCompare(Lm60TransmitterStore, "updating", false)
        const row = Support.rowOf(page, "9")
        verify(findChild(row, "checkGlyph").visible)
        verify(!row.tickable)
        verify(Support.rowOf(page, "10").tickable)
        compare(page.selectedDevices, [])
    }

    function test_aFailedUpdateKeepsItsReasonReadable() {
        plugLm60s(["9"])
        verify(QmlRig.addPackage(Lm60TransmitterStore, lm60Family, "2.0.0.0"))
        QmlRig.refuseImages("LM60A9")
        const page = showPage("familyButton2")
        choose(page, "2.0.0.0")
        tick(page, "9")
        mouseClick(findChild(page, "updateButton"))
        const row = Support.rowOf(page, "9")
        const glyph = findChild(row, "feedbackGlyph")
        tryCompare(glyph, "visible", true, 30000)
        tryCompare(Lm60TransmitterStore, "updating", false, 30000)
        verify(glyph.visible)
        verify(row.messageLines.length > 0)
        mouseClick(glyph)
        const title = Support.firstVisible(Support.windowRoot(window), "feedbackTitle")
        verify(title)
        compare(title.text, "Device: 9 feedback")
        const list = Support.firstVisible(Support.windowRoot(window), "feedbackList")
        compare(list.count, row.messageLines.length)
        mouseClick(Support.firstVisible(Support.windowRoot(window), "feedbackOkButton"))
        tryVerify(() => !Support.firstVisible(Support.windowRoot(window), "feedbackTitle"))
    }

    // A device that reported several lines: one text item per line, each with its own text.
    function test_theFeedbackPopupShowsEachLineAsAnItem() {
        const page = showPage("familyButton2")
        const lines = ["Update started", "Image 2 written", "Firmware update ended: 1.4.0.0 written"]
        const component = Qt.createComponent("qrc:/Application/Qml/DeviceRow.qml")
        compare(component.status, Component.Ready, component.errorString())
        const row = component.createObject(page, { model: QmlRig.deviceRow("77", lines), index: 0, list: page,
                                                   width: page.width, y: page.height / 2 })
        verify(row)
        compare(row.messageLines, lines)
        const glyph = findChild(row, "feedbackGlyph")
        tryCompare(glyph, "visible", true)
        mouseClick(glyph)
        const list = Support.firstVisible(Support.windowRoot(window), "feedbackList")
        verify(list)
        compare(list.count, 3)
        const shown = () => Support.byPosition(Support.visibleNamed(list, "feedbackLine")).map(item => item.text)
        tryVerify(() => shown().length === 3, 5000, JSON.stringify(shown()))
        compare(shown(), lines)
        mouseClick(Support.firstVisible(Support.windowRoot(window), "feedbackOkButton"))
        tryVerify(() => !Support.firstVisible(Support.windowRoot(window), "feedbackList"))
        row.destroy()
    }

    // As every popup, the device's feedback opens with "OK" focused: Return closes it.
    function test_theFeedbackPopupOpensWithOkFocusedAndClosesOnReturn() {
        const page = showPage("familyButton2")
        const component = Qt.createComponent("qrc:/Application/Qml/DeviceRow.qml")
        compare(component.status, Component.Ready, component.errorString())
        const row = component.createObject(page, { model: QmlRig.deviceRow("78", ["The device refused the image"]),
                                                   index: 0, list: page, width: page.width, y: page.height / 2 })
        verify(row)
        const glyph = findChild(row, "feedbackGlyph")
        tryCompare(glyph, "visible", true)
        mouseClick(glyph)
        let ok = null
        tryVerify(() => (ok = Support.firstVisible(Support.windowRoot(window), "feedbackOkButton")) !== null)
        tryVerify(() => ok.activeFocus)
        verify(ok.visualFocus)
        keyClick(Qt.Key_Return)
        tryVerify(() => !Support.firstVisible(Support.windowRoot(window), "feedbackList"))
        row.destroy()
    }

    function test_recorderPageShowsNoNames() {
        verify(QmlRig.plugRecorder("VRNREC01", "1700", "2.0.1.9"))
        tryCompare(RecorderStore.devicesModel, "count", 1, 20000)
        const page = showPage("familyButton4")
        tryVerify(() => Support.rowIds(page).length === 1)
        verify(!findChild(page, "nameTitle").visible)
        const row = Support.rowOf(page, "1700")
        verify(!findChild(row, "nameCell").visible)
        compare(findChild(row, "firmwareCell").text, "2.0.1.9")
    }

    function test_aFamilyWithoutItsStoreShowsAnEmptyPage() {
        failOnWarning(/./)
        for (const button of ["familyButton3", "familyButton1"]) {
            const page = showPage(button)
            verify(findChild(page, "instructionalPane").visible)
            verify(!findChild(page, "updateButton").enabled)
            compare(findChild(page, "versionCombobox").displayText, "Select Version")
        }
    }
}
