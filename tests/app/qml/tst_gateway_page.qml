import QtQuick
import QtQuick.Controls
import QtTest
import "AppTestSupport.js" as Support

// The gateway page with a virtual gateway on USB plugged into the real stores.
TestCase {
    id: testCase
    name: "GatewayPage"
    when: windowShown

    property var window: null
    readonly property string gatewayFamily: "ZARN Gateway"

    function init() {
        const component = Qt.createComponent("qrc:/Application/Qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        tryCompare(window, "active", true)
    }

    function cleanup() {
        AppActions.SetStoreConfigRequest("zarngatewaystore", "selectedFirmwareVersion", "")
        QmlRig.unplugAll()
        tryCompare(ZarnGatewayStore, "updating", false, 60000)
        tryCompare(ZarnGatewayStore.devicesModel, "count", 0, 20000)
        verify(QmlRig.removePackages(ZarnGatewayStore))
        window.destroy()
        window = null
        wait(0)
    }

    function showPage(buttonName) {
        const stackView = findChild(window.contentItem, "stackView")
        mouseClick(Support.firstVisible(Support.windowRoot(window), buttonName))
        tryCompare(stackView, "busy", false)
        return stackView.currentItem
    }

    function choose(page, version) {
        const picker = findChild(page, "versionCombobox")
        picker.popup.open()
        tryCompare(picker.popup, "opened", true)
        const entry = Support.visibleNamed(Support.windowRoot(window), "versionEntryText")
                             .find(text => text.text === version)
        verify(entry, "no entry " + version)
        mouseClick(entry)
        tryCompare(picker, "displayText", version)
        tryCompare(picker.popup, "visible", false)
    }

    // Regression: after an update the row showed "1.4" where the package says "1.4.0.0", so the
    // check glyph never came and the row could still be ticked.
    function test_aGatewayUpdatedOnUsbShowsTheFourPartVersionAndItsCheckGlyph() {
        verify(QmlRig.plugGateway("ZGWPAGE1", 777, "1.4.0.0"))
        tryCompare(ZarnGatewayStore.devicesModel, "count", 1, 20000)
        verify(QmlRig.addPackage(ZarnGatewayStore, gatewayFamily, "1.4.0.0"))
        const page = showPage("familyButton1")
        tryVerify(() => Support.rowOf(page, "777") !== null, 20000)
        let row = Support.rowOf(page, "777")
        compare(findChild(row, "firmwareCell").text, "1.10.4.0")

        choose(page, "1.4.0.0")
        verify(row.tickable)
        mouseClick(row, 20, row.height / 2)
        const button = findChild(page, "updateButton")
        tryCompare(button, "enabled", true)
        mouseClick(button)

        // The gateway comes back from its reboot with the new firmware.
        tryVerify(() => {
            const updated = Support.rowOf(page, "777")
            return updated !== null && findChild(updated, "firmwareCell").text === "1.4.0.0"
        }, 60000)
        tryCompare(ZarnGatewayStore, "updating", false, 20000)
        row = Support.rowOf(page, "777")
        verify(row.versionMatch)
        verify(!row.tickable)
        tryVerify(() => findChild(row, "checkGlyph").visible)
    }
}
