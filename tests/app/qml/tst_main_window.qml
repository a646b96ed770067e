import QtQuick
import QtQuick.Controls
import QtTest
import QuickFlux 1.1
import "AppTestSupport.js" as Support

// The window as the program loads it, with the real stores behind it.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var window: null
    // What left the middlewares, in order: the actions the stores received.
    property var storeActions: []

    Store {
        bindSource: AppActions
        onDispatched: (type, message) => testCase.storeActions.push({ type: type, message: message })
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
        QmlRig.unplugAll()
        tryCompare(Lm60TransmitterStore, "updating", false, 20000)
        verify(QmlRig.removePackages(Lm60TransmitterStore))
        window.destroy()
        window = null
        wait(0)
    }

    function stackView() {
        return findChild(window.contentItem, "stackView")
    }

    function sideBarButton(name) {
        return Support.firstVisible(Support.windowRoot(window), name)
    }

    // Clicks a side-bar button and waits until the page change has ended.
    function showPage(buttonName) {
        mouseClick(sideBarButton(buttonName))
        tryCompare(stackView(), "busy", false)
    }

    function test_windowTitleSizeAndSideBar() {
        compare(window.title, "VRN Update Utility")
        compare(window.minimumWidth, 1000)
        compare(window.minimumHeight, 700)
        compare(window.width, 1000)
        compare(window.height, 700)
        const labels = [1, 2, 3, 4].map(stackId => sideBarButton("familyButton" + stackId).text)
        compare(labels, ["YR-F5/J7", "ZP-LM60", "WD-Corvid", "KM-TRK"])
        compare([1, 2, 3, 4].map(stackId => sideBarButton("familyButton" + stackId).stackId), [1, 2, 3, 4])
        compare(sideBarButton("helpButton").stackId, 5)
        compare(window.currentStackId, 1)
        compare(stackView().currentItem.gettingStartedDevice, "a VRN LinkSentinel")
    }

    function test_oneNewPageAtATimeSlidingTheWaySideBarSays() {
        const pages = [{ button: "familyButton2", device: "a ZP-LM60 Transmitter", downwards: true },
                       { button: "familyButton4", device: "a VRN Recorder", downwards: true },
                       { button: "familyButton3", device: "a VRN WD-Corvid charge dock", downwards: false },
                       { button: "helpButton", device: undefined, downwards: true },
                       { button: "familyButton1", device: "a VRN LinkSentinel", downwards: false }]
        let previous = stackView().currentItem
        for (const page of pages) {
            mouseClick(sideBarButton(page.button))
            compare(stackView().moveDownwards, page.downwards, page.button)
            tryCompare(stackView(), "busy", false)
            compare(stackView().depth, 1)
            verify(stackView().currentItem !== previous, page.button)
            compare(stackView().currentItem.gettingStartedDevice, page.device)
            previous = stackView().currentItem
        }
        compare(window.currentStackId, 1)

        // The button of the page shown changes nothing.
        for (const button of ["familyButton1", "familyButton1"]) {
            mouseClick(sideBarButton(button))
            verify(!stackView().busy)
            compare(stackView().currentItem, previous)
        }
        showPage("helpButton")
        previous = stackView().currentItem
        mouseClick(sideBarButton("helpButton"))
        verify(!stackView().busy)
        compare(stackView().currentItem, previous)
    }

    function test_aPageFindsItsChosenVersionAgain() {
        verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", "1.9.0.0"))
        verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", "2.0.0.0"))
        showPage("familyButton2")
        const picker = findChild(stackView().currentItem, "versionCombobox")
        compare(picker.displayText, "Select Version")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        const entry = Support.firstVisible(Support.windowRoot(window), "versionEntry1")
        verify(entry)
        mouseClick(entry)
        tryCompare(picker, "displayText", "1.9.0.0")

        showPage("familyButton4")
        showPage("familyButton2")
        tryCompare(findChild(stackView().currentItem, "versionCombobox"), "displayText", "1.9.0.0")
    }

    function test_startApplicationShowsTheWindowAndReachesNoStore() {
        window.visible = false
        AppActions.StartApplication()
        compare(window.visible, true)
        compare(storeActionTypes().indexOf("StartApplication"), -1)
    }

    function test_closingWithoutAnUpdateClosesAtOnce() {
        verify(window.closing)
        window.close()
        compare(window.visible, false)
        compare(Support.visibleNamed(Support.windowRoot(window), "rejectButton").length, 0)
        compare(storeActionTypes(), [])
    }

    function confirmations() {
        return Support.visibleNamed(Support.windowRoot(window), "rejectButton")
    }

    function test_closingDuringAnUpdateAsksFirst() {
        verify(QmlRig.plugLm60("LM60CLOSE", "4711", "Stage left", "1.0.0.0"))
        verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", "2.0.0.0"))
        tryVerify(() => Lm60TransmitterStore.devicesModel.count === 1, 20000)
        QmlRig.stallUpdates("LM60CLOSE")
        const packageId = Lm60TransmitterStore.fwModel.get(0).modelUuid
        AppActions.StartUpload("lm60transmitterstore", packageId, ["4711"])
        tryCompare(Lm60TransmitterStore, "updating", true, 20000)
        // The store tells of the change once the device's attributes have reached it.
        tryCompare(window, "closing", false)

        // Refused, and asked; "No" keeps the window, and asks again next time.
        window.close()
        compare(window.visible, true)
        tryVerify(() => confirmations().length === 1)
        compare(storeActionTypes().indexOf("CloseApplication"), -1)
        const message = Support.firstVisible(Support.windowRoot(window), "messageText")
        verify(message.text.startsWith("If you close the app while the firmware is updating"))
        verify(!Support.firstVisible(Support.windowRoot(window), "askAgainBox"))
        mouseClick(confirmations()[0])
        tryVerify(() => confirmations().length === 0)
        compare(window.visible, true)

        // Each refused close asks anew; "Yes" in either closes.
        window.close()
        window.close()
        tryVerify(() => confirmations().length === 2)
        const accept = Support.firstVisible(Support.windowRoot(window), "acceptButton")
        compare(accept.text, "Yes")
        mouseClick(accept)
        tryCompare(window, "visible", false)
        verify(Lm60TransmitterStore.updating)
        verify(QmlRig.giveUpStalledUpdate(Lm60TransmitterStore, "4711"))
    }
}
